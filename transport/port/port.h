#pragma once
// CPort<Line>: the port object of every deliverable. Both service objects hold one (the
// build's `Port`, chosen in builds/<name>/build_traits.h) and reach the printer only through
// the calls and members below: this is the whole contract between them and a transport.
//
// A printer and a drawer of one process that name the same connection share it: each has its
// own port object, and the connection (the line, its locks and its reply routing) is common.
// Only the printer side runs the status thread; while it runs it is the one reader of the
// connection and hands other callers the replies to their own status requests.
//
// What a transport adds is its line class (line_contract.h); everything here is shared.
// Threading: every call may come from any thread of the service objects (callers, worker
// threads); every flag read by another thread than the one that writes it is a std::atomic.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "transport/port/claim_replies.h"
#include "transport/port/line_contract.h"
#include "transport/port/port_address.h"
#include "transport/port/port_links.h"
#include "transport/port/stop_pause.h"
#include "transport/protocol/status_read.h"

namespace ports {
template <class Line>
struct Connection;
}

// What the drawer reads of the printer-side port object that shares its connection, taken in
// one go while the printer cannot leave the connection.
struct SharingPrinterView {
  CPOSPrinter* printer = nullptr;
  bool statusKnown = false;   // its status thread runs and has made a pass
  int rawDrawerState = 0;     // 1 = connector pin 3 low, as the printer reports it
  int error = 0;              // the printer side's error latch
  bool writeRunning = false;  // a Write of the printer side is waiting for or using the line
  unsigned long lastWriteEndTick = 0;  // when its last Write ended (0 before the first)
  bool thermal = false;                // its DeviceName names a thermal printer
  bool outputBusy = false;             // the printer object has output queued or being written
  unsigned long lastOutputTick = 0;    // when the printer object last began a write (0 before)
};

template <class Line>
class CPort {
 public:
  // What the machinery reads of its line: line_contract.h.
  using Traits = typename Line::Traits;

  CPort();
  // A port object that goes while still open leaves the connection first.
  virtual ~CPort();

