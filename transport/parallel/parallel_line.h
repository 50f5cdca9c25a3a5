#pragma once
// The parallel line under the shared port machinery: the port named by `Port` ("LPT1"), opened
// without sharing, overlapped from Windows NT 5 on and synchronous on the 9x family and on NT
// before 5. Its status thread supervision watches for a silent printer (a DLE EOT 2 probe) and
// for one that stops taking data (NUL writes that fail twice in a row: power off, 2002).
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "transport/parallel/parallel_status.h"
#include "transport/port/silence_test.h"
#include "transport/port/line_contract.h"
#include "transport/port/os_kind.h"
#include "transport/port/port_address.h"
#include "transport/protocol/status_read.h"

class ParallelLine {
 public:
  struct Traits : ports::LineTraits {
    // The side marks and the open count are common to every process that loads the library;
    // the handle belongs to the process that opened it.
    static constexpr bool kSharedAcrossProcesses = true;
    static constexpr int kNoAnswerCode = 106;
    // GetStatus: a printer that stopped taking data, and one offline or not yet reporting.
    static constexpr int kPowerOffStatus = 2002;
    static constexpr int kOfflineStatus = 106;
    static constexpr unsigned long kIdentityFirstWaitMs = 10;
    static constexpr int kIdentityReads = 21;
    // The claim's probe of a thermal printer: DLE EOT 2, then DLE EOT 4, each read 10 ms after
    // it, within 1500 ms. A drawer claimed beside a thermal printer whose status thread runs
    // asks nothing and takes the printer's flags: cover open, paper end or not yet reporting
    // (106) refuse it until the claim time is over.
    static constexpr unsigned long kClaimProbeMs = 1500;
    static constexpr bool kClaimProbeOneAtATime = true;
    static constexpr bool kDrawerCheckFromPrinter = true;
    // A drawer claimed while the thermal printer of the process is still in its own claim asks
    // the printer itself, as that claim does.
    static constexpr bool kDrawerProbesBesideClaimingPrinter = true;
    // A drawer claimed alone sends one NUL byte and asks nothing, also of a printer still
    // switched off; on the null device it is refused, sent nothing (ReachesNoPrinterPort). An
    // impact printer's claim sends nothing.
    static constexpr bool kClaimCheckAsksSensor = false;
    static constexpr bool kTellsNoPrinterPort = true;
    // What a failed write took still goes out (LastWriteAccepted); a synchronous one may have
    // met a printer switched off and on (FailedWriteLosesImages).
    static constexpr bool kKeepsAcceptedBytes = true;
    static constexpr bool kFailedWriteMayLoseImages = true;
    // Its debug texts (PortEvent); the drawer by majority over a read's blocks and signs of
    // life for the power watch (RefineStatusRead).
    static constexpr bool kHearsPortEvents = true;
    static constexpr bool kRefinesStatusRead = true;
  };

  ParallelLine() = default;
  ParallelLine(const ParallelLine&) = delete;
  ParallelLine& operator=(const ParallelLine&) = delete;
  ~ParallelLine() { Close(); }

  // "lpt1" -> "LPT1": the name in capitals; the device is opened by the name as configured.
  static bool KeyOf(const PortAddress& address, std::string* key);
  bool Open(const PortAddress& address);
  void Close();
  int ReadWaiting(uint8_t* buffer, unsigned long maximum);
  bool Write(const uint8_t* data, long length);
  // Bytes of the last Write that the driver took; they go out even when the Write failed (a
  // printer that stopped taking data in the middle of it gets them once it takes data again).
  unsigned long LastWriteAccepted() const { return lastAccepted_; }
  // A synchronous write the printer did not take whole may have met it switched off and on
  // again: its downloaded pictures are sent again. Overlapped, the power watch decides.
  bool FailedWriteLosesImages() const { return osKind_ != ports::kNt5OrLater; }
  unsigned long OutputQueued();
  unsigned long ReplyDeadlineMs(unsigned long bytesOut, unsigned long bytesIn,
                                unsigned long queuedAhead) const;
  bool ReadyForData(const std::string&, bool*) { return handle_ != nullptr; }
  // The name reached the null device ("NUL"), which no printer is behind.
  bool ReachesNoPrinterPort() const { return nullDevice_; }
  void NoteClaimSignals() {}
  bool SignalLostSinceClaim() { return false; }
  void PortEvent(ports::PortEvent e, long value, const char* text);
  int OsKind() const { return osKind_; }

  // The drawer by majority over the read's blocks, and signs of life for the power watch.
  void RefineStatusRead(const uint8_t* bytes, int count, const escpos::PrinterFlags& before,
                        escpos::PrinterFlags& after, escpos::StatusReadResult& result);

