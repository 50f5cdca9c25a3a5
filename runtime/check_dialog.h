#pragma once
// The interactive CheckHealth dialog shared by the printer and the cash drawer of a library: one
// sentence, a Start button that runs the check of the object that opened the dialog (as often as
// it is pressed; the dialog stays open) and a Close button.
#include <windows.h>

#include <atomic>

#include "platform/modal_dialog.h"

namespace opos_runtime {

// What Start runs: the printer's status query and test print, or the drawer's OpenDrawer. The
// outcome stays in the object's own ResultCode; the dialog shows nothing of it.
class CheckHealthTarget {
 public:
  virtual void OnCheckHealthStart() = 0;

 protected:
  ~CheckHealthTarget() = default;
};

class CCheck;

// Which service object opens the dialog (g_nCheckOwner).
constexpr int kCheckOwnerPrinter = 0;
constexpr int kCheckOwnerDrawer = 1;

// Process-wide, shared by the two service objects of the library. The two objects keep their
// values after the dialog has closed; the next interactive check sets them again.
extern std::atomic<int> g_nCheckOwner;
extern std::atomic<CheckHealthTarget*> g_pCheckPrinter;
extern std::atomic<CheckHealthTarget*> g_pCheckDrawer;
extern std::atomic<CCheck*> g_pCheckDialog;  // the printer's dialog while it runs

class CCheck : public platform::ModalDialog {
 public:
  static constexpr WORD kStartButton = 1000;
  static constexpr WORD kCloseButton = 1001;

  // Takes whom it serves from g_nCheckOwner and the matching object when it is made, so that a
  // check opened meanwhile elsewhere in the process cannot redirect this dialog's Start.
  explicit CCheck(HWND parent = nullptr);

  CheckHealthTarget* Target() const { return target_; }

 protected:
  bool OnCommand(WORD id, WORD notification) override;

 private:
  void OnStart();
  void OnCloseButton();

  CheckHealthTarget* target_;
  bool starting_ = false;
};

// The interactive check as both service objects run it, on the calling thread: records the
// opener (owner and object) in the process-wide values, runs the dialog modally (the printer's
// as g_pCheckDialog) and returns once the user has closed it, with what the dialog ended with
// (-1 when it could not be shown).
INT_PTR RunCheckHealthDialog(int owner, CheckHealthTarget* target);

}  // namespace opos_runtime