  // Joins the connection that the other side of this process holds for the same address, or
  // opens it. 1 joined or opened; 0 refused (this side is held already, in this or another
  // process, or another process holds the connection) or failed. Callers retry every 100 ms.
  int InitPort(const PortAddress& address);
  // Claim-time checks within `timeoutMs`: the status probe until it passes, the identity
  // handshake for thermal printers, and on the printer side the start of the status thread.
  // 0, or the probe's last code (201 cover open, 203 paper end, the line's no-answer code), or
  // 106 for a failed identity check, or 111 when the thread could not start.
  int Claim(unsigned long timeoutMs);
  // One claim-time status probe: 0, 201, 203 or the line's no-answer code.
  int Check();
  // The identity handshake: 0 the printer is ours, 106 not.
  int KALDO_ID_Chick();
  // Leaves the connection: stops and awaits the status thread on the printer side, forgets this
  // side in the other side's object, closes the connection when the last user leaves. Must not
  // be called from the status thread.
  void ClosePort();
  // Drawer side, at its claim: 0 closed, 1 open, 106 no answer within 1000 ms.
  // `atClaim`: the drawer's claim asks, and the line hears of the query and its answer.
  int DrawerStatus(bool atClaim = false);
  // Drawer side, for a build whose drawer asks the sensor itself also beside a printer of this
  // process (once the printer's status thread reads the connection, it hands the reply on).
  // ReadDrawerPin: 1 the reply says connector pin 3 low (0x12), 0 another reply, 106 no reply
  // within 500 ms. AskDrawerStatus: GetStatus's drawer-side query, 0 with m_DrawerState read
  // through OpenLevel, or 106. Both set the error latch without a reply, as GetStatus does.
  int ReadDrawerPin();
  int AskDrawerStatus();
  // Drawer side, no printer of this process: drops what waits in the input, asks the sensor once
  // and reads once, as long as one read of the line lasts. 0 closed or 1 open (m_DrawerState,
  // through OpenLevel), 106 no reply; the error latch is left alone.
  int AskDrawerSensorOnce();
  // Printer side: 0, 201 cover open, 203 paper end, 2004 power off (or the line's own code
  // for it), and where the line reports it its offline code, from the status thread's flags. Drawer
  // side: 0 once the sensor was read into m_DrawerState, 106 without an answer within 500 ms. A
  // fault or no answer sets the error latch; the next clean answer while it is set sleeps 500 ms
  // and clears it.
  int GetStatus();
  // What the printer sent, at most `maximum` bytes (0: nothing waiting or not open). While the
  // status thread reads the connection, a caller gets the replies to its own status requests.
  int Read(void* buffer, unsigned long maximum);
  // 1 when every byte was written, 0 otherwise. One Write holds the line for all its bytes.
  int Write(const void* data, long length);
  // Write, telling in *accepted how many of the bytes the line took on their way to the printer,
  // also when it failed: the line keeps them and they still go out (a line that gives up what
  // it held on a failure counts none of them).
  int WriteCounted(const void* data, long length, long* accepted);
  // Printer side: reads and decodes what has arrived now, as a status pass does, without waiting
  // for the status thread's next pass (confirmations, status blocks, replies to their owners).
  void TakeIncoming();
  // Printer side: the confirmation replies read since the last call, oldest first, at most
  // `maximum` of them (the oldest go first when more wait); their count.
  int TakeConfirmations(long* out, int maximum);
  // Bytes written that the line has not sent yet (0 where it cannot tell).
  unsigned long OutputQueued();
  // Calls `visit` with the printer side of this connection while it cannot leave (its
  // ClosePort waits). False, without a call, when no printer of this process shares it.
  using PrinterVisit = void (*)(const SharingPrinterView& view, void* context);
  bool VisitSharingPrinter(PrinterVisit visit, void* context);
  // Printer side: waits until the status thread has made a whole pass that began after this
  // call, so that the flags say what the printer says now, not what an earlier block said; at
  // most `limitMs`. Returns at once where no status thread runs. True when that pass was made.
  bool AwaitStatusPass(unsigned long limitMs);
  // The line shows that the printer went away since its claim (a serial printer drops CTS);
  // false where the line has no such sign.
  bool LineLostSinceClaim();
  // Printer side: an auto-reset event set after a status pass when what GetStatus answers may
  // have changed since the last pass, and after every pass while it answers a fault or the
  // error latch is set; null before the first claim. A poll can sleep on it between changes.
  HANDLE StatusChangedEvent() const { return m_hStatusChanged; }
  bool StatusThreadRuns() const { return m_bStatusThreadRunning != 0; }

  // Written by the owner's OpenService; the side and the printer type follow from it.
  std::string m_strDeviceName;
  // Drawer sensor: raw on the printer side (1 = pin 3 low), through OpenLevel on the drawer side.
  std::atomic<int> m_DrawerState;
  std::atomic<int> m_bError;      // error latch, see GetStatus
  std::atomic<int> m_bCoverOpen;  // printer side, kept by the status thread
  std::atomic<int> m_bPaperEnd;
  std::atomic<int> m_bOffline;   // automatic status back must be switched on again
  std::atomic<int> m_bPowerOff;  // the printer is off or gone
  std::atomic<int> m_bFastPoll;  // the transaction flush wants the status thread's fast period
  // The two service objects of this connection, set by the claims and by InitPort.
  std::atomic<CPOSPrinter*> m_pPrinter;
  std::atomic<CCashDrawer*> m_pDrawer;
  int m_nDrawerClose;                   // the drawer's DrawerClose: 0 = never ask the sensor
  std::atomic<int> m_bDrawerQueryBusy;  // the drawer is asking its sensor itself
  std::atomic<int> m_bHoldStatusRead;   // the status thread leaves the input alone meanwhile
  // The number of the last confirmation reply read (escpos::ConfirmationRequest), -1 none yet.
  std::atomic<LONG> m_nLastConfirmation = -1;
  // The printer's output routine is writing a whole output (several Writes): the status
  // thread's supervision sends nothing of its own meanwhile.
  std::atomic<int> m_bWriting;
  // The connection is being given up (the printer's release began, or ClosePort): a write
  // that waits for the printer to come back stops waiting. Cleared when the port opens.
  std::atomic<int> m_bClosing = 0;
  // Writes of this object that made the connection again after it failed under them (lines
  // with kReconnectsAfterWrite): the printer lost what it had, and its downloads.
  std::atomic<LONG> m_nWriteReconnections = 0;

