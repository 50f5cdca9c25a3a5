/*
 * Finds a thread's top-level dialogs by window class and drives them from a test. A watchdog
 * thread waits on a manual-reset stop event for kBoundMs; if the event is not set by then, it
 * marks itself forced and posts WM_CLOSE to each dialog of the watched thread, once a second for
 * up to ten rounds. A script owns a hidden message window on the calling thread whose timer runs
 * one step per tick against a visible matching dialog. The timer fires from whatever loop
 * dispatches that thread's messages, including the modal dialog's own.
 */
#include "dialog_script.h"

#include <string>

namespace {

constexpr UINT_PTR kTickTimer = 1;
constexpr UINT kTickMs = 20;
constexpr DWORD kBoundMs = 20000;  // far beyond any dialog here; only a fault reaches it
constexpr int kCloseAttempts = 10;

bool IsDialogWindow(HWND window) {
  wchar_t className[16] = {};
  // A 16-character buffer holds the dialog class name; longer names are cut short and so never
  // match.
  GetClassNameW(window, className, 16);
  return std::wstring(className) == L"#32770";
}

BOOL CALLBACK CollectDialog(HWND window, LPARAM list) {
  if (IsDialogWindow(window)) reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

}  // namespace

std::vector<HWND> DialogsOfThread(DWORD thread) {
  std::vector<HWND> dialogs;
  EnumThreadWindows(thread, &CollectDialog, reinterpret_cast<LPARAM>(&dialogs));
  return dialogs;
}

std::vector<HWND> DialogsOfThisThread() { return DialogsOfThread(GetCurrentThreadId()); }

void Click(HWND dialog, int buttonId) {
  SendMessageW(GetDlgItem(dialog, buttonId), BM_CLICK, 0, 0);
}

DialogWatchdog::DialogWatchdog(DWORD thread)
    : thread_(thread), stop_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  worker_ = CreateThread(nullptr, 0, &DialogWatchdog::Run, this, 0, nullptr);
}

DialogWatchdog::~DialogWatchdog() {
  Stop();
  CloseHandle(stop_);
}

void DialogWatchdog::Stop() {
  if (!worker_) return;
  SetEvent(stop_);
  // The wait allows for a full bound plus every close round, so the worker has ended before its
  // handle is closed.
  WaitForSingleObject(worker_, 2 * kBoundMs + kCloseAttempts * 1000);  // it ends well before
  CloseHandle(worker_);
  worker_ = nullptr;
}

DWORD WINAPI DialogWatchdog::Run(LPVOID param) {
  auto* self = static_cast<DialogWatchdog*>(param);
  // Stop setting the event before the bound ends the worker without touching any window.
  if (WaitForSingleObject(self->stop_, kBoundMs) == WAIT_OBJECT_0) return 0;
  self->forced_ = true;
  for (int attempt = 0; attempt < kCloseAttempts; ++attempt) {
    // Posting rather than sending keeps the watchdog from blocking on a thread that does not pump
    // messages.
    for (HWND dialog : DialogsOfThread(self->thread_)) PostMessageW(dialog, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(self->stop_, 1000) == WAIT_OBJECT_0) return 0;
  }
  return 0;
}

DialogScript::DialogScript(const wchar_t* caption, std::vector<Step> steps)
    : caption_(caption), steps_(std::move(steps)), watchdog_(GetCurrentThreadId()) {
  // With no steps, or if the window cannot be made, no timer is set and the script only keeps the
  // watchdog.
  if (!steps_.empty() && window_.Create(nullptr, &DialogScript::OnMessage, this))
    SetTimer(window_.Handle(), kTickTimer, kTickMs, nullptr);
}

DialogScript::~DialogScript() {
  // The timer is killed before the watchdog stops, so no step runs after the script begins to end.
  if (window_.Handle()) KillTimer(window_.Handle(), kTickTimer);
  Stop();
}

bool DialogScript::OnMessage(void* self, UINT message, WPARAM wParam, LPARAM, LRESULT* result) {
  if (message != WM_TIMER || wParam != kTickTimer) return false;
  static_cast<DialogScript*>(self)->Tick();
  *result = 0;
  return true;
}

void DialogScript::Tick() {
  // A step that runs a nested dialog keeps this thread's timer firing inside that dialog's loop;
  // those ticks return here until the step ends.
  if (inStep_ || next_ >= steps_.size()) return;
  for (HWND dialog : DialogsOfThisThread()) {
    wchar_t text[64] = {};
    GetWindowTextW(dialog, text, 64);
    // The caption is read into 64 characters, so a longer caption never equals caption_.
    if (!IsWindowVisible(dialog) || (caption_ && std::wstring(text) != caption_)) continue;
    inStep_ = true;
    // Only the first matching dialog gets a step on a tick, and next_ moves on before the step
    // runs.
    steps_[next_++](dialog);
    inStep_ = false;
    return;
  }
}
