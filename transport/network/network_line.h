#pragma once
// The Ethernet line under the shared port machinery: one TCP connection per process to the
// printer at IP:Port, sends that keep going while the printer keeps reading, ICMP echo
// supervision on a thread of its own, and reconnection from the status thread.
#include <windows.h>

#include <cstdint>
#include <string>

#include "transport/network/echo_check.h"
#include "transport/port/port_address.h"
#include "transport/protocol/network_status_read.h"

class NetworkLine {
 public:
  static constexpr bool kSharedAcrossProcesses = false;
  static constexpr int kNoAnswerCode = 106;
  static constexpr unsigned long kStatusPassMs = 500;
  static constexpr unsigned long kFastStatusPassMs = 50;
  // The longest IP text the settings may hold.
  static constexpr size_t kMaxIpChars = 63;
  // A failed write gets one new connection at once (ReconnectAfterWrite).
  static constexpr bool kReconnectsAfterWrite = true;

  NetworkLine() = default;
  ~NetworkLine();
  NetworkLine(const NetworkLine&) = delete;
  NetworkLine& operator=(const NetworkLine&) = delete;

  // "10.0.0.5:9100"; false for an IP text that is too long or no IPv4 address, or no port.
  // The Ethernet printer's reading of automatic status back (network_status_read.h).
  static escpos::StatusReadResult DecodeStatus(const uint8_t* bytes, size_t count, bool thermal,
                                               escpos::PrinterFlags& flags) {
    return escpos::DecodeNetworkStatusRead(bytes, count, thermal, flags);
  }
  static bool KeyOf(const PortAddress& address, std::string* key);
  bool Open(const PortAddress& address);
  void Close();
  int ReadWaiting(uint8_t* buffer, unsigned long maximum);
  bool Write(const uint8_t* data, long length);
  unsigned long OutputQueued() { return 0; }
  unsigned long ReplyDeadlineMs(unsigned long, unsigned long, unsigned long) const { return 500; }
  bool ReadyForData(const std::string&, bool*) { return sock_ != kNoSocket && !lost_; }
  void NoteClaimSignals() {}
  bool SignalLostSinceClaim() { return false; }

  // Runs on the status thread: starts echo supervision, and when the connection is gone (two
  // failed echoes, a failed send, the printer closed it) takes the printer as off and connects
  // again every 3000 ms. A new connection replaces the old one while nobody sends or reads.
  template <class Status>
  void Supervise(Status& status) {
    if (echoGone_ && !lost_) {
      OutputDebugStringA("----- Printer OFF");
      lost_ = 1;
    }
    if (!lost_) {
      // A writer made the connection again (ReconnectAfterWrite): the printer is back, its
      // status back is switched on again, and echo supervision runs again if it had ended.
      if (offReported_) {
        offReported_ = false;
        status.PowerOn();
        status.StatusBackAgain();
      }
      if (echoThread_ == nullptr || InterlockedExchange(&echoRestart_, 0) != 0) StartEcho();
      return;
    }
    if (!offReported_) {
      bool dropped = false;
      status.WithConnectionHeld([this, &dropped] {
        // Not when a writer made the connection again while this waited for it.
        if (lost_) {
          DropSocket();
          dropped = true;
        }
      });
      if (!dropped) return;
      status.PowerOff();
      offReported_ = true;
    }
    const DWORD now = GetTickCount();
    if (lastAttempt_ != 0 && now - lastAttempt_ < net::kReconnectPeriodMs) return;
    if (status.Stopping()) return;
    if (InterlockedCompareExchange(&connecting_, 1, 0) != 0) return;   // a writer connects
    lastAttempt_ = now ? now : 1;
    const Socket fresh = lost_ ? Connect() : kNoSocket;
    if (fresh == kNoSocket) {
      InterlockedExchange(&connecting_, 0);
      if (lost_) OutputDebugStringA("----- Printer connection failed");
      return;
    }
    bool taken = false;
    // A release that began meanwhile keeps no new connection.
    if (!status.Stopping())
      status.WithConnectionHeld([this, fresh, &taken, &status] {
        if (lost_) {
          ReplaceSocket(fresh);
          // The printer may have kept its power and part of the old connection's output.
          status.NewConnection();
          taken = true;
        }
      });
    InterlockedExchange(&connecting_, 0);
    if (!taken) {
      CloseSocket(fresh);
      return;
    }
    offReported_ = false;
    OutputDebugStringA("----- Printer ON");
    status.PowerOn();
    status.StatusBackAgain();
  }

  // Called by the port with its write lock held after a Write failed: one attempt to connect
  // again (at most about 1 s). `withReadsHeld(f)` runs f while nobody reads the connection;
  // the new connection replaces the old one there. True when the connection is back, also when
  // the status thread made it again meanwhile; false leaves it to the status thread.
  template <class Held>
  bool ReconnectAfterWrite(Held withReadsHeld) {
    if (!started_) return false;
    // The status thread is connecting: its attempt is this one's.
    const DWORD start = GetTickCount();
    while (InterlockedCompareExchange(&connecting_, 1, 0) != 0) {
      if (GetTickCount() - start > kReconnectWaitMs) return !lost_;
      Sleep(10);
    }
    if (!lost_) {
      InterlockedExchange(&connecting_, 0);
      return true;
    }
    // The broken connection goes first: a printer serves one connection at a time.
    withReadsHeld([this] { DropSocket(); });
    const Socket fresh = Connect();
    bool taken = false;
    if (fresh != kNoSocket)
      withReadsHeld([this, fresh, &taken] {
        if (lost_) {
          ReplaceSocket(fresh);
          taken = true;
        }
      });
    InterlockedExchange(&connecting_, 0);
    if (fresh != kNoSocket && !taken) CloseSocket(fresh);
    OutputDebugStringA(fresh != kNoSocket ? "InitPort:Success" : "InitPort:failed");
    return fresh != kNoSocket;
  }

 private:
  // A Winsock SOCKET, held without the Winsock header so that this header mixes with any
  // order of Windows includes.
  using Socket = uintptr_t;
  static constexpr Socket kNoSocket = ~static_cast<Socket>(0);
  Socket Connect() const;
  static void CloseSocket(Socket s);
  void DropSocket();
  void ReplaceSocket(Socket fresh);
  void StartEcho();
  void StopEcho();
  static DWORD WINAPI EchoThread(LPVOID param);
  void EchoLoop();

  Socket sock_ = kNoSocket;
  bool started_ = false;         // WSAStartup succeeded for this connection
  std::string ip_;
  unsigned long ipAddress_ = 0;  // network order
  unsigned short tcpPort_ = 0;
  volatile LONG lost_ = 0;       // the connection is gone and must be made again
  bool offReported_ = false;
  DWORD lastAttempt_ = 0;
  HANDLE echoThread_ = nullptr;
  HANDLE echoStop_ = nullptr;
  volatile LONG echoGone_ = 0;   // two echoes in a row failed
  volatile LONG connecting_ = 0;  // the status thread or a writer is making a new connection
  volatile LONG echoRestart_ = 0; // a new connection: echo supervision starts again
  // How long a writer waits for the status thread's connection attempt (1 s at most) to end.
  static constexpr DWORD kReconnectWaitMs = 2000;
};
