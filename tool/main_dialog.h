#pragma once
// The main dialog: the export options, the three buttons, and the unattended import that runs
// while the dialog initialises when the program was given a command line.
#include <windows.h>

#include <string>

#include "platform/modal_dialog.h"
#include "tool/automation.h"
#include "tool/command_line.h"
#include "tool/icon_hover_button.h"
#include "tool/results_dialog.h"
#include "tool/system_services.h"
#include "tool/xp_group_box.h"

namespace tool {

class MigranoDlg : public platform::ModalDialog, public AutomationHost {
 public:
  // `commandLine`: what the program was given after its name; `automation`: started by COM.
  MigranoDlg(const char* commandLine, bool automation);
  ~MigranoDlg() override;

  // The unattended import's exit code (0 in interactive use; kExitNotRun until the import ran).
  int ExitCode() const { return exitCode_; }

  void ProxyCreated(IDispatch* proxy) override;
  void ProxyDestroyed(IDispatch* proxy, bool lastObject) override;

 protected:
  BOOL OnInitDialog() override;
  bool OnCommand(WORD id, WORD notification) override;
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR* result) override;

 private:
  bool CanExit();
  void OnExportOpos();
  void OnImportOpos();
  void RunUnattended(const CommandLineRequest& request);
  bool IsChecked(int id) const;
  void EndWith(int exitCode);

  std::string commandLine_;
  bool automation_;
  HICON m_hIcon = nullptr;
  HICON m_hSmallIcon = nullptr;
  UINT codePage_ = 0;
  std::string m_szToolFolder;         // with its trailing backslash
  IDispatch* m_pAutoProxy = nullptr;  // the latest automation object
  int m_nAutoClients = 0;             // automation objects alive: each keeps the program running
  bool hiddenForClient_ = false;
  int exitCode_ = 0;

  SystemServices system_;
  DisplayResultsDlg m_ResultsDlg;
  IconHoverButton exitButton_, exportButton_, importButton_;
  XPGroupBox groupBox_;
};

}  // namespace tool
