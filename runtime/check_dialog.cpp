#include "runtime/check_dialog.h"

#include <mutex>

#include "runtime/dialogs_resources.h"

namespace opos_runtime {

std::atomic<int> g_nCheckOwner{kCheckOwnerPrinter};
std::atomic<CheckHealthTarget*> g_pCheckPrinter{nullptr};
std::atomic<CheckHealthTarget*> g_pCheckDrawer{nullptr};
std::atomic<CCheck*> g_pCheckDialog{nullptr};

namespace {

// Recording an opener and making its dialog happen together, so that two checks opened at once
// on different threads each get their own object.
std::mutex g_checkOpenLock;

CheckHealthTarget* CurrentOpener() {
  switch (g_nCheckOwner.load()) {
    case kCheckOwnerPrinter: return g_pCheckPrinter.load();
    case kCheckOwnerDrawer: return g_pCheckDrawer.load();
    default: return nullptr;
  }
}

}  // namespace

CCheck::CCheck(HWND parent)
    : ModalDialog(CheckDialogResource(), parent), target_(CurrentOpener()) {}

bool CCheck::OnCommand(WORD id, WORD notification) {
  if (notification != BN_CLICKED) return false;
  if (id == kStartButton) {
    OnStart();
    return true;
  }
  if (id == kCloseButton) {
    OnCloseButton();
    return true;
  }
  return false;
}

void CCheck::OnStart() {
  // A check that dispatches messages while it runs (a pause) is not started again from inside
  // itself by a click queued meanwhile.
  if (!target_ || starting_) return;
  starting_ = true;
  target_->OnCheckHealthStart();
  starting_ = false;
}

void CCheck::OnCloseButton() { EndDialog(IDOK); }

INT_PTR RunCheckHealthDialog(int owner, CheckHealthTarget* target) {
  std::unique_lock<std::mutex> opening(g_checkOpenLock);
  g_nCheckOwner = owner;
  if (owner == kCheckOwnerPrinter) g_pCheckPrinter = target;
  if (owner == kCheckOwnerDrawer) g_pCheckDrawer = target;
  CCheck dialog;
  opening.unlock();

  const bool printer = owner == kCheckOwnerPrinter;
  if (printer) g_pCheckDialog = &dialog;
  const INT_PTR result = dialog.DoModal();
  // Only this dialog's own entry is cleared: another thread's printer check may have replaced it.
  CCheck* mine = &dialog;
  if (printer) g_pCheckDialog.compare_exchange_strong(mine, nullptr);
  return result;
}

}  // namespace opos_runtime
