/*
 * Serves errors, messages, list choices, file dialogs and pauses along one path: the public
 * function copies its hook out of a shared struct under a mutex, releases the lock, then calls the
 * hook if one is set and a built-in default if not. A hook set meanwhile takes effect at the next
 * call, not in one already under way. For the default file dialog, filter strings are split into
 * pairs and rebuilt in Qt's form, and the chosen filter is turned back into a pair number.
 */
#include "FmxApplication.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace {

// One lock guards all six functions. An empty function means that the default applies, so no flag
// is kept beside them.
struct THooks {
  std::mutex Lock;
  TErrorReporter ErrorReporter;
  TMessageHook Message;
  TFileDialogHook OpenDialog;
  TFileDialogHook SaveDialog;
  TSleepHook Sleep;
  TListChoiceHook ListChoice;
};

// Function-local so that the hooks exist before any other module's start-up code runs.
THooks& Hooks() {
  static THooks hooks;
  return hooks;
}

template <class THook>
void SetHook(THook THooks::*aMember, THook aHook) {
  THooks& h = Hooks();
  std::lock_guard guard(h.Lock);
  h.*aMember = std::move(aHook);
}

// A copy, so that the hook runs outside the lock and may itself replace hooks.
template <class THook>
THook GetHook(THook THooks::*aMember) {
  THooks& h = Hooks();
  std::lock_guard guard(h.Lock);
  return h.*aMember;
}

// The cast also fails for a plain QCoreApplication or QGuiApplication, neither of which can show
// widgets, and yields null when no application object exists.
bool HaveWidgetsApplication() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