  template <class Status>
  void Supervise(Status& status) {
    if (askStatusBack_.exchange(0)) status.StatusBackNow();
    if (onlineSeen_.exchange(0)) {
      off_ = false;
      status.PowerOn();
    }
    if (offSeen_.exchange(0)) PrinterOff(status);

    // The silence test: a printer that may have gone quiet is asked for its offline status.
    bool probe = false;
    if (silence_.UsesNulWrite()) {
      const int taken = status.WriteNul();
      probe = taken >= 0 && silence_.AfterNulWrite(taken == 1);
    } else {
      probe = silence_.AfterRead(status.PassReadMs());
    }
    if (probe && !status.Stopping()) {
      int heard = status.AskOfflineStatus();
      // A reply can come late (a busy machine, a printer finishing a line): a request that the
      // printer took but left unanswered is asked once more before the printer counts as
      // silent. A reply to the first that comes during the second wait answers it too. One it
      // did not take is not sent again: that printer takes no data.
      if (heard == 0 && lastWriteTaken_ && !status.Stopping()) heard = status.AskOfflineStatus();
      if (heard > 0) {
        // A printer that answers is online: automatic status back is switched on again at
        // once, and its next block says how it is.
        status.ProbeAnswered();
        status.StatusBackNow();
      } else if (heard == 0) {
        status.ProbeUnanswered();
      }
    }
    if (status.Stopping()) return;

    // The power watch: a quiet printer is sent a NUL byte; Write counts what it does not take.
    parallel::Flags f = flags_;
    if (heard_) f.answered = 1;
    f.coverOpen = status.CoverOrPaperFault() ? 1 : 0;
    f.paperEnd = 0;
    if (parallel::PowerWatch::WantsNulProbe(status.PassBytes(), status.OutputGoing(), f))
      status.WriteNul();
    if (offSeen_.exchange(0)) PrinterOff(status);
    if (off_ && !status.Stopping()) TryOpenAgain(status);
  }

 private:
  // While the printer takes no data, the port is opened again by its name this often.
  static constexpr DWORD kOpenAgainPeriodMs = 1000;

  template <class Status>
  void PrinterOff(Status& status) {
    off_ = true;
    status.PowerOff();
    // Automatic status back is asked for at every pass until the printer is back and its
    // first block reports it on.
    status.StatusBackAgain();
  }
  // A port whose device went away and came back (a pulled cable or adapter) keeps failing on the
  // old handle: a new open by the port's name succeeds only then (the held handle is exclusive),
  // and replaces it. The printer kept its power and may hold part of the old output, so the new
  // handle starts clean; status back is asked for again and the printer's next block says it
  // is back.
  template <class Status>
  void TryOpenAgain(Status& status) {
    const DWORD now = GetTickCount();
    if (lastOpenAgain_ != 0 && now - lastOpenAgain_ < kOpenAgainPeriodMs) return;
    lastOpenAgain_ = now != 0 ? now : 1;
    HANDLE fresh = OpenByName();
    if (fresh == nullptr) return;
    bool taken = false;
    status.WithConnectionHeld([this, fresh, &taken, &status] {
      taken = Adopt(fresh);
      if (taken) status.NewConnection();
    });
    if (taken) status.StatusBackAgain();
  }
  // The port opened by its name, or nullptr.
  HANDLE OpenByName() const;
  // Takes `h` in place of the handle held (closed); false when it cannot (h is closed too).
  bool Adopt(HANDLE h);
  void SetTimeouts(DWORD writeConstantMs);
  bool WriteOverlapped(const uint8_t* data, long length, long* accepted);
  bool WriteSynchronous(const uint8_t* data, long length, long* accepted);

  HANDLE handle_ = nullptr;
  HANDLE readDone_ = nullptr;  // reads run under the connection's ioLock, one at a time
  int osKind_ = 0;
  ports::SilenceTest silence_{ports::kNt5OrLater};
  parallel::PowerWatch power_;
  // `answered` and `powerOff`; changed only by Write, under the connection's write lock (and
  // by the claim before the status thread runs).
  parallel::Flags flags_;
  // Set by RefineStatusRead, taken by the status thread's next supervision step.
  std::atomic<LONG> askStatusBack_{0};
  std::atomic<LONG> onlineSeen_{0};
  std::atomic<LONG> heard_{0};           // the printer answered: the next Write counts it
  std::atomic<LONG> offSeen_{0};         // the power watch found the printer off
  std::atomic<LONG> lastWriteTaken_{1};  // the last Write got all its bytes out
  unsigned long lastAccepted_ = 0;       // under the connection's write lock
  std::string name_;                     // as configured
  bool nullDevice_ = false;              // the name reaches the null device (Open)
  DWORD writeTimeoutMs_ = 0;             // the claim's write time-out, for a handle opened again
  // The power watch found the printer off and no block since said it is back (status thread).
  bool off_ = false;
  DWORD lastOpenAgain_ = 0;
};
