// Application services: the error handler behind slots, message and dialog hooks, pause.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <stdexcept>
#include <string>
#include <vector>

#include "FmxApplication.h"

namespace {

// Collects what reaches the error reporter and restores the default afterwards.
class ErrorHandler : public ::testing::Test {
protected:
  // The reporter captures the fixture's address, so it may stay installed only while the fixture
  // lives.
  void SetUp() override {
    SetErrorReporter([this](const std::string& m) { Messages.push_back(m); });
  }
  // A null reporter brings back the default one. Without this a later report would call a lambda
  // whose fixture is gone.
  void TearDown() override { SetErrorReporter(nullptr); }
  std::vector<std::string> Messages;
};

TEST_F(ErrorHandler, ExceptionThrownInASlotReachesTheReporter) {
  QPushButton button;
  bool after = false;
  QObject::connect(&button, &QPushButton::clicked, [&] {
    GuardedCall([] { throw std::runtime_error("Not supported!"); });
    after = true;  // the slot itself goes on after the report
  });
  // click() emits clicked synchronously, so Messages and after are settled when it returns and no
  // event loop is needed.
  button.click();
  EXPECT_EQ(Messages, std::vector<std::string>{"Not supported!"});
  EXPECT_TRUE(after);
}

TEST_F(ErrorHandler, GuardedCallReportsOnlyFailures) {
  int runs = 0;
  EXPECT_TRUE(GuardedCall([&] { ++runs; }));
  // An int has no what() text, so the reporter gets the fixed text "Unknown exception". The
  // successful call before it adds no message.
  EXPECT_FALSE(GuardedCall([] { throw 42; }));
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(Messages, std::vector<std::string>{"Unknown exception"});
}

TEST_F(ErrorHandler, FailingReporterDoesNotEscape) {
  // This replaces the fixture's recorder, so the guarded call meets a second exception while it is
  // reporting the first. That one must not escape either.
  SetErrorReporter([](const std::string&) { throw std::logic_error("reporter broke"); });
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(GuardedCall([] { throw std::runtime_error("first"); }));
  // The message is not lost: it goes to stderr instead.
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("first"), std::string::npos);
}

TEST_F(ErrorHandler, DefaultReporterShowsThePlainMessageInACriticalBox) {
  SetErrorReporter(nullptr);
  QString seen;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  Qt::TextFormat format = Qt::AutoText;
  // Closes the box as soon as the modal loop runs, so the test cannot block.
  QTimer::singleShot(0, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      seen = box->text();
      icon = box->icon();
      format = box->textFormat();
      box->accept();
    }
  });
  // The box is modal and blocks here until the queued timer accepts it, so the timer has to be set
  // up first. The checks below use values copied out while the box was still open.
  HandleException(std::runtime_error("<b>port</b> gone"));
  // The tags must come back as literal characters: a message is never treated as rich text, even
  // when it looks like markup.
  EXPECT_EQ(seen.toStdString(), "<b>port</b> gone");
  EXPECT_EQ(icon, QMessageBox::Critical);
  EXPECT_EQ(format, Qt::PlainText);
}

TEST(MessageHook, ReplacesTheMessageBox) {
  std::vector<std::string> shown;
  // The hook refers to the local vector, so it has to be removed before the test returns.
  SetMessageHook([&](const std::string& t) { shown.push_back(t); });
  ShowMessage("Image Fomate must be RGB24");
  SetMessageHook(nullptr);
  EXPECT_EQ(shown, std::vector<std::string>{"Image Fomate must be RGB24"});
}

TEST(FileDialogHooks, ChoiceComesBackAndCancelChangesNothing) {
  TFileDialogRequest seen;
  SetOpenDialogHook([&](TFileDialogRequest& r) {
    // The copy is taken before the request is changed, so seen holds what the caller passed in and
    // open holds what the hook chose.
    seen = r;
    r.FileName = "/tmp/view.his";
    r.FilterIndex = 2;
    return true;
  });
  SetSaveDialogHook([](TFileDialogRequest& r) {
    // The hook edits the name and then cancels. The caller's request must still say "old.his"
    // afterwards, so edits count only when the hook returns true.
    r.FileName = "half-typed";
    return false;
  });

  TFileDialogRequest open{"Open history", "History|*.his|All|*.*", 1, "", "/tmp", "his"};
  EXPECT_TRUE(ExecuteOpenDialog(open));
  EXPECT_EQ(seen.Title, "Open history");
  EXPECT_EQ(seen.Filter, "History|*.his|All|*.*");
  EXPECT_EQ(open.FileName, "/tmp/view.his");
  EXPECT_EQ(open.FilterIndex, 2);

  TFileDialogRequest save{"Save history", "History|*.his", 1, "old.his", "", ""};
  EXPECT_FALSE(ExecuteSaveDialog(save));
  EXPECT_EQ(save.FileName, "old.his");

  SetOpenDialogHook(nullptr);
  SetSaveDialogHook(nullptr);
}

TEST(FileDialogHooks, DefaultOpenDialogReturnsTheChosenFileAndFilter) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("view.his");
  // The file has to exist on disk, because accepting an open dialog checks the selected name.
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();

  QString title;
  QTimer::singleShot(0, [&] {
    if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
      title = dialog->windowTitle();
      dialog->selectNameFilter("History (*.his)");
      dialog->selectFile(path);
      static_cast<QDialog*>(dialog)->accept();  // public in QDialog, runs the file check
    }
  });
  // Filter indices count name and pattern pairs from 1. The request starts at "All", pair 1, and
  // the timer selects "History", so 2 must come back.
  TFileDialogRequest request{"Open history", "All|*.*|History|*.his", 1, "", dir.path().toStdString(), ""};
  EXPECT_TRUE(ExecuteOpenDialog(request));
  EXPECT_EQ(title.toStdString(), "Open history");
  EXPECT_EQ(request.FileName, path.toStdString());
  EXPECT_EQ(request.FilterIndex, 2);

  QTimer::singleShot(0, [] {
    if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) dialog->reject();
  });
  // Rejecting the real dialog follows the same rule as a cancelling hook: the name passed in
  // survives.
  TFileDialogRequest cancelled{"Open history", "History|*.his", 1, "keep.his", dir.path().toStdString(), ""};
  EXPECT_FALSE(ExecuteOpenDialog(cancelled));
  EXPECT_EQ(cancelled.FileName, "keep.his");
}

// Each name and pattern pair becomes one Qt filter, pairs are joined by ";;" and semicolons inside
// a pattern become spaces. A name that already ends in its pattern does not get it twice.
TEST(FileDialogHooks, FilterStringsBecomeQtNameFilters) {
  struct Case {
    const char* Filter;
    const char* Qt;
  };
  const Case cases[] = {
      {"History|*.his", "History (*.his)"},
      {"Pictures|*.bmp;*.png|All|*.*", "Pictures (*.bmp *.png);;All (*.*)"},
      {"Text files (*.txt)|*.txt", "Text files (*.txt)"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Filter);
    EXPECT_EQ(QtNameFilter(c.Filter), c.Qt);
  }
}

TEST(SleepHook, ReplacesThePause) {
  std::vector<uint32_t> pauses;
  // With the hook in place the two calls only record 1000 and 5, so the test does not wait for
  // them.
  SetSleepHook([&](uint32_t ms) { pauses.push_back(ms); });
  Sleep(1000);
  Sleep(5);
  SetSleepHook(nullptr);
  EXPECT_EQ(pauses, (std::vector<uint32_t>{1000, 5}));
  Sleep(1);  // the real pause again; returns
}

}  // namespace
