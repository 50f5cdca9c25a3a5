// Migrano: saves the OPOS settings of the POSPrinter and CashDrawer classes with the package's
// files into a dated folder, and restores and registers them from such a folder, from its dialog
// or unattended: Migrano.exe "-Y" "ExportInfo.ini" (or "-N").
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <ole2.h>

#include "tool/automation.h"
#include "tool/command_line.h"
#include "tool/main_dialog.h"
#include "tool/resource_ids.h"
#include "tool/results_text.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  if (FAILED(OleInitialize(nullptr))) {
    char message[256] = {};
    LoadStringA(instance, IDS_OLE_INIT_FAILED, message, sizeof message);
    MessageBoxA(nullptr, message, "Migrano", MB_OK);
    return tool::kExitOleFailed;
  }
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);

  const bool automation = tool::IsAutomationStart(commandLine ? commandLine : "");
  int exitCode = 0;
  {
    tool::MigranoDlg dialog(commandLine, automation);
    tool::ApplicationClassObject classObject(&dialog);
    if (automation) {
      classObject.Register();
    } else {
      // Written at every ordinary start, so that the class always names this copy.
      char path[MAX_PATH];
      const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
      if (length > 0 && length < MAX_PATH) tool::RegisterApplicationClass(path);
    }
    const INT_PTR ended = dialog.DoModal();
    exitCode = dialog.ExitCode();
    if (ended == -1 && exitCode == 0) exitCode = tool::kExitNotRun;
  }
  OleUninitialize();
  return exitCode;
}
