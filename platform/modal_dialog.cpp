/*
 * Runs a modal dialog from a template identified by module, id and language, and hands its
 * messages to virtual hooks of the ModalDialog object. Owner-drawn controls paint and colour
 * themselves through OwnerDrawnControl.
 */
#include "platform/modal_dialog.h"

#include "platform/owner_drawn_control.h"

namespace platform {

INT_PTR ModalDialog::DoModal() {
  // A dialog already showing returns -1 rather than opening a second one on the same object.
  if (window_) return -1;
  // The template is looked up for resource_.language. Any lookup failure returns -1, the same
  // value DialogBoxIndirectParamW gives on failure.
  HRSRC found = FindResourceExW(resource_.module, reinterpret_cast<LPCWSTR>(RT_DIALOG),
                                MAKEINTRESOURCEW(resource_.id), resource_.language);
  if (!found) return -1;
  HGLOBAL loaded = LoadResource(resource_.module, found);
  const auto* dialogTemplate =
      loaded ? static_cast<LPCDLGTEMPLATEW>(LockResource(loaded)) : nullptr;
  if (!dialogTemplate) return -1;
  return DialogBoxIndirectParamW(resource_.module, dialogTemplate, parent_,
                                 &ModalDialog::DialogProc, reinterpret_cast<LPARAM>(this));
}

void ModalDialog::EndDialog(INT_PTR result) {
  if (window_) ::EndDialog(window_, result);
}

INT_PTR CALLBACK ModalDialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* self = reinterpret_cast<ModalDialog*>(lParam);
    // The pointer arrives only with WM_INITDIALOG. Messages before it find no user data and return
    // FALSE.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->window_ = window;
    return self->OnInitDialog();
  }
  auto* self = reinterpret_cast<ModalDialog*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return FALSE;
  switch (message) {
    case WM_COMMAND: {
      const WORD id = LOWORD(wParam);
      // OnCommand gets the first say; only unhandled IDOK and IDCANCEL fall back to ending the
      // dialog, with that id as the result.
      if (self->OnCommand(id, HIWORD(wParam))) return TRUE;
      // Enter, Escape and the system menu's Close end the dialog as in any dialog box.
      if (id == IDOK || id == IDCANCEL) {
        self->EndDialog(id);
        return TRUE;
      }
      return FALSE;
    }
    case WM_TIMER: return self->OnTimer(wParam) ? TRUE : FALSE;
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (OwnerDrawnControl* control = OwnerDrawnControl::Of(item->hwndItem)) {
        control->DrawItem(*item);
        return TRUE;
      }
      break;
    }
    case WM_CTLCOLORBTN:
      if (OwnerDrawnControl* control = OwnerDrawnControl::Of(reinterpret_cast<HWND>(lParam))) {
        if (HBRUSH brush = control->ControlColor(reinterpret_cast<HDC>(wParam)))
          return reinterpret_cast<INT_PTR>(brush);
      }
      break;
    case WM_NCDESTROY:
      // The window is gone after this; DoModal may be called again.
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      self->window_ = nullptr;
      return FALSE;
    default: break;
  }
  INT_PTR result = FALSE;
  // Messages the switch does not finish, including unclaimed WM_DRAWITEM and WM_CTLCOLORBTN, go to
  // OnMessage. It supplies the return value when it handles them.
  return self->OnMessage(message, wParam, lParam, &result) ? result : FALSE;
}

}  // namespace platform