 private:
  using Conn = ports::Connection<Line>;

  // The status thread's view of the port, handed to the line's supervision step.
  class Supervision {
   public:
    Supervision(CPort& port, unsigned* passes) : port_(port), passes_(passes) {}
    bool Stopping() const { return port_.m_bStop != 0; }
    // The transaction flush waits for the printer's reply: the pass runs at its fast period.
    bool FastPoll() const { return port_.m_bFastPoll != 0; }
    // Sends DLE EOT 2 and listens as long as a reply may take, and at least `minimumMs`: the
    // bytes that arrived, or -1 when output is going out and the request waits for a later pass.
    int AskOfflineStatus(unsigned long minimumMs = 200);
    void PowerOn();
    // The printer is off or gone, and with it what was downloaded to it.
    void PowerOff();
    // Switches automatic status back on again at the next pass.
    void StatusBackAgain() { port_.m_bOffline = 1; }
    // The same, with the printer marked offline only when that pass sends the request: the
    // flag stays as the last block left it until then (a line that asks at every pass).
    void StatusBackNextPass() { port_.m_bStatusBackDue = 1; }
    // Switches automatic status back on again now, without marking the printer offline; false
    // when output is going out and it waits for a later pass.
    bool StatusBackNow();
    // What this pass read before the supervision step: bytes, and how long the read took.
    int PassBytes() const { return port_.m_nPassReadBytes; }
    unsigned long PassReadMs() const { return port_.m_dwPassReadMs; }
    // A Write of the printer side is running or waiting for the line, or its printer is in the
    // middle of an output.
    bool OutputGoing() const { return port_.m_nWritesRunning != 0 || port_.m_bWriting != 0; }
    bool CoverOrPaperFault() const { return port_.m_bCoverOpen || port_.m_bPaperEnd; }
    // Writes one NUL byte, which a printer takes and ignores: 1 taken, 0 not, -1 output is
    // going out and it waits for a later pass.
    int WriteNul();
    // The printer answered a probe (AskOfflineStatus): cover and paper as its reply says.
    void ProbeAnswered();
    // It did not: cover open, paper end and offline, and its downloads are lost.
    void ProbeUnanswered();
    // The printer lost what was downloaded to it (a new connection to it).
    void DownloadsLost();
    // The line is making its connection anew (call it before the new connection takes output,
    // or inside WithConnectionHeld): the first write on it starts clean, dropping what the
    // printer kept of the old one, which is then output the printer lost.
    void NewConnection();
    // Its pictures are to be downloaded again, but it kept its output (it stayed on).
    void ImagesLost();
    // Runs `change` while no other thread writes to or reads the connection: a line that
    // replaces its connection (a reconnection) does it there.
    template <class F>
    void WithConnectionHeld(F change);

   private:
    void Note(const char* text);
    CPort& port_;
    unsigned* passes_;
  };
  static_assert(ports::CheckLine<Line, Supervision>(), "Line follows line_contract.h");

