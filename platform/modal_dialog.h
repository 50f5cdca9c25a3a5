#pragma once
// A modal dialog built from a template in a module's resources, looked up by number and by exact
// language (a build ships its dialogs in one language only, so the thread's language must not
// decide which template is found). It runs on the calling thread, whose other windows keep
// receiving their messages while it is open.
#include <windows.h>

namespace platform {

struct DialogResource {
  HMODULE module;
  WORD id;
  WORD language;
};

class ModalDialog {
 public:
  explicit ModalDialog(const DialogResource& resource, HWND parent = nullptr)
      : resource_(resource), parent_(parent) {}
  virtual ~ModalDialog() = default;
  ModalDialog(const ModalDialog&) = delete;
  ModalDialog& operator=(const ModalDialog&) = delete;

  // Shows the dialog and returns once it has ended, with the value it ended with; -1 when the
  // template is missing or the window could not be made (also while this object already runs).
  INT_PTR DoModal();

  // The dialog window while DoModal runs, otherwise null.
  HWND Handle() const { return window_; }

  // The owner window of the next DoModal.
  void SetOwner(HWND parent) { parent_ = parent; }

 protected:
  // Handlers return true when they handled the message. WM_INITDIALOG's result sets the default
  // focus as usual.
  virtual BOOL OnInitDialog() { return TRUE; }
  virtual bool OnCommand(WORD id, WORD notification) { return false; }
  virtual bool OnTimer(UINT_PTR id) { return false; }
  // Any other message (WM_PAINT, WM_CTLCOLOR..., WM_SYSCOMMAND, ...); true when handled, with
  // the dialog procedure's return value in *result. WM_DRAWITEM and WM_CTLCOLORBTN for a control
  // that an OwnerDrawnControl is attached to go to that object instead.
  virtual bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR* result) {
    return false;
  }

  // Ends the dialog; DoModal returns `result`.
  void EndDialog(INT_PTR result);

 private:
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  DialogResource resource_;
  HWND parent_;
  HWND window_ = nullptr;
};

}  // namespace platform
