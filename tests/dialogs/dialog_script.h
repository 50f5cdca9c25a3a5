#pragma once
// Driving the modal dialogs from a test: the test thread sits in the dialog's own message loop,
// so the steps run from a timer on a hidden window of that thread, and a watchdog on a second
// thread closes whatever is still open after a generous bound so a dialog that never ends fails
// its test instead of hanging it.
#include <windows.h>

#include <atomic>
#include <functional>
#include <vector>

#include "platform/message_window.h"

// Top-level dialog windows (the dialog class) of a thread.
std::vector<HWND> DialogsOfThread(DWORD thread);
std::vector<HWND> DialogsOfThisThread();

// Presses a button the way a user does: the button itself tells the dialog it was clicked.
void Click(HWND dialog, int buttonId);

class DialogWatchdog {
 public:
  explicit DialogWatchdog(DWORD thread);
  ~DialogWatchdog();  // stops it
  DialogWatchdog(const DialogWatchdog&) = delete;
  DialogWatchdog& operator=(const DialogWatchdog&) = delete;

  // To be called once the dialogs have returned.
  void Stop();
  // True when a dialog was still open at the bound and had to be closed from outside.
  bool Forced() const { return forced_; }

 private:
  static DWORD WINAPI Run(LPVOID self);

  DWORD thread_;
  HANDLE stop_;
  HANDLE worker_;
  std::atomic<bool> forced_{false};
};

class DialogScript {
 public:
  using Step = std::function<void(HWND dialog)>;

  // Runs `steps` one per tick against the visible dialog of the calling thread whose caption is
  // `caption` (null: any of its dialogs). Make it before the dialog runs.
  DialogScript(const wchar_t* caption, std::vector<Step> steps);
  ~DialogScript();

  void Stop() { watchdog_.Stop(); }
  bool AllStepsRan() const { return next_ == steps_.size(); }
  bool Forced() const { return watchdog_.Forced(); }

 private:
  static bool OnMessage(void* self, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  void Tick();

  const wchar_t* caption_;
  std::vector<Step> steps_;
  size_t next_ = 0;
  bool inStep_ = false;  // a step that runs a nested dialog sees further ticks: they wait
  platform::MessageWindow window_;
  DialogWatchdog watchdog_;
};
