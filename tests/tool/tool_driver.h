#pragma once
// Drives the real Migrano.exe from another Wine process: starts it with an exact command line
// (quotes cannot pass through Wine from a shell), finds its dialogs by class and caption, reads
// and presses their controls. Buttons are pressed by posting WM_COMMAND: a cross-process
// BM_CLICK would block while the nested modal dialog it opens runs.
#include <windows.h>

#include <string>

class ToolProcess {
 public:
  // Runs `program` with `arguments` appended to its quoted path, in the program's folder.
  ToolProcess(const std::string& program, const std::string& arguments);
  ToolProcess(const std::wstring& program, const std::wstring& arguments);
  ~ToolProcess();  // ends a program still running
  ToolProcess(const ToolProcess&) = delete;
  ToolProcess& operator=(const ToolProcess&) = delete;

  bool Started() const { return process_ != nullptr; }
  DWORD Id() const { return id_; }
  // The exit code, or STILL_ACTIVE when it has not ended within `ms`.
  DWORD WaitForExit(DWORD ms = 20000);
  bool Running();
  // Ends it at once, as a killed run ends, and waits until it has.
  void Kill();
  // Stops and restarts every thread of it, to hold it at a point of its work.
  void Suspend();
  void Resume();

  // A top-level "#32770" window of the process whose caption is `caption` (null: any); waits
  // up to `ms`. `visibleOnly`: only shown windows.
  HWND WaitForDialog(const wchar_t* caption, DWORD ms = 15000, bool visibleOnly = true);
  HWND FindDialog(const wchar_t* caption, bool visibleOnly = true);

 private:
  HANDLE process_ = nullptr;
  DWORD id_ = 0;
};

std::wstring ControlText(HWND dialog, int id);
std::wstring WindowCaption(HWND window);
void Press(HWND dialog, int id);
