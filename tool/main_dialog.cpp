/*
 * Runs the main dialog in three roles. It does interactive export and import driven by its check
 * boxes and buttons, runs an unattended import from OnInitDialog when the command line asks for
 * one, and acts as the AutomationHost that counts live automation objects. Outcomes are kept in
 * exitCode_ and the dialog is ended through EndWith, so the caller reads ExitCode after DoModal
 * returns. While an automation object is alive, closing only hides the window; the last object's
 * release then ends the dialog if it was started for automation or hidden. The destructor detaches
 * the host, so later releases no longer reach this dialog.
 */
#include "tool/main_dialog.h"

#include "platform/modal_dialog.h"
#include "tool/program_folder.h"
#include "tool/resource_ids.h"
#include "tool/settings_engine.h"

namespace tool {

MigranoDlg::MigranoDlg(const char* commandLine, bool automation)
    : ModalDialog({GetModuleHandleW(nullptr), IDD_MIGRANO_DIALOG, MIGRANO_LANGUAGE}),
      commandLine_(commandLine ? commandLine : ""),
      automation_(automation) {
  // An unattended run answers success only once its import has run: a dialog that could not even
  // be made imported nothing.
  if (!automation_ && ParseCommandLine(commandLine_).mode != LaunchMode::Interactive)
    exitCode_ = kExitNotRun;
}

MigranoDlg::~MigranoDlg() {
  DetachAutomationHost(this);
  if (m_hIcon) DestroyIcon(m_hIcon);
  if (m_hSmallIcon) DestroyIcon(m_hSmallIcon);
}

bool MigranoDlg::IsChecked(int id) const { return IsDlgButtonChecked(Handle(), id) == BST_CHECKED; }

void MigranoDlg::EndWith(int exitCode) {
  exitCode_ = exitCode;
  // Every early or unattended end goes through IDCANCEL, and the exit code carries the outcome.
  EndDialog(IDCANCEL);
}

BOOL MigranoDlg::OnInitDialog() {
  HWND dialog = Handle();
  // Set first, so that results can be shown even when initialisation ends early.
  m_ResultsDlg.SetOwner(dialog);

  HMENU systemMenu = GetSystemMenu(dialog, FALSE);
  char about[64] = {};
  // The About entry is added only when its string loads.
  if (systemMenu && LoadStringA(GetModuleHandleW(nullptr), IDS_ABOUTBOX, about, sizeof about) > 0) {
    AppendMenuA(systemMenu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(systemMenu, MF_STRING, IDM_ABOUTBOX, about);
  }

  HINSTANCE instance = GetModuleHandleW(nullptr);
  m_hIcon = static_cast<HICON>(
      LoadImageW(instance, MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON, 32, 32, 0));
  m_hSmallIcon = static_cast<HICON>(
      LoadImageW(instance, MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON, 16, 16, 0));
  // WM_SETICON does not take ownership of the icons, so both handles are kept in members and
  // destroyed by the destructor.
  SendMessageW(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
  SendMessageW(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hSmallIcon));

  const struct {
    IconHoverButton* button;
    int id;
    int icon;
  } buttons[] = {{&exitButton_, IDOK, IDI_EXIT},
                 {&exportButton_, IDC_EXPORT_OPOS, IDI_EXPORT},
                 {&importButton_, IDC_IMPORT_OPOS, IDI_IMPORT}};
  // Each button becomes owner-drawn, with a 32x32 icon and the raised edge.
  for (const auto& entry : buttons) {
    entry.button->AttachButton(GetDlgItem(dialog, entry.id));
    entry.button->LoadButtonIcon(entry.icon, 32, 32);
    entry.button->SetFlatLook(false);
  }
  groupBox_.AttachGroupBox(GetDlgItem(dialog, IDC_EXPORT_INFO));
  groupBox_.SetCaptionColor(RGB(16, 140, 231)).SetBold(true).SetAlignment(1);

  codePage_ = GetACP();
  if (codePage_ == 949) {
    SetWindowTextW(dialog, L"KALDO Export / Import OPOS Settings V1.20");
    SetDlgItemTextW(dialog, IDOK, L"\uD504\uB85C\uADF8\uB7A8 \uC885\uB8CC");
  }

  // The default export selection: printer, INF files and setup programs on; cash drawer and
  // utility files off.
  CheckDlgButton(dialog, IDC_POSPRINTER, BST_CHECKED);
  CheckDlgButton(dialog, IDC_CASHDRAWER, BST_UNCHECKED);
  CheckDlgButton(dialog, IDC_COPY_INF, BST_CHECKED);
  CheckDlgButton(dialog, IDC_COPY_SETUP, BST_CHECKED);
  CheckDlgButton(dialog, IDC_COPY_UTILITY, BST_UNCHECKED);

  // The libraries are loaded from this folder with administrator rights: a path that did not
  // fit the buffer would name some other folder, so the program refuses to go on.
  if (!ProgramFolder(&m_szToolFolder)) {
    // Shown before ending, so the refusal is visible even in an unattended run, which then ends
    // with its own exit code.
    m_ResultsDlg.Show(ResultState::Failure, text::kProgramFolderTooLong);
    EndWith(kExitProgramFolderError);
    return TRUE;
  }

  // A COM start runs no import; the dialog waits for its client.
  if (automation_) return TRUE;
  const CommandLineRequest request = ParseCommandLine(commandLine_);
  // The import runs inside initialisation, so EndWith is called before OnInitDialog returns.
  if (request.mode != LaunchMode::Interactive) RunUnattended(request);
  return TRUE;
}

void MigranoDlg::RunUnattended(const CommandLineRequest& request) {
  switch (request.mode) {
    case LaunchMode::InvalidCommand:
      // Both command-line errors show their message and end with the same exit code.
      MessageBoxA(Handle(), kInvalidCommandText, "Migrano", MB_OK);
      EndWith(kExitCommandLineError);
      return;
    case LaunchMode::Usage:
      MessageBoxA(Handle(), kUsageText, "Migrano", MB_OK);
      EndWith(kExitCommandLineError);
      return;
    case LaunchMode::Import: {
      // Box 1003 is off here: an unattended import never registers the utility control.
      const int result = ImportFromFolder(m_szToolFolder, request.iniName, false,
                                          request.showSuccess, system_, m_ResultsDlg);
      EndWith(ExitCodeFor(result));
      return;
    }
    default: return;
  }
}

void MigranoDlg::OnExportOpos() {
  ExportOptions options;
  options.printer = IsChecked(IDC_POSPRINTER);
  options.drawer = IsChecked(IDC_CASHDRAWER);
  options.infFiles = IsChecked(IDC_COPY_INF);
  options.setupPrograms = IsChecked(IDC_COPY_SETUP);
  options.utilityFiles = IsChecked(IDC_COPY_UTILITY);
  ExportSettings(options, m_szToolFolder, &SystemLocalTime, system_, m_ResultsDlg);
}

void MigranoDlg::OnImportOpos() {
  // The interactive import always reads kIndexFile, reports successes, and registers the utility
  // control only when its box is checked.
  ImportFromFolder(m_szToolFolder, kIndexFile, IsChecked(IDC_COPY_UTILITY), true, system_,
                   m_ResultsDlg);
}

bool MigranoDlg::CanExit() {
  if (m_nAutoClients > 0) {
    // A client still holds the automation object: stay alive for it, out of sight.
    hiddenForClient_ = true;
    ShowWindow(Handle(), SW_HIDE);
    return false;
  }
  return true;
}

bool MigranoDlg::OnCommand(WORD id, WORD notification) {
  switch (id) {
    case IDC_EXPORT_OPOS:
      if (notification == BN_CLICKED) OnExportOpos();
      return true;
    case IDC_IMPORT_OPOS:
      if (notification == BN_CLICKED) OnImportOpos();
      return true;
    case IDOK:
    case IDCANCEL:
      // OK and Cancel both close the dialog only when no automation object holds the program.
      if (CanExit()) EndDialog(id);
      return true;
    default: return false;
  }
}

void MigranoDlg::ProxyCreated(IDispatch* proxy) {
  m_pAutoProxy = proxy;
  ++m_nAutoClients;
}

void MigranoDlg::ProxyDestroyed(IDispatch* proxy, bool lastObject) {
  // Guarded so that an extra release cannot drive the count below zero.
  if (m_nAutoClients > 0) --m_nAutoClients;
  // Cleared only for the proxy remembered last; the release of an older proxy leaves it in place.
  if (m_pAutoProxy == proxy) m_pAutoProxy = nullptr;
  // Nobody needs the program any more: end when it was started for a client or was closed.
  if (lastObject && (automation_ || hiddenForClient_) && Handle()) EndDialog(IDOK);
}

bool MigranoDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR* result) {
  switch (message) {
    case WM_SYSCOMMAND:
      // The system uses the low four bits of a WM_SYSCOMMAND code, so they are masked off before
      // comparing.
      if ((wParam & 0xFFF0) == IDM_ABOUTBOX) {
        platform::ModalDialog about({GetModuleHandleW(nullptr), IDD_ABOUTBOX, MIGRANO_LANGUAGE},
                                    Handle());
        about.DoModal();
        *result = TRUE;
        return true;
      }
      return false;
    case WM_PAINT:
      if (IsIconic(Handle())) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(Handle(), &paint);
        SendMessageW(Handle(), WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
        RECT client;
        GetClientRect(Handle(), &client);
        // Centres the icon in the minimised client area, rounding half-pixels up: a client width
        // of 36 and an icon of 32 give x = 2.
        const int x = (client.right - GetSystemMetrics(SM_CXICON) + 1) / 2;
        const int y = (client.bottom - GetSystemMetrics(SM_CYICON) + 1) / 2;
        DrawIcon(dc, x, y, m_hIcon);
        EndPaint(Handle(), &paint);
        *result = TRUE;
        return true;
      }
      return false;
    // Supplies the large icon as the cursor while the minimised window is dragged.
    case WM_QUERYDRAGICON: *result = reinterpret_cast<INT_PTR>(m_hIcon); return true;
    default: return false;
  }
}

}  // namespace tool
