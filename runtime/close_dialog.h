#pragma once
// The self-closing pause: a small window without controls that ends itself after 200 ms. The
// service objects run it where they must wait a moment while their thread keeps dispatching
// window messages (events, other windows of the application).
#include <windows.h>

#include "platform/modal_dialog.h"

namespace opos_runtime {

class CClose : public platform::ModalDialog {
 public:
  static constexpr UINT_PTR kTimerId = 1;
  static constexpr UINT kPauseMs = 200;

  explicit CClose(HWND parent = nullptr);

 protected:
  BOOL OnInitDialog() override;
  bool OnTimer(UINT_PTR id) override;
};

// One pause as the service objects take it: the dialog is made, run modally and destroyed. When
// no dialog can be shown (no desktop, missing template) the pause is a 200 ms wait that still
// dispatches the thread's messages, so callers always get their pause. Returns what the dialog
// ended with, or -1 when the wait stood in for it.
INT_PTR RunClosePause();

}  // namespace opos_runtime
