#pragma once
// A hidden message-only window (HWND_MESSAGE) whose messages go to one handler with the owner's
// context. Worker threads post or send to it so that work runs on the thread that created it.
#include <windows.h>

namespace platform {

class MessageWindow {
 public:
  // Returns true when it handled the message and set *result; other messages get the default
  // processing.
  using Handler = bool (*)(void* context, UINT message, WPARAM wParam, LPARAM lParam,
                           LRESULT* result);

  MessageWindow() = default;
  ~MessageWindow() { Destroy(); }
  MessageWindow(const MessageWindow&) = delete;
  MessageWindow& operator=(const MessageWindow&) = delete;

  // False when the window could not be made (or one exists already).
  bool Create(const wchar_t* windowName, Handler handler, void* context);
  void Destroy();
  HWND Handle() const { return window_; }

  // Unregisters the window class; a library calls it when it unloads, since classes a DLL
  // registered outlive it and would point at its unloaded window procedure. Fails (harmlessly)
  // while windows of the class exist.
  static bool ReleaseClass();

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  HWND window_ = nullptr;
  Handler handler_ = nullptr;
  void* context_ = nullptr;
};

}  // namespace platform
