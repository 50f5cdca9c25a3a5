#pragma once
// The Ethernet line under the shared port machinery: one TCP connection per process to the
// printer at IP:Port, sends that keep going while the printer keeps reading, ICMP echo
// supervision on a thread of its own, and reconnection from the status thread.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "transport/network/echo_check.h"
#include "transport/port/line_contract.h"
#include "transport/port/os_kind.h"
#include "transport/port/port_address.h"
#include "transport/protocol/network_status_read.h"

struct icmp_echo_reply;

class NetworkLine {
 public:
  struct Traits : ports::LineTraits {
    static constexpr bool kSharedAcrossProcesses = false;
    static constexpr int kNoAnswerCode = 106;
    // The Ethernet printer's reading of automatic status back (network_status_read.h).
    static constexpr ports::StatusDecoder kDecodeStatus = escpos::DecodeNetworkStatusRead;
    // A failed write gets one new connection at once (ReconnectAfterWrite).
    static constexpr bool kReconnectsAfterWrite = true;
    // The claim's probe of a thermal printer: DLE EOT 2, then DLE EOT 4, one at a time, each
    // read 10 ms after it, within 1500 ms. A drawer claimed beside a thermal printer whose
    // status thread runs asks nothing and answers from the printer's flags (201, 203, 106).
    static constexpr unsigned long kClaimProbeMs = 1500;
    static constexpr bool kClaimProbeOneAtATime = true;
    static constexpr bool kDrawerCheckFromPrinter = true;
    // The identity answer is read 10 ms after the question, then every 100 ms, 11 reads at
    // most.
    static constexpr unsigned long kIdentityFirstWaitMs = 10;
    static constexpr unsigned long kIdentityReadGapMs = 100;
    static constexpr int kIdentityReads = 11;
    // A "DotPrint30" printer gets a pause after each send: it takes data slowly.
    static constexpr unsigned long kDotPrint30WritePauseMs = 50;
    // Debug texts of the connection's life (PortEvent) and of each status read
    // (RefineStatusRead: what arrived, and what it changed).
    static constexpr bool kHearsPortEvents = true;
    static constexpr bool kRefinesStatusRead = true;
    // The claim asks no sensor: a drawer alone sends one NUL byte (its claim asks the sensor
    // afterwards), and a printer that is not thermal is asked nothing.
    static constexpr bool kClaimCheckAsksSensor = false;
    // Nothing to send is sent whole.
    static constexpr int kEmptyWriteAnswer = 1;
    // GetStatus: a printer whose automatic status back is not on yet (or off) is reported as
    // off, as one whose connection is lost.
    static constexpr int kOfflineStatus = 2004;
    // Echo supervision runs on a thread of its own and ends with the status thread.
    static constexpr bool kSupervisesBesideStatusThread = true;
    // A drawer claimed beside a thermal printer still in its own claim probes it itself.
    static constexpr bool kDrawerProbesBesideClaimingPrinter = true;
  };
  // The longest IP text the settings may hold.
  static constexpr size_t kMaxIpChars = 63;

  NetworkLine() = default;
  ~NetworkLine();
  NetworkLine(const NetworkLine&) = delete;
  NetworkLine& operator=(const NetworkLine&) = delete;

  // One connection per process: whoever claims second joins it, whatever its own IP and Port
  // say (they count only for the side that opens the connection). So every address has the
  // one key.
  static bool KeyOf(const PortAddress& address, std::string* key);
  bool Open(const PortAddress& address);
  void Close();
  int ReadWaiting(uint8_t* buffer, unsigned long maximum);
  bool Write(const uint8_t* data, long length);
  unsigned long OutputQueued() { return 0; }
  unsigned long ReplyDeadlineMs(unsigned long, unsigned long, unsigned long) const { return 500; }
  // A lost connection takes writes too: the write fails and the port makes the connection
  // again under it (ReconnectAfterWrite), whoever writes, also a drawer alone on it.
  bool ReadyForData(const std::string&, bool*) { return started_; }
  void NoteClaimSignals() {}
  bool SignalLostSinceClaim() { return false; }
  void PortEvent(ports::PortEvent e, long value, const char* text);
  void RefineStatusRead(const uint8_t* bytes, int count, const escpos::PrinterFlags& before,
                        escpos::PrinterFlags& after, escpos::StatusReadResult& result);