// Messages may carry outside input (board replies, file contents): always plain text.
void ShowBox(QMessageBox::Icon aIcon, const char* aFallbackTitle, const std::string& aText) {
  if (!HaveWidgetsApplication()) {
    std::fprintf(stderr, "%s: %s\n", aFallbackTitle, aText.c_str());
    return;
  }
  QString title = QCoreApplication::applicationName();
  if (title.isEmpty()) title = QString::fromUtf8(aFallbackTitle);
  QMessageBox box(aIcon, title, QString::fromStdString(aText), QMessageBox::Ok, QApplication::activeWindow());
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

void DefaultErrorReporter(const std::string& aMessage) { ShowBox(QMessageBox::Critical, "Error", aMessage); }

void DefaultMessage(const std::string& aText) { ShowBox(QMessageBox::Information, "Message", aText); }

struct TFilterPair {
  std::string Description;
  std::string Patterns;
};

// Cuts the string at each bar and joins the pieces two by two: "Text|*.txt|All|*.*" gives four
// pieces and two pairs. An empty string gives one empty piece and so no pair.
std::vector<TFilterPair> ParseFilter(const std::string& aFilter) {
  std::vector<std::string> parts;
  size_t start = 0;
  // The test is <= so that a bar at the very end still yields a last, empty piece: "A|*.a|" gives
  // three pieces, and the empty third is dropped below.
  while (start <= aFilter.size()) {
    const size_t bar = aFilter.find('|', start);
    parts.push_back(aFilter.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  std::vector<TFilterPair> pairs;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) pairs.push_back({parts[i], parts[i + 1]});
  // A lone description without patterns still names a filter; it matches everything.
  if (parts.size() % 2 == 1 && !parts.back().empty()) pairs.push_back({parts.back(), "*"});
  return pairs;
}

// Keeps one entry per pair, in order, since DefaultFileDialog turns a list position back into
// FilterIndex. "Text (*.txt)|*.txt;*.log" becomes "Text (*.txt *.log)".
QStringList QtNameFilters(const std::string& aFilter) {
  QStringList list;
  for (const TFilterPair& p : ParseFilter(aFilter)) {
    std::string patterns = p.Patterns;
    for (char& c : patterns)
      if (c == ';') c = ' ';
    std::string desc = p.Description;
    // Qt reads the patterns from the last parenthesised group, so a description that
    // already ends in one is trimmed of it.
    if (!desc.empty() && desc.back() == ')') {
      const size_t open = desc.rfind('(');
      if (open != std::string::npos) desc.erase(open);
      while (!desc.empty() && desc.back() == ' ') desc.pop_back();
    }
    list.append(QString::fromStdString(desc + " (" + patterns + ")"));
  }
  return list;
}

// Fills a Qt dialog from the request and writes back FileName and FilterIndex only after an
// accepted choice. With no widgets application it answers as a cancel does.
bool DefaultFileDialog(TFileDialogRequest& aRequest, bool aSave) {
  if (!HaveWidgetsApplication()) return false;
  QFileDialog dialog(QApplication::activeWindow(), QString::fromStdString(aRequest.Title),
                     QString::fromStdString(aRequest.InitialDir));
  dialog.setAcceptMode(aSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(aSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (!aRequest.DefaultExt.empty()) dialog.setDefaultSuffix(QString::fromStdString(aRequest.DefaultExt));
  const QStringList filters = QtNameFilters(aRequest.Filter);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    // FilterIndex counts from 1 and the list from 0. With two filters, 2 selects filters[1], while
    // 0 or 3 falls back to 1, which keeps the subscript in range.
    const int32_t index = aRequest.FilterIndex >= 1 && aRequest.FilterIndex <= filters.size() ? aRequest.FilterIndex : 1;
    dialog.selectNameFilter(filters[index - 1]);
  }
  if (!aRequest.FileName.empty()) dialog.selectFile(QString::fromStdString(aRequest.FileName));
  if (dialog.exec() != QDialog::Accepted) return false;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return false;
  aRequest.FileName = chosen.first().toStdString();
  // With no filters in the list the search gives -1, and FilterIndex keeps the value it came with.
  const qsizetype chosenFilter = filters.indexOf(dialog.selectedNameFilter());
  if (chosenFilter >= 0) aRequest.FilterIndex = static_cast<int32_t>(chosenFilter) + 1;
  return true;
}

}  // namespace

// --- default error handler ---------------------------------------------------------------

void SetErrorReporter(TErrorReporter aReporter) { SetHook(&THooks::ErrorReporter, std::move(aReporter)); }

void HandleException(const std::exception& aError) {
  const std::string message = aError.what();
  const TErrorReporter reporter = GetHook(&THooks::ErrorReporter);
  try {
    if (reporter) reporter(message);
    else DefaultErrorReporter(message);
  } catch (...) {
    // The handler is the last stop: a failing reporter must not take the program down.
    std::fprintf(stderr, "Error: %s\n", message.c_str());
  }
}

void HandleCurrentException() {
  try {
    // Rethrows the exception in flight so that its type can be sorted out here. With none being
    // handled, this statement ends in std::terminate.
    throw;
  } catch (const std::exception& e) {
    HandleException(e);
  } catch (...) {
    // A thrown value not derived from std::exception, such as an int, has no what() to read, so a
    // fixed text is reported.
    HandleException(std::runtime_error("Unknown exception"));
  }
}

// --- message box -------------------------------------------------------------------------

void SetMessageHook(TMessageHook aHook) { SetHook(&THooks::Message, std::move(aHook)); }

void ShowMessage(const std::string& aText) {
  const TMessageHook hook = GetHook(&THooks::Message);
  if (hook) hook(aText);
  else DefaultMessage(aText);
}

// --- list choice -------------------------------------------------------------------------

void SetListChoiceHook(TListChoiceHook aHook) { SetHook(&THooks::ListChoice, std::move(aHook)); }

int32_t ChooseFromList(const std::string& aCaption, const std::vector<std::string>& aItems, int32_t aPreselected) {
  const TListChoiceHook hook = GetHook(&THooks::ListChoice);
  int32_t chosen = -1;
  if (hook) {
    chosen = hook(aCaption, aItems, aPreselected);
  } else if (HaveWidgetsApplication() && !aItems.empty()) {
    QStringList items;
    for (const std::string& item : aItems) items.append(QString::fromStdString(item));
    bool ok = false;
    // An out-of-range preselection marks the first item: for three items, 2 is kept but 3 or -1
    // becomes 0.
    const int32_t current = aPreselected >= 0 && aPreselected < items.size() ? aPreselected : 0;
    const QString pick = QInputDialog::getItem(QApplication::activeWindow(), QString::fromStdString(aCaption),
                                               QString(), items, current, false, &ok);
    if (ok) chosen = static_cast<int32_t>(items.indexOf(pick));
  }
  // Hook answers pass this check too, so a caller can index aItems with whatever is not -1. With
  // three items, 3 comes back as -1.
  return chosen >= 0 && chosen < static_cast<int32_t>(aItems.size()) ? chosen : -1;
}

// --- file dialogs ------------------------------------------------------------------------

void SetOpenDialogHook(TFileDialogHook aHook) { SetHook(&THooks::OpenDialog, std::move(aHook)); }
void SetSaveDialogHook(TFileDialogHook aHook) { SetHook(&THooks::SaveDialog, std::move(aHook)); }

namespace {
// The dialog works on a copy, so that a cancel leaves the caller's request as it was.
bool ExecuteDialog(TFileDialogHook THooks::*aHook, TFileDialogRequest& aRequest, bool aSave) {
  const TFileDialogHook hook = GetHook(aHook);
  TFileDialogRequest work = aRequest;
  // A hook gets the copy as well, so edits it makes before answering false are dropped.
  const bool chosen = hook ? hook(work) : DefaultFileDialog(work, aSave);
  if (chosen) aRequest = std::move(work);
  return chosen;
}
}  // namespace

bool ExecuteOpenDialog(TFileDialogRequest& aRequest) { return ExecuteDialog(&THooks::OpenDialog, aRequest, false); }

bool ExecuteSaveDialog(TFileDialogRequest& aRequest) { return ExecuteDialog(&THooks::SaveDialog, aRequest, true); }

std::string QtNameFilter(const std::string& aFilter) { return QtNameFilters(aFilter).join(";;").toStdString(); }

// --- pause -------------------------------------------------------------------------------

void SetSleepHook(TSleepHook aHook) { SetHook(&THooks::Sleep, std::move(aHook)); }

// An installed hook replaces the wait entirely: the thread sleeps only if the hook itself does so.
void Sleep(uint32_t aMilliseconds) {
  const TSleepHook hook = GetHook(&THooks::Sleep);
  if (hook) hook(aMilliseconds);
  else std::this_thread::sleep_for(std::chrono::milliseconds(aMilliseconds));
}
