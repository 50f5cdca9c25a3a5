/*
 * Ties an object to one control window in two ways: a subclass whose reference data is the object,
 * and a window property through which Of finds it from the handle. Attach sets both, Detach
 * removes both, and WM_NCDESTROY detaches before the window goes.
 */
#include "platform/owner_drawn_control.h"

#include <commctrl.h>

namespace platform {
namespace {
constexpr UINT_PTR kSubclassId = 0x4F44;
}  // namespace

bool OwnerDrawnControl::Attach(HWND control) {
  // An attached object must be detached before it can take another window.
  if (window_ || !control) return false;
  if (!SetWindowSubclass(control, &OwnerDrawnControl::SubclassProc, kSubclassId,
                         reinterpret_cast<DWORD_PTR>(this)))
    return false;
  // Set only after subclassing succeeds, so a failed Attach leaves nothing on the control.
  SetPropW(control, kProperty, this);
  window_ = control;
  return true;
}

void OwnerDrawnControl::Detach() {
  if (!window_) return;
  RemovePropW(window_, kProperty);
  RemoveWindowSubclass(window_, &OwnerDrawnControl::SubclassProc, kSubclassId);
  window_ = nullptr;
}

LRESULT OwnerDrawnControl::DefaultProcedure(UINT message, WPARAM wParam, LPARAM lParam) {
  return DefSubclassProc(window_, message, wParam, lParam);
}

LRESULT CALLBACK OwnerDrawnControl::SubclassProc(HWND window, UINT message, WPARAM wParam,
                                                 LPARAM lParam, UINT_PTR, DWORD_PTR selfData) {
  auto* self = reinterpret_cast<OwnerDrawnControl*>(selfData);
  if (message == WM_NCDESTROY) {
    // The window goes before its object: let go of it here.
    self->Detach();
    return DefSubclassProc(window, message, wParam, lParam);
  }
  LRESULT result = 0;
  // A handled message never reaches the control's own procedure.
  if (self->WindowMessage(message, wParam, lParam, &result)) return result;
  return DefSubclassProc(window, message, wParam, lParam);
}

}  // namespace platform
