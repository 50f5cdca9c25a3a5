/*
 * Starts a program with a built command line and keeps its process handle and id for waiting,
 * killing, and suspending or resuming all of its threads. Dialogs are found by enumerating
 * top-level windows and filtering on owning process id, dialog class name, visibility and caption.
 * WaitForDialog polls this until a dialog appears, the time runs out or the process ends. Control
 * text is read with a bounded, timed-out message, and buttons are pressed by posting a click
 * notification to the dialog. The destructor terminates a program that is still running and closes
 * the handle.
 */
#include "tool_driver.h"

#include <tlhelp32.h>

#include <vector>

namespace {
// Copies each byte into a wide character unchanged, which keeps the text intact only for ASCII
// input.
std::wstring Widen(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }
}  // namespace

ToolProcess::ToolProcess(const std::string& program, const std::string& arguments)
    : ToolProcess(Widen(program), Widen(arguments)) {}

ToolProcess::ToolProcess(const std::wstring& program, const std::wstring& arguments) {
  std::wstring commandLine = L"\"" + program + L"\"";
  if (!arguments.empty()) commandLine += L" " + arguments;
  // CreateProcessW may write into its command-line argument, so it gets a writable,
  // zero-terminated copy.
  std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
  line.push_back(0);
  const std::wstring folder = program.substr(0, program.find_last_of(L'\\'));
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info = {};
  // On failure process_ stays null, so Started() is false.
  if (CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                     folder.c_str(), &startup, &info)) {
    process_ = info.hProcess;
    id_ = info.dwProcessId;
    // Only the process handle is kept; the main thread's handle is closed at once.
    CloseHandle(info.hThread);
  }
}

namespace {
void ForEachThread(DWORD process, DWORD (*action)(HANDLE)) {
  // The snapshot lists the threads of every process, so each entry is filtered by its owner id.
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return;
  THREADENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID != process) continue;
    // Threads that cannot be opened are skipped, and the action's return value is ignored.
    HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, entry.th32ThreadID);
    if (!thread) continue;
    action(thread);
    CloseHandle(thread);
  }
  CloseHandle(snapshot);
}
}  // namespace

void ToolProcess::Suspend() { ForEachThread(id_, [](HANDLE t) { return SuspendThread(t); }); }
void ToolProcess::Resume() { ForEachThread(id_, [](HANDLE t) { return ResumeThread(t); }); }

ToolProcess::~ToolProcess() {
  if (!process_) return;
  // Terminates with code 255 only if the program is still running, then waits up to five seconds
  // before the handle is closed.
  if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
    TerminateProcess(process_, 255);
    WaitForSingleObject(process_, 5000);
  }
  CloseHandle(process_);
}

DWORD ToolProcess::WaitForExit(DWORD ms) {
  // A timeout, a failed wait and a process that never started all return STILL_ACTIVE.
  if (!process_ || WaitForSingleObject(process_, ms) != WAIT_OBJECT_0) return STILL_ACTIVE;
  DWORD code = STILL_ACTIVE;
  GetExitCodeProcess(process_, &code);
  return code;
}

void ToolProcess::Kill() {
  if (!process_) return;
  TerminateProcess(process_, 255);
  WaitForSingleObject(process_, INFINITE);
}

bool ToolProcess::Running() { return process_ && WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }

namespace {
struct Search {
  DWORD process;
  const wchar_t* caption;
  bool visibleOnly;
  HWND found;
};

BOOL CALLBACK Visit(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != search->process) return TRUE;
  // The class name is cut to 15 characters, which is enough to compare against the six of
  // "#32770", the standard dialog class.
  wchar_t className[16] = {};
  GetClassNameW(window, className, 16);
  if (std::wstring(className) != L"#32770") return TRUE;
  if (search->visibleOnly && !IsWindowVisible(window)) return TRUE;
  if (search->caption && WindowCaption(window) != search->caption) return TRUE;
  search->found = window;
  // Returning FALSE ends the enumeration at the first match.
  return FALSE;
}
}  // namespace

HWND ToolProcess::FindDialog(const wchar_t* caption, bool visibleOnly) {
  Search search = {id_, caption, visibleOnly, nullptr};
  EnumWindows(&Visit, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND ToolProcess::WaitForDialog(const wchar_t* caption, DWORD ms, bool visibleOnly) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (HWND found = FindDialog(caption, visibleOnly)) {
      Sleep(200);  // let it finish painting
      return found;
    }
    // Unsigned subtraction keeps the elapsed time right across a tick-count wrap.
    if (GetTickCount() - start > ms || !Running()) return nullptr;
    Sleep(50);
  }
}

std::wstring WindowCaption(HWND window) {
  wchar_t text[512] = {};
  GetWindowTextW(window, text, 512);
  return text;
}

std::wstring ControlText(HWND dialog, int id) {
  wchar_t text[512] = {};
  DWORD_PTR length = 0;
  // SMTO_ABORTIFHUNG and a five-second limit keep a hung target from stalling the test; on failure
  // the zero-filled buffer gives an empty string.
  SendMessageTimeoutW(GetDlgItem(dialog, id), WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text),
                      SMTO_ABORTIFHUNG, 5000, &length);
  return text;
}

void Press(HWND dialog, int id) {
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}
