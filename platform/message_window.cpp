/*
 * Creates one message-only window per MessageWindow, registering the shared window class on first
 * use. Every message goes through a static procedure to the owner's handler.
 */
#include "platform/message_window.h"

#include "platform/module_state.h"

namespace platform {
namespace {

constexpr wchar_t kClassName[] = L"PlatformMessageWindow";

bool ClassRegistered(HINSTANCE instance) {
  WNDCLASSEXW existing = {};
  existing.cbSize = sizeof(existing);
  return GetClassInfoExW(instance, kClassName, &existing) != FALSE;
}

}  // namespace

bool MessageWindow::Create(const wchar_t* windowName, Handler handler, void* context) {
  if (window_) return false;
  const HINSTANCE instance = ModuleState::Module();
  if (!ClassRegistered(instance)) {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &MessageWindow::WindowProc;
    wc.hInstance = instance;
    wc.lpszClassName = kClassName;
    // Another thread may have registered it in between: that is fine too.
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  }
  handler_ = handler;
  context_ = context;
  // The object pointer travels in lpCreateParams so that WindowProc can bind it. handler_ and
  // context_ are set beforehand because creation already sends messages.
  window_ = CreateWindowExW(0, kClassName, windowName ? windowName : L"", 0, 0, 0, 0, 0,
                            HWND_MESSAGE, nullptr, instance, this);
  return window_ != nullptr;
}

bool MessageWindow::ReleaseClass() {
  const HINSTANCE instance = ModuleState::Module();
  return !ClassRegistered(instance) || UnregisterClassW(kClassName, instance) != FALSE;
}

void MessageWindow::Destroy() {
  if (!window_) return;
  // With the pointer cleared, the messages DestroyWindow sends go to DefWindowProcW instead of the
  // handler.
  SetWindowLongPtrW(window_, GWLP_USERDATA, 0);  // no handler calls while it goes
  DestroyWindow(window_);
  window_ = nullptr;
}

LRESULT CALLBACK MessageWindow::WindowProc(HWND window, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
  // WM_NCCREATE carries the create parameters, so the pointer is stored here and later messages
  // find it in GWLP_USERDATA. Any message before it sees null and gets default processing.
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<MessageWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  LRESULT result = 0;
  if (self && self->handler_ && self->handler_(self->context_, message, wParam, lParam, &result))
    return result;
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace platform
