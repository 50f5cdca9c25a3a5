#include "runtime/close_dialog.h"

#include "platform/message_pump.h"
#include "runtime/dialogs_resources.h"

namespace opos_runtime {

CClose::CClose(HWND parent) : ModalDialog(CloseDialogResource(), parent) {}

BOOL CClose::OnInitDialog() {
  // Without its timer the window would never go: give up at once and let the caller wait instead.
  if (!SetTimer(Handle(), kTimerId, kPauseMs, nullptr)) EndDialog(-1);
  return TRUE;
}

bool CClose::OnTimer(UINT_PTR id) {
  if (id != kTimerId) return false;
  KillTimer(Handle(), kTimerId);
  EndDialog(IDOK);
  return true;
}

INT_PTR RunClosePause() {
  CClose pause;
  const INT_PTR result = pause.DoModal();
  if (result == -1) platform::PumpMessagesFor(CClose::kPauseMs);
  return result;
}

}  // namespace opos_runtime
