// Application services the program takes from its GUI framework: the default error handler
// that every event-handler boundary reports to, the message box, the open and save file
// dialogs and the pause. Each goes through a replaceable hook so that tests observe it
// instead of blocking on a modal window. The defaults use Qt Widgets when a QApplication
// exists and write to stderr (or answer "cancel") when none does.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

// --- default error handler ---
// Receives the message of an exception that escaped an event handler.
using TErrorReporter = std::function<void(const std::string& aMessage)>;
// Replaces the reporter; an empty function restores the default (a critical message box).
void SetErrorReporter(TErrorReporter aReporter);
// Passes the exception's message to the reporter.
void HandleException(const std::exception& aError);
// Call only inside a catch block: reports the exception being handled (any type).
void HandleCurrentException();

// Runs a handler body, reporting anything it throws; true when it returned normally.
// Qt must never see an exception leave a slot, so every slot body goes through this.
template <class TFn>
bool GuardedCall(TFn&& aFn) noexcept {
  try {
    std::forward<TFn>(aFn)();
    return true;
  } catch (...) {
    HandleCurrentException();
    return false;
  }
}

// --- message box ---
using TMessageHook = std::function<void(const std::string& aText)>;
void SetMessageHook(TMessageHook aHook);  // empty restores the default
// Shows the text to the user (an information box by default) and returns when dismissed.
void ShowMessage(const std::string& aText);

// --- file dialogs ---
// What the program asks of an open or save dialog and what the user chose. Filter is in
// the "Description|*.ext;*.ext2|Other|*.*" form; FilterIndex counts its pairs from 1 and
// comes back as the chosen pair. FileName is the proposal going in and the chosen full
// path coming out.
struct TFileDialogRequest {
  std::string Title;
  std::string Filter;
  int32_t FilterIndex = 1;
  std::string FileName;
  std::string InitialDir;
  std::string DefaultExt;  // without the dot; appended by the save dialog when none given
};
// True when the user chose a file; false (request unchanged) on cancel.
using TFileDialogHook = std::function<bool(TFileDialogRequest& aRequest)>;
void SetOpenDialogHook(TFileDialogHook aHook);  // empty restores the default
void SetSaveDialogHook(TFileDialogHook aHook);
bool ExecuteOpenDialog(TFileDialogRequest& aRequest);
bool ExecuteSaveDialog(TFileDialogRequest& aRequest);
// The Qt name filter ("Description (*.ext);;Other (*.*)") for a Filter string; exposed for
// the default dialogs and their tests.
std::string QtNameFilter(const std::string& aFilter);

// --- list choice ---
// Offers aItems under aCaption with aPreselected marked; the chosen index, or -1 when the
// user cancels. The default is a modal list dialog, or -1 without a widgets application.
using TListChoiceHook =
    std::function<int32_t(const std::string& aCaption, const std::vector<std::string>& aItems, int32_t aPreselected)>;
void SetListChoiceHook(TListChoiceHook aHook);  // empty restores the default
int32_t ChooseFromList(const std::string& aCaption, const std::vector<std::string>& aItems, int32_t aPreselected);

// --- pause ---
using TSleepHook = std::function<void(uint32_t aMilliseconds)>;
void SetSleepHook(TSleepHook aHook);  // empty restores the default
// Pauses the calling thread (default: a real sleep of that length).
void Sleep(uint32_t aMilliseconds);
