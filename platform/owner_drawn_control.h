#pragma once
// A C++ object that draws a dialog control its owner draws. Attached to the control's window, it
// receives the WM_DRAWITEM and WM_CTLCOLORBTN that the dialog gets for that control (ModalDialog
// forwards them), and the control's own messages through a subclass procedure.
#include <windows.h>

namespace platform {

class OwnerDrawnControl {
 public:
  OwnerDrawnControl() = default;
  virtual ~OwnerDrawnControl() { Detach(); }
  OwnerDrawnControl(const OwnerDrawnControl&) = delete;
  OwnerDrawnControl& operator=(const OwnerDrawnControl&) = delete;

  // The object attached to `control`, or null. (Inline: a dialog that forwards to controls does
  // not pull the subclassing, and its common-controls import, into every module.)
  static OwnerDrawnControl* Of(HWND control) {
    return control ? static_cast<OwnerDrawnControl*>(GetPropW(control, kProperty)) : nullptr;
  }

  HWND Handle() const { return window_; }

  virtual void DrawItem(const DRAWITEMSTRUCT& item) {}
  // A brush for the control's background, or null for the default.
  virtual HBRUSH ControlColor(HDC dc) { return nullptr; }

 protected:
  // Subclasses the control; WindowMessage sees its messages first.
  bool Attach(HWND control);
  void Detach();
  // True when handled, with the result in *result; otherwise the control's own procedure runs.
  virtual bool WindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    return false;
  }
  LRESULT DefaultProcedure(UINT message, WPARAM wParam, LPARAM lParam);

 private:
  static constexpr const wchar_t* kProperty = L"platform.OwnerDrawnControl";
  static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                       UINT_PTR id, DWORD_PTR self);
  HWND window_ = nullptr;
};

}  // namespace platform
