// The test rig's USB device (never shipped): makes the simulated printer on a COM port of the
// Wine prefix look like a USB printing-support interface.
//
//   usb_bridge.exe COMn PTY-LINK   (ESCPOS_SIM_CONTROL: the simulator's control channel)
//
// For every device path of USB_RIG_LINKS ('|' between them) it creates the object link
// \??\<path tail> -> \Device\NamedPipe, so that the bare path opens the pipe device and the path
// with its data-pipe suffix opens the pipe \\?\pipe\USB0/4, which it serves, one client at a
// time, relaying bytes to and from the COM port. PTY-LINK is the simulator's link to its
// pseudo-terminal: while it leads nowhere the printer is unplugged, and the bridge drops its
// client, its pipe and its links; when it is back, the bridge links and serves again. A
// simulator killed and started again behind the same link and control address is found again:
// the control channel is connected anew whenever it was lost.
// Prints "ready" once it first serves. Runs until it is killed.
#include <windows.h>
#include <winternl.h>

#include "sim/sim_control.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using CreateLinkFn = NTSTATUS(NTAPI*)(HANDLE*, ACCESS_MASK, OBJECT_ATTRIBUTES*, UNICODE_STRING*);

constexpr DWORD kChunk = 4096;
// The host's bytes go on in small pieces, and only while the simulated printer has read all
// but kWindow of what went before: like a USB printer with a small buffer, it holds the host's
// writes up as soon as it reads slowly or stops reading, not once the terminal's large buffers
// have filled.
constexpr DWORD kHostPiece = 256;
constexpr uint64_t kWindow = 512;
// How often the bridge asks the simulator how far it has read while the window is full.
constexpr DWORD kTakenCheckMs = 2;

// USB_BRIDGE_TRACE set: what the bridge does, on stderr.
void Trace(const char* format, ...) {
  static const bool on = std::getenv("USB_BRIDGE_TRACE") != nullptr;
  if (!on) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fflush(stderr);
}
constexpr char kPipeName[] = "\\\\?\\pipe\\USB0/4";

std::wstring Wide(const std::string& s) {
  std::wstring w;
  for (char c : s) w += static_cast<wchar_t>(static_cast<unsigned char>(c));
  return w;
}

std::vector<std::string> Split(const char* text) {
  std::vector<std::string> out;
  std::string all = text ? text : "";
  size_t at = 0;
  while (at <= all.size()) {
    size_t bar = all.find('|', at);
    if (bar == std::string::npos) bar = all.size();
    if (bar > at) out.push_back(all.substr(at, bar - at));
    at = bar + 1;
  }
  return out;
}

HANDLE CreateLink(const std::string& devicePath) {
  static CreateLinkFn create = reinterpret_cast<CreateLinkFn>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtCreateSymbolicLinkObject")));
  if (create == nullptr || devicePath.compare(0, 4, "\\\\?\\") != 0) return nullptr;
  std::wstring name = L"\\??\\" + Wide(devicePath.substr(4));
  std::wstring target = L"\\Device\\NamedPipe";
  UNICODE_STRING n{static_cast<USHORT>(name.size() * 2), static_cast<USHORT>(name.size() * 2),
                   &name[0]};
  UNICODE_STRING t{static_cast<USHORT>(target.size() * 2), static_cast<USHORT>(target.size() * 2),
                   &target[0]};
  OBJECT_ATTRIBUTES oa;
  InitializeObjectAttributes(&oa, &n, OBJ_CASE_INSENSITIVE, nullptr, nullptr);
  HANDLE link = nullptr;
  const NTSTATUS status = create(&link, 0xF0001 /* SYMBOLIC_LINK_ALL_ACCESS */, &oa, &t);
  if (status < 0) {
    std::fprintf(stderr, "usb_bridge: cannot link %s: %08lx\n", devicePath.c_str(),
                 static_cast<unsigned long>(status));
    return nullptr;
  }
  return link;
}