  // Runs on the status thread: starts echo supervision at the claim's first pass, and when the
  // connection is gone (two failed echoes, a failed send, the printer closed it) takes the
  // printer as off and connects again every 3000 ms. A new connection replaces the old one while
  // nobody sends or reads. Echo supervision ends with the status thread (EndSupervision), and a
  // failed send of a writer that does not wait for the printer ends it for the claim; only this
  // thread's own new connection starts it again.
  template <class Status>
  void Supervise(Status& status) {
    fastEcho_ = status.FastPoll() ? 1 : 0;
    // Windows NT before 5 sends one NUL byte at every pass.
    if (osKind_ == ports::kOldNt && !lost_) status.WriteNul();
    if (echoGone_ && !lost_) {
      OutputDebugStringA("----- Printer OFF");
      lost_ = 1;
    }
    if (!lost_) {
      // Output going out kept the status thread from switching status back on: now, or later.
      if (statusBackOwed_) statusBackOwed_ = !status.StatusBackNow();
      // A writer made the connection again (ReconnectAfterWrite): the printer is back (the port
      // switches its status back on again); echo supervision stays as the failed send left it.
      if (offReported_) {
        offReported_ = false;
        status.PowerOn();
      }
      if (echoThread_ == nullptr) StartEcho();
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
    if (!TakeConnecting()) return;  // a writer connects
    lastAttempt_ = now ? now : 1;
    OutputDebugStringA(ip_.c_str());
    const Socket fresh = lost_ ? Connect() : kNoSocket;
    if (fresh == kNoSocket) {
      connecting_ = 0;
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
    connecting_ = 0;
    if (!taken) {
      CloseSocket(fresh);
      return;
    }
    offReported_ = false;
    OutputDebugStringA("----- Printer ON");
    status.PowerOn();
    StartEcho();
    StatusBackOnNewConnection(status);
  }

  // The status thread ends: echo supervision ends with it, also when a drawer keeps the
  // connection.
  void EndSupervision() { StopEcho(); }

  // Called by the port with its write lock held after a Write failed, also one refused at once
  // on a connection already lost: one attempt to connect again (at most about 1 s), at most one
  // attempt per reconnection period (the status thread's included), so that a printer that is
  // away does not cost every write a second. `withReadsHeld(f)` runs f while nobody reads the
  // connection; the new connection replaces the old one there. True when the connection is
  // back, also when the status thread made it again meanwhile; false when it is not.
  template <class Held>
  bool ReconnectAfterWrite(Held withReadsHeld, bool writerWaits) {
    // A failed send ends echo supervision for the claim, unless its writer waits for the
    // printer to come back: that outage is the echoes' to see.
    if (!writerWaits) echoOff_ = 1;
    if (!started_) return false;
    // The status thread is connecting: its attempt is this one's.
    const DWORD start = GetTickCount();
    while (!TakeConnecting()) {
      if (GetTickCount() - start > kReconnectWaitMs) return !lost_;
      Sleep(10);
    }
    if (!lost_) {
      connecting_ = 0;
      return true;
    }
    const DWORD now = GetTickCount();
    if (lastAttempt_ != 0 && now - lastAttempt_ < net::kReconnectPeriodMs) {
      connecting_ = 0;
      return false;
    }
    lastAttempt_ = now ? now : 1;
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
    connecting_ = 0;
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
  // A new connection is online at once: automatic status back is switched on now, without
  // taking the printer as offline until its first block.
  template <class Status>
  void StatusBackOnNewConnection(Status& status) {
    OutputDebugStringA("----- Set ASB ON");
    statusBackOnTold_ = true;
    statusBackOwed_ = !status.StatusBackNow();
  }
  // The printer closed its end (an orderly close): what is sent now would be lost.
  bool PeerClosed() const;
  static void CloseSocket(Socket s);
  void DropSocket();
  void ReplaceSocket(Socket fresh);
  void StartEcho();
  void StopEcho();
  static DWORD WINAPI EchoThread(LPVOID param);
  // The debug texts of an echo that got replies.
  void EchoReplyTexts(unsigned long replies, const icmp_echo_reply& r) const;
  void EchoLoop();

  // Marks a connection attempt as this thread's: false while another one runs.
  bool TakeConnecting() {
    LONG idle = 0;
    return connecting_.compare_exchange_strong(idle, 1);
  }

  Socket sock_ = kNoSocket;
  bool started_ = false;  // WSAStartup succeeded for this connection
  std::string ip_;
  unsigned long ipAddress_ = 0;  // network order
  unsigned short tcpPort_ = 0;
  std::atomic<LONG> lost_{0};  // the connection is gone and must be made again
  bool offReported_ = false;
  // "----- Set ASB ON" is told at the status thread's first switch and after its own new
  // connection, not each time a fault block asks for status back again.
  bool statusBackOnTold_ = false;
  // A new connection's switch of status back on waits for output to go out (status thread).
  bool statusBackOwed_ = false;
  DWORD lastAttempt_ = 0;
  HANDLE echoThread_ = nullptr;
  HANDLE echoStop_ = nullptr;
  std::atomic<LONG> echoGone_{0};    // two echoes in a row failed
  std::atomic<LONG> connecting_{0};  // the status thread or a writer is making a new connection
  std::atomic<LONG> echoOff_{0};     // a send failed: echo supervision ends for the claim
  std::atomic<LONG> fastEcho_{0};    // the transaction flush polls fast: echoes every 3 s
  int osKind_ = ports::kNt5OrLater;
  // How long a writer waits for the status thread's connection attempt (1 s at most) to end.
  static constexpr DWORD kReconnectWaitMs = 2000;
};