  Conn& Slot() const;
  // The printer lost its output, or may have kept part of it: the next write starts clean.
  void PrinterMayHoldFragment();
  bool IsDrawerSide() const;
  bool IsThermal() const;
  int CheckThermal();
  int CheckThermalOneAtATime();
  int CheckOther();
  // Where the line probes every printer at its claim (kClaimProbeEveryPrinter).
  int CheckEveryPrinter();
  // `besidePrinter`: the query also runs while a printer of this process shares the connection;
  // `lastReply` receives the reply byte it went by.
  int QueryDrawerSensor(DWORD limitMs, int* state, bool besidePrinter = false,
                        uint8_t* lastReply = nullptr);
  // A printer shares the connection and its claim is still reading it: a query waits.
  bool PrinterClaimReading();
  // Reads and drops what the connection has received so far, without waiting.
  void DropPendingInput();
  // A drawer beside a claimed thermal printer: the probe's answer from the printer's flags, or
  // -1 when no such printer runs.
  int CheckFromPrinterFlags();
  // A printer of the process shares the connection and is still in its claim: no status thread
  // reads the connection yet. `thermalOnly`: and it is a thermal printer.
  bool PrinterStillClaiming(bool thermalOnly = false);
  int DrawerStatusFromReply(uint8_t reply) const;
  int DrawerStatusFromRead(const uint8_t* bytes, int count) const;
  int FinishStatus(int code);
  // The printer side's status from the flags alone (GetStatus without the error latch).
  int FlagStatus() const;
  // After a pass: sets m_hStatusChanged as StatusChangedEvent() says.
  void TellStatusChange();
  // A write failed and the line can connect again: see port_io.h.
  bool WriteOnNewConnection(Conn& c, const uint8_t* bytes, long length, bool writerGoesOn);
  // Decodes what was read into this printer-side object's flags and hands DLE EOT replies to
  // the requests they answer; true when one answered the status thread's own request. The
  // connection's ioLock is held.
  bool DecodeIncoming(const uint8_t* bytes, int count);
  // A read's blocks turn on a fault (cover open, paper end, or offline where the line reports
  // it): the flags stay as they were and the status thread asks the printer first
  // (CheckHeldFault, woken at once), so that one block it never sent raises nothing, whichever
  // thread read it. The connection's ioLock is held.
  void HoldNewFault(int blocks, const escpos::PrinterFlags& before, escpos::PrinterFlags& f);
  void CheckHeldFault(Supervision& supervision);
  void ApplyHeldFault();
  static DWORD WINAPI StatusThread(LPVOID param);
  void StatusPass(unsigned* passes);
  void ReleaseSideMark();
  bool StatusKnown() const { return m_bStatusThreadRunning && m_bThreadStarted; }

  // The claim probe's requests still waiting for their replies, over every attempt of one claim.
  ports::ClaimReplies m_ClaimReplies;
  std::atomic<int> m_bOpen;
  int m_nSlot;        // slot of the connection table, -1 when not open
  int m_bSideMarked;  // this object holds its side's in-use mark
  unsigned long m_nClaimTimeout;
  HANDLE m_pStatusThread;
  std::atomic<int> m_bStop;
  ports::StopPause m_StopPause;  // stopped with m_bStop: the status thread's pauses end at once
  std::atomic<int> m_bThreadStarted;
  std::atomic<int> m_bStatusThreadRunning;
  std::atomic<LONG> m_nPassesDone;  // whole passes of the status thread since its start
  DWORD m_dwStatusThreadId;
  int m_nPendingDrawer;  // drawer state the next pass applies, -1 none
  uint8_t m_Carry[8];    // start of a block or reply cut off at the end of the last read
  int m_nCarry;
  std::atomic<LONG> m_nWritesRunning;
  std::atomic<DWORD> m_dwLastWriteEnd;
  // The status thread's own reply was decoded by another reader while it waited for it.
  std::atomic<LONG> m_bOwnReplySeen = 0;
  // A read asked for automatic status back at once: the status thread sends it after its read.
  std::atomic<LONG> m_bStatusBackNow = 0;
  std::atomic<LONG> m_bStatusBackDue = 0;  // StatusBackNextPass: the next pass marks and asks
  std::atomic<int> m_nOwnReply;  // the last DLE EOT reply to the status thread's own request
  int m_nPassReadBytes;          // the status pass's read: bytes, and its length in ms
  unsigned long m_dwPassReadMs;
  HANDLE m_hStatusChanged = nullptr;
  int m_nLastPassState = -1;  // FlagStatus and the power flag after the last pass
  // Confirmation replies read and not taken yet, oldest first; under the connection's ioLock.
  // Far more than the requests the writer leaves unanswered at once: none is lost.
  static constexpr int kKeptConfirmations = 256;
  // A held fault (HoldNewFault): the flags its block set, and the passes that tried to ask.
  // The printer answers DLE EOT 2 on receipt; on a line that cannot say what it still holds
  // (USB), the output in front of the request may take a while to go out.
  static constexpr int kFaultCheckPasses = 3;
  static constexpr unsigned long kFaultCheckReplyMs = 500;
  escpos::PrinterFlags m_HeldFault;  // under the connection's ioLock
  std::atomic<int> m_bFaultHeld{0};
  std::atomic<int> m_nFaultChecks{0};  // passes that could not get the printer's word
  std::atomic<long> m_nHeldBlocks{0};  // fault blocks held so far, to tell a later one
  long m_Confirmations[kKeptConfirmations] = {};
  int m_nConfirmations = 0;
};