// One overlapped operation with its own event and buffer.
struct Op {
  OVERLAPPED ov;
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  bool pending = false;
  char buffer[kChunk];
  DWORD count = 0;  // bytes held in buffer (a read's result waiting to be written on)
  void Reset() {
    std::memset(&ov, 0, sizeof ov);
    ov.hEvent = event;
    ResetEvent(event);
  }
  // Cancels and awaits what is pending on `h`, so the buffer may be reused.
  void End(HANDLE h) {
    if (pending && h != INVALID_HANDLE_VALUE) {
      CancelIoEx(h, &ov);
      DWORD n = 0;
      GetOverlappedResult(h, &ov, &n, TRUE);
    }
    pending = false;
    count = 0;
  }
};

class Bridge {
 public:
  Bridge(std::string com, std::string ptyLink, std::vector<std::string> paths)
      : com_(std::move(com)), ptyLink_(std::move(ptyLink)), paths_(std::move(paths)) {}

  int Run() {
    for (;;) {
      if (!Plugged() || !Plug()) {
        Sleep(20);
        continue;
      }
      if (!announced_) {
        std::printf("ready\n");
        std::fflush(stdout);
        announced_ = true;
      }
      Serve();
      Unplug();
    }
  }

 private:
  bool Plugged() const {
    // The link leads to a terminal, which Wine reports as a device it cannot describe (87);
    // only "not there" means unplugged.
    if (GetFileAttributesA(ptyLink_.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    const DWORD e = GetLastError();
    if (e != ERROR_FILE_NOT_FOUND && e != ERROR_PATH_NOT_FOUND) return true;
    Trace("usb_bridge: %s is gone\n", ptyLink_.c_str());
    return false;
  }

  bool Plug() {
    const std::string name = "\\\\.\\" + com_;
    comPort_ = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OVERLAPPED, nullptr);
    if (comPort_ == INVALID_HANDLE_VALUE) {
      Trace("usb_bridge: %s does not open: %lu\n", name.c_str(), GetLastError());
      return false;
    }
    DCB dcb;
    std::memset(&dcb, 0, sizeof dcb);
    dcb.DCBlength = sizeof dcb;
    GetCommState(comPort_, &dcb);
    dcb.BaudRate = 115200;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fOutxCtsFlow = dcb.fOutxDsrFlow = dcb.fOutX = dcb.fInX = FALSE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    SetCommState(comPort_, &dcb);
    // A read ends with what came after the first byte's short pause, or empty after 20 ms, so
    // that the bridge looks at the plug often.
    COMMTIMEOUTS to{5, 0, 20, 0, 0};
    SetCommTimeouts(comPort_, &to);
    for (const std::string& p : paths_) {
      HANDLE link = CreateLink(p);
      if (link != nullptr) links_.push_back(link);
    }
    pipe_ = CreateNamedPipeA(kPipeName, PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                             PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, kChunk, kHostPiece,
                             0, nullptr);
    if (pipe_ == INVALID_HANDLE_VALUE) {
      std::fprintf(stderr, "usb_bridge: cannot create the pipe: %lu\n", GetLastError());
      Unplug();
      return false;
    }
    // What went into the terminal before an unplugging is lost: the new one starts even, from
    // what the simulator has read so far. Until it has said that, nothing goes to it.
    counted_ = false;
    Taken();
    return true;
  }

  void Unplug() {
    backlog_.clear();  // a printer pulled from the bus loses what it held
    fromCom_.End(comPort_);
    toPipe_.End(pipe_);
    fromPipe_.End(pipe_);
    toCom_.End(comPort_);
    connect_.End(pipe_);
    if (pipe_ != INVALID_HANDLE_VALUE) {
      DisconnectNamedPipe(pipe_);
      CloseHandle(pipe_);
    }
    pipe_ = INVALID_HANDLE_VALUE;
    for (HANDLE l : links_) CloseHandle(l);
    links_.clear();
    if (comPort_ != INVALID_HANDLE_VALUE) CloseHandle(comPort_);
    comPort_ = INVALID_HANDLE_VALUE;
    connected_ = false;
  }

  // Starts an overlapped read or write; false when the handle failed.
  static bool Start(HANDLE h, Op& op, bool write) {
    op.Reset();
    DWORD n = 0;
    const BOOL ok = write ? WriteFile(h, op.buffer, op.count, &n, &op.ov)
                          : ReadFile(h, op.buffer, op.count ? op.count : kChunk, &n, &op.ov);
    if (ok || GetLastError() == ERROR_IO_PENDING || GetLastError() == ERROR_TIMEOUT) {
      // Completed at once or later: the event tells either way.
      if (ok || GetLastError() == ERROR_TIMEOUT) SetEvent(op.event);
      op.pending = true;
      return true;
    }
    return false;
  }

  // The result of a finished operation: bytes moved, or -1 when the handle failed.
  static long Finish(HANDLE h, Op& op) {
    DWORD n = 0;
    op.pending = false;
    if (GetOverlappedResult(h, &op.ov, &n, FALSE)) return static_cast<long>(n);
    const DWORD e = GetLastError();
    if (e == ERROR_TIMEOUT || e == ERROR_IO_INCOMPLETE) return 0;
    return -1;
  }

  // How many bytes the simulator has read from its terminal, asked again only when the
  // window is full or the count is not known since the plugging.
  uint64_t Taken() {
    if (counted_ && sent_ - taken_ < kWindow) return taken_;
    // A lost channel (a simulator that was killed, an answer the client gave up on) is
    // connected again with one attempt per question, so the relay never waits for it.
    if (!control_.Connected() && !control_.Connect(std::string(), 0)) return taken_;
    const std::string text = control_.Value("get taken", 2000);
    if (!text.empty()) {
      taken_ = std::strtoull(text.c_str(), nullptr, 10);
      if (!counted_) sent_ = taken_;
      counted_ = true;
    }
    Trace("usb_bridge: the printer read %llu of %llu (\"%s\")\n",
          static_cast<unsigned long long>(taken_), static_cast<unsigned long long>(sent_),
          text.c_str());
    return taken_;
  }

  // The host closed its handle or its pipe failed. What the bridge already took from it still
  // goes to the printer, as a USB printer prints what it received when the host lets go.
  void DropClient() {
    toPipe_.End(pipe_);
    // A read of the host's bytes that finished or is cut short keeps what it got.
    if (fromPipe_.pending) {
      CancelIoEx(pipe_, &fromPipe_.ov);
      DWORD n = 0;
      GetOverlappedResult(pipe_, &fromPipe_.ov, &n, TRUE);
      fromPipe_.pending = false;
      backlog_.append(fromPipe_.buffer, n);
    }
    // The host's writes that the pipe holds were taken from it (its WriteFile counted them):
    // disconnecting would throw them away, so they are read out first.
    DWORD avail = 0;
    while (PeekNamedPipe(pipe_, nullptr, 0, nullptr, &avail, nullptr) && avail > 0) {
      Op& op = fromPipe_;
      op.count = avail < kChunk ? avail : kChunk;
      if (!Start(pipe_, op, false)) break;
      if (WaitForSingleObject(op.event, 1000) != WAIT_OBJECT_0) {
        op.End(pipe_);
        break;
      }
      const long got = Finish(pipe_, op);
      if (got <= 0) break;
      backlog_.append(op.buffer, static_cast<size_t>(got));
    }
    fromPipe_.count = 0;
    DisconnectNamedPipe(pipe_);
    connected_ = false;
  }

  // Relays until the printer is unplugged.
  void Serve() {
    for (;;) {
      if (!Plugged()) return;
      if (!connected_ && !connect_.pending) {
        connect_.Reset();
        if (ConnectNamedPipe(pipe_, &connect_.ov)) {
          connected_ = true;
        } else if (GetLastError() == ERROR_PIPE_CONNECTED) {
          connected_ = true;
        } else if (GetLastError() == ERROR_IO_PENDING) {
          connect_.pending = true;
        } else {
          DisconnectNamedPipe(pipe_);
        }
      }
      // The printer's bytes: read while nothing waits to go to the client.
      if (!fromCom_.pending && toPipe_.count == 0 && !toPipe_.pending)
        if (!Start(comPort_, fromCom_, false)) return;
      const bool windowFull = sent_ - Taken() >= kWindow || !counted_;
      // What was read out of the pipe when the host let go goes to the printer first.
      if (!backlog_.empty() && !toCom_.pending && !windowFull) {
        const size_t n = backlog_.size() < kHostPiece ? backlog_.size() : kHostPiece;
        std::memcpy(toCom_.buffer, backlog_.data(), n);
        backlog_.erase(0, n);
        toCom_.count = static_cast<DWORD>(n);
        if (!Start(comPort_, toCom_, true)) return;
      }
      if (connected_ && backlog_.empty() && !fromPipe_.pending && !toCom_.pending && !windowFull) {
        fromPipe_.count = kHostPiece;
        if (!Start(pipe_, fromPipe_, false)) DropClient();
      }

      HANDLE waits[5];
      Op* ops[5];
      int n = 0;
      for (Op* op : {&fromCom_, &toPipe_, &fromPipe_, &toCom_, &connect_})
        if (op->pending) {
          waits[n] = op->event;
          ops[n++] = op;
        }
      const DWORD w = WaitForMultipleObjects(static_cast<DWORD>(n), waits, FALSE,
                                             windowFull ? kTakenCheckMs : 50);
      if (w == WAIT_TIMEOUT || w >= WAIT_OBJECT_0 + static_cast<DWORD>(n)) continue;
      Op* done = ops[w - WAIT_OBJECT_0];
      if (done == &connect_) {
        DWORD unused = 0;
        connect_.pending = false;
        if (GetOverlappedResult(pipe_, &connect_.ov, &unused, FALSE) ||
            GetLastError() == ERROR_PIPE_CONNECTED)
          connected_ = true;
        else DisconnectNamedPipe(pipe_);
      } else if (done == &fromCom_) {
        const long got = Finish(comPort_, fromCom_);
        if (got < 0) return;  // the pseudo-terminal went away
        if (got > 0 && connected_) {
          std::memcpy(toPipe_.buffer, fromCom_.buffer, static_cast<size_t>(got));
          toPipe_.count = static_cast<DWORD>(got);
          if (!Start(pipe_, toPipe_, true)) DropClient();
        }
      } else if (done == &toPipe_) {
        const long put = Finish(pipe_, toPipe_);
        if (put < 0) {
          DropClient();
        } else if (static_cast<DWORD>(put) < toPipe_.count) {
          std::memmove(toPipe_.buffer, toPipe_.buffer + put, toPipe_.count - put);
          toPipe_.count -= static_cast<DWORD>(put);
          if (!Start(pipe_, toPipe_, true)) DropClient();
        } else {
          toPipe_.count = 0;
        }
      } else if (done == &fromPipe_) {
        const long got = Finish(pipe_, fromPipe_);
        if (got < 0) {
          DropClient();  // the client closed its handle
        } else if (got > 0) {
          std::memcpy(toCom_.buffer, fromPipe_.buffer, static_cast<size_t>(got));
          toCom_.count = static_cast<DWORD>(got);
          if (!Start(comPort_, toCom_, true)) return;
        }
      } else if (done == &toCom_) {
        const long put = Finish(comPort_, toCom_);
        if (put < 0) return;
        sent_ += static_cast<uint64_t>(put);
        Trace("usb_bridge: %ld bytes to the printer, %llu in all\n", put,
              static_cast<unsigned long long>(sent_));
        if (static_cast<DWORD>(put) < toCom_.count) {
          std::memmove(toCom_.buffer, toCom_.buffer + put, toCom_.count - put);
          toCom_.count -= static_cast<DWORD>(put);
          if (!Start(comPort_, toCom_, true)) return;
        } else {
          toCom_.count = 0;
        }
      }
    }
  }

  std::string com_, ptyLink_;
  std::vector<std::string> paths_;
  HANDLE comPort_ = INVALID_HANDLE_VALUE;
  HANDLE pipe_ = INVALID_HANDLE_VALUE;
  std::vector<HANDLE> links_;
  bool connected_ = false;
  bool announced_ = false;

 public:
  escpos::sim::SimControl control_;

 private:
  std::string backlog_;  // taken from a host that has let go, not yet written to the terminal
  uint64_t sent_ = 0;    // bytes written to the terminal
  uint64_t taken_ = 0;   // of those (and all before), read by the simulator
  bool counted_ = false;  // taken_ was told since the plugging: sent_ counts from it
  Op fromCom_, toPipe_, fromPipe_, toCom_, connect_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: usb_bridge COMn PTY-LINK (a Windows path)\n");
    return 2;
  }
  Bridge bridge(argv[1], argv[2], Split(std::getenv("USB_RIG_LINKS")));
  // ESCPOS_SIM_CONTROL names the simulator's control channel.
  if (!bridge.control_.Connect()) std::fprintf(stderr, "usb_bridge: no control channel\n");
  return bridge.Run();
}
