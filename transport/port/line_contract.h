#pragma once
// What a transport supplies to the shared port machinery: one line class, one object of it per
// open connection of the process. The machinery does the sharing, the claim checks, the status
// thread, the reply routing and the locking; the line only moves bytes and reports what its
// transport alone can know.
//
// A line has two parts: its Traits, a struct derived from ports::LineTraits that changes the
// defaults where the transport differs (every constant the machinery reads is there, with what
// it means), and its members:
//
//   class SomeLine {
//    public:
//     struct Traits : ports::LineTraits { ... };
//     // The connection's own name ("COM3", "LPT1", "10.0.0.5:9100", a device path): connections
//     // with the same key are one. False when the address cannot name a connection.
//     static bool KeyOf(const PortAddress& address, std::string* key);
//     // Opens the connection; false leaves nothing open.
//     bool Open(const PortAddress& address);
//     void Close();
//     // What has arrived, at most `maximum` bytes, without waiting for more; 0 when nothing.
//     int ReadWaiting(uint8_t* buffer, unsigned long maximum);
//     // Sends every byte or fails (false). A failure leaves no part of the data queued, unless
//     // the line keeps what it took (Traits::kKeepsAcceptedBytes): that part still goes out,
//     // and nothing written before it is thrown away. The caller holds the write lock.
//     bool Write(const uint8_t* data, long length);
//     // Output written but not yet gone out, in bytes (0 where the transport cannot tell).
//     unsigned long OutputQueued();
//     // How long a reply of `bytesIn` bytes to a request of `bytesOut` bytes may take with
//     // `queuedAhead` bytes in front of it.
//     unsigned long ReplyDeadlineMs(unsigned long bytesOut, unsigned long bytesIn,
//                                   unsigned long queuedAhead) const;
//     // The printer can take data now (an impact printer's busy signal); false also sets
//     // *offline. Transports without such a signal answer whether the connection is usable.
//     bool ReadyForData(const std::string& deviceName, bool* offline);
//     // The line's own sign of the printer at the claim, and whether it was lost since (a
//     // serial printer drops CTS when it goes); transports without one answer false.
//     void NoteClaimSignals();
//     bool SignalLostSinceClaim();
//     // One supervision step of the status thread, after it decoded what arrived: power
//     // detection, echo, reconnection. `status` is the port's CPort<Line>::Supervision view.
//     template <class Status> void Supervise(Status& status);
//     // ... and the members its Traits switch on (kKeepsAcceptedBytes and the like).
//   };
//
// ports::CheckLine<Line, Status, Held>() names every one of them; CPort checks its line with it.
// The machinery calls the line with the connection's locks as each operation says; a line
// needs no lock of its own for them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

#include "transport/port/port_address.h"
#include "transport/protocol/status_read.h"

namespace ports {

// The moments of the port's life that a line may want to hear of (a transport's own debug log),
// when its Traits set kHearsPortEvents.
enum class PortEvent {
  InitStart,  // InitPort got past the side check; text: the Port setting; value: users
              // of the connection in this process before this one (0 when it opens)
  Joined,     // value: users of the connection in this process now
  Opened,     // value: likewise, 1
  OpenFailed,
  CloseStart,   // value: users before this one leaves
  Closed,       // value: users left; 0 when the connection closed
  ClaimStart,   // value: the claim time in ms
  CheckPassed,  // the probe passed within the claim time
  CheckFailed,  // the claim's time ran out on a probe that did not pass; value: its code
  IdentityPassed,
  IdentityFailed,
  ClaimDone,
  StatusBackOn,        // the status thread switched automatic status back on
  StatusThreadEnd,     // the status thread ends (on its own thread)
  StatusThreadJoined,  // the printer side's ClosePort waited for its status thread to end
  CheckFromPrinter,    // a drawer's claim answered from the printer's flags; value: the code
                       // (201, 203 or 106)
  StatusBackOffLost,   // the switch of automatic status back off at a release went nowhere
  DrawerStatusStart,   // the drawer side's claim-time sensor query begins (no printer of the
                       // process)
  DrawerStatusRead,    // value: the reply byte, plus 0x100 when it says open; text: the OpenLevel
};

// How the status thread's reads are decoded into the printer's flags (transport/protocol).
using StatusDecoder = escpos::StatusReadResult (*)(const uint8_t* bytes, size_t count, bool thermal,
                                                   escpos::PrinterFlags& flags);

// The defaults of a line's traits. kSharedAcrossProcesses and kNoAnswerCode have none: every
// line says them.
struct LineTraits {
  // static constexpr bool kSharedAcrossProcesses: the transport shares one connection between
  //   processes (the in-use marks then live in the library's shared record), or keeps one per
  //   process.
  // static constexpr int kNoAnswerCode: what Check answers when the printer says nothing.

  // The status thread's pass, and its pass while the transaction flush waits for a reply.
  static constexpr unsigned long kStatusPassMs = 500;
  static constexpr unsigned long kFastStatusPassMs = 50;
  // The reading of automatic status back by the printers of this transport.
  static constexpr StatusDecoder kDecodeStatus = escpos::DecodeStatusRead;
  // GetStatus's code for a printer that is off.
  static constexpr int kPowerOffStatus = 2004;
  // GetStatus's code while automatic status back is not on yet or the printer is offline (0:
  // such a printer is not reported).
  static constexpr int kOfflineStatus = 0;
  // The identity handshake: how many times a claim asks the question before it gives up (a
  // repeated question follows a pause of kIdentityRetryPauseMs), the wait before the first
  // read of the answer, how many reads at most and how far apart.
  static constexpr int kIdentityAttempts = 1;
  static constexpr unsigned long kIdentityFirstWaitMs = 100;
  static constexpr int kIdentityReads = 61;
  static constexpr unsigned long kIdentityReadGapMs = 50;
  // A pause after each Write of a "DotPrint30" printer, write lock held, so that the slow
  // printer takes the data before more comes.
  static constexpr unsigned long kDotPrint30WritePauseMs = 0;
  // How long one claim-time probe of a thermal printer asks before it takes the printer as
  // silent.
  static constexpr unsigned long kClaimProbeMs = 2000;
  // true: the probe asks for the cover (DLE EOT 2), then for the paper (DLE EOT 4), one request
  // at a time, each read 10 ms after it; false: all three at once.
  static constexpr bool kClaimProbeOneAtATime = false;
  // A claim whose time ran out on a printer that said neither cover open nor paper end probes
  // once more, and goes on when that passes.
  static constexpr bool kFinalCheckAfterClaimTime = false;
  // A drawer claimed beside a thermal printer whose status thread runs takes the printer's
  // flags as its probe (cover open 201, paper end 203, automatic status back not on yet 106)
  // instead of passing.
  static constexpr bool kDrawerCheckFromPrinter = false;
  // true: the claim's check of a printer that is not thermal, and of a drawer with no printer
  // beside it, sends a NUL byte and DLE EOT 1 and reads the drawer sensor from the reply;
  // false: the drawer sends the NUL byte alone (its claim reads the sensor afterwards) and the
  // printer is sent nothing.
  static constexpr bool kClaimCheckAsksSensor = true;
  // An impact printer's claim probes it as a thermal printer's does (cover open 201, paper end
  // 203, silent kNoAnswerCode), and a drawer claimed without a printer of the process sends one
  // NUL byte and asks nothing.
  static constexpr bool kClaimProbeEveryPrinter = false;
  // What Write answers for 0 bytes on an open connection, sending nothing. An answer other than
  // 0 holds whatever the device's state (a line waiting to connect again included).
  static constexpr int kEmptyWriteAnswer = 0;
  // A drawer claimed beside a printer of the process that is still in its own claim (its status
  // thread does not run yet) probes the printer as a printer's claim does, instead of passing.
  static constexpr bool kDrawerProbesBesideClaimingPrinter = false;
  // The printer side's ClosePort pauses this long after it asked the status thread to stop,
  // before it waits for the thread's end, in ms.
  static constexpr unsigned long kCloseStopPauseMs = 0;

  // The members a line has only where its traits say so.
  //
  // kKeepsAcceptedBytes: `unsigned long LastWriteAccepted() const`, the bytes of the last Write
  // the line took and still sends, also when the Write failed. Without it, a failed write counts
  // as nothing taken.
  static constexpr bool kKeepsAcceptedBytes = false;
  // kWaitsForArrival: the line can wait for a reply's first byte (transport/port/arrival_wait.h):
  //   int BeginArrivalWait();               // ioLock held: kArrivalPending, kArrivalNow or
  //                                         // kArrivalUnavailable
  //   void AwaitArrival(unsigned long ms);  // no lock held, on the thread that began the wait
  //   void EndArrivalWait();                // ioLock held, on that thread
  // Without it the machinery's reply loops look again after a 10 ms pause.
  static constexpr bool kWaitsForArrival = false;
  // kHearsPortEvents: `void PortEvent(ports::PortEvent, long value, const char* text)`.
  static constexpr bool kHearsPortEvents = false;
  // kRefinesStatusRead: the line refines what the decoder made of a read (its own rules for the
  // drawer, signs of life), with the connection's ioLock held, on whichever thread read it:
  //   void RefineStatusRead(const uint8_t* bytes, int count, const escpos::PrinterFlags& before,
  //                         escpos::PrinterFlags& after, escpos::StatusReadResult& result);
  static constexpr bool kRefinesStatusRead = false;
  // kReconnectsAfterWrite: the connection can be made again at once after a failed write (a TCP
  // connection): `template <class Held> bool ReconnectAfterWrite(Held withReadsHeld,
  // bool writerWaits)`, called with the write lock held, connects again and swaps the
  // connection inside withReadsHeld(f), which runs f while nobody reads. `writerWaits`: the
  // writer tries again until the printer is back (a "DotPrint30" printer's), so its failed send
  // is an outage the line's supervision is to see. True when the connection is back.
  static constexpr bool kReconnectsAfterWrite = false;
  // kFailedWriteMayLoseImages: `bool FailedWriteLosesImages() const`, true when a Write that
  // just failed may have met a printer switched off and on, so the pictures downloaded to it are
  // not to be trusted: the marks of the process's printer are then cleared, and each picture is
  // sent again before it is printed next. Write lock held.
  static constexpr bool kFailedWriteMayLoseImages = false;
  // kTellsNoPrinterPort: `bool ReachesNoPrinterPort() const`, true when the open connection is
  // known, without sending anything, to reach no printer port (the null device). A drawer
  // claimed there without a printer of the process is refused with kNoAnswerCode and sent
  // nothing; a printer may be switched off, so anything else is claimed.
  static constexpr bool kTellsNoPrinterPort = false;
  // kSupervisesBesideStatusThread: the line supervises the printer on a thread of its own (an
  // echo), which ends with the printer's status thread: `void EndSupervision()`, called on the
  // status thread as it ends, stops it.
  static constexpr bool kSupervisesBesideStatusThread = false;
};

// The pause before a claim asks the identity question again.
constexpr unsigned long kIdentityRetryPauseMs = 200;

namespace detail {
// Stands for the callable ReconnectAfterWrite is handed.
struct HeldProbe {
  template <class F>
  void operator()(F) const {}
};

template <class T, class U>
constexpr bool kSame = std::is_same<T, U>::value;
}  // namespace detail

// Fails the build, naming what is missing or mistyped, unless Line follows the contract above.
// `Status` is the supervision view the status thread hands the line.
template <class Line, class Status>
constexpr bool CheckLine() {
  using T = typename Line::Traits;
  using detail::kSame;
  static_assert(std::is_base_of<LineTraits, T>::value,
                "Line::Traits derives from ports::LineTraits");
  static_assert(
      kSame<decltype(T::kSharedAcrossProcesses), const bool>,
      "Traits::kSharedAcrossProcesses: whether the line shares connections across processes");
  static_assert(kSame<decltype(T::kNoAnswerCode), const int>,
                "Traits::kNoAnswerCode: what Check answers when the printer is silent");
  static_assert(kSame<decltype(T::kStatusPassMs), const unsigned long>, "Traits::kStatusPassMs");
  static_assert(kSame<decltype(T::kFastStatusPassMs), const unsigned long>,
                "Traits::kFastStatusPassMs");
  static_assert(kSame<decltype(T::kDecodeStatus), const StatusDecoder>, "Traits::kDecodeStatus");
  static_assert(kSame<decltype(T::kPowerOffStatus), const int>, "Traits::kPowerOffStatus");
  static_assert(kSame<decltype(T::kOfflineStatus), const int>, "Traits::kOfflineStatus");
  static_assert(kSame<decltype(T::kIdentityAttempts), const int>, "Traits::kIdentityAttempts");
  static_assert(T::kIdentityAttempts >= 1, "a claim asks the identity question at least once");
  static_assert(kSame<decltype(T::kIdentityFirstWaitMs), const unsigned long>,
                "Traits::kIdentityFirstWaitMs");
  static_assert(kSame<decltype(T::kIdentityReads), const int>, "Traits::kIdentityReads");
  static_assert(kSame<decltype(T::kIdentityReadGapMs), const unsigned long>,
                "Traits::kIdentityReadGapMs");
  static_assert(kSame<decltype(T::kDotPrint30WritePauseMs), const unsigned long>,
                "Traits::kDotPrint30WritePauseMs");
  static_assert(kSame<decltype(T::kClaimProbeMs), const unsigned long>, "Traits::kClaimProbeMs");
  static_assert(kSame<decltype(T::kClaimProbeOneAtATime), const bool>,
                "Traits::kClaimProbeOneAtATime");
  static_assert(kSame<decltype(T::kFinalCheckAfterClaimTime), const bool>,
                "Traits::kFinalCheckAfterClaimTime");
  static_assert(kSame<decltype(T::kDrawerCheckFromPrinter), const bool>,
                "Traits::kDrawerCheckFromPrinter");
  static_assert(kSame<decltype(T::kClaimCheckAsksSensor), const bool>,
                "Traits::kClaimCheckAsksSensor");
  static_assert(kSame<decltype(T::kClaimProbeEveryPrinter), const bool>,
                "Traits::kClaimProbeEveryPrinter");
  static_assert(kSame<decltype(T::kEmptyWriteAnswer), const int>, "Traits::kEmptyWriteAnswer");
  static_assert(kSame<decltype(T::kDrawerProbesBesideClaimingPrinter), const bool>,
                "Traits::kDrawerProbesBesideClaimingPrinter");
  static_assert(kSame<decltype(T::kCloseStopPauseMs), const unsigned long>,
                "Traits::kCloseStopPauseMs");
  static_assert(kSame<decltype(T::kKeepsAcceptedBytes), const bool>, "Traits::kKeepsAcceptedBytes");
  static_assert(kSame<decltype(T::kWaitsForArrival), const bool>, "Traits::kWaitsForArrival");
  static_assert(kSame<decltype(T::kHearsPortEvents), const bool>, "Traits::kHearsPortEvents");
  static_assert(kSame<decltype(T::kRefinesStatusRead), const bool>, "Traits::kRefinesStatusRead");
  static_assert(kSame<decltype(T::kReconnectsAfterWrite), const bool>,
                "Traits::kReconnectsAfterWrite");
  static_assert(kSame<decltype(T::kFailedWriteMayLoseImages), const bool>,
                "Traits::kFailedWriteMayLoseImages");
  static_assert(kSame<decltype(T::kTellsNoPrinterPort), const bool>,
                "Traits::kTellsNoPrinterPort");
  static_assert(kSame<decltype(T::kSupervisesBesideStatusThread), const bool>,
                "Traits::kSupervisesBesideStatusThread");

  Line* line = nullptr;
  const Line* constLine = nullptr;
  static_assert(
      kSame<decltype(Line::KeyOf(std::declval<const PortAddress&>(), std::declval<std::string*>())),
            bool>,
      "static bool KeyOf(const PortAddress&, std::string*)");
  static_assert(kSame<decltype(line->Open(std::declval<const PortAddress&>())), bool>,
                "bool Open(const PortAddress&)");
  static_assert(kSame<decltype(line->Close()), void>, "void Close()");
  static_assert(kSame<decltype(line->ReadWaiting(std::declval<uint8_t*>(), 0ul)), int>,
                "int ReadWaiting(uint8_t*, unsigned long)");
  static_assert(kSame<decltype(line->Write(std::declval<const uint8_t*>(), 0l)), bool>,
                "bool Write(const uint8_t*, long)");
  static_assert(kSame<decltype(line->OutputQueued()), unsigned long>,
                "unsigned long OutputQueued()");
  static_assert(kSame<decltype(constLine->ReplyDeadlineMs(0ul, 0ul, 0ul)), unsigned long>,
                "unsigned long ReplyDeadlineMs(unsigned long, unsigned long, unsigned long) const");
  static_assert(
      kSame<decltype(line->ReadyForData(std::declval<const std::string&>(), std::declval<bool*>())),
            bool>,
      "bool ReadyForData(const std::string&, bool*)");
  static_assert(kSame<decltype(line->NoteClaimSignals()), void>, "void NoteClaimSignals()");
  static_assert(kSame<decltype(line->SignalLostSinceClaim()), bool>, "bool SignalLostSinceClaim()");
  static_assert(kSame<decltype(line->Supervise(std::declval<Status&>())), void>,
                "template <class Status> void Supervise(Status&)");

  if constexpr (T::kKeepsAcceptedBytes)
    static_assert(kSame<decltype(constLine->LastWriteAccepted()), unsigned long>,
                  "kKeepsAcceptedBytes: unsigned long LastWriteAccepted() const");
  if constexpr (T::kWaitsForArrival) {
    static_assert(kSame<decltype(line->BeginArrivalWait()), int>,
                  "kWaitsForArrival: int BeginArrivalWait()");
    static_assert(kSame<decltype(line->AwaitArrival(0ul)), void>,
                  "kWaitsForArrival: void AwaitArrival(unsigned long)");
    static_assert(kSame<decltype(line->EndArrivalWait()), void>,
                  "kWaitsForArrival: void EndArrivalWait()");
  }
  if constexpr (T::kHearsPortEvents)
    static_assert(kSame<decltype(line->PortEvent(PortEvent::InitStart, 0l, "")), void>,
                  "kHearsPortEvents: void PortEvent(ports::PortEvent, long, const char*)");
  if constexpr (T::kRefinesStatusRead)
    static_assert(kSame<decltype(line->RefineStatusRead(std::declval<const uint8_t*>(), 0,
                                                        std::declval<const escpos::PrinterFlags&>(),
                                                        std::declval<escpos::PrinterFlags&>(),
                                                        std::declval<escpos::StatusReadResult&>())),
                        void>,
                  "kRefinesStatusRead: void RefineStatusRead(const uint8_t*, int, const "
                  "escpos::PrinterFlags&, escpos::PrinterFlags&, escpos::StatusReadResult&)");
  if constexpr (T::kReconnectsAfterWrite)
    static_assert(kSame<decltype(line->ReconnectAfterWrite(detail::HeldProbe{}, false)), bool>,
                  "kReconnectsAfterWrite: template <class Held> bool ReconnectAfterWrite(Held, "
                  "bool)");
  if constexpr (T::kFailedWriteMayLoseImages)
    static_assert(kSame<decltype(constLine->FailedWriteLosesImages()), bool>,
                  "kFailedWriteMayLoseImages: bool FailedWriteLosesImages() const");
  if constexpr (T::kTellsNoPrinterPort)
    static_assert(kSame<decltype(constLine->ReachesNoPrinterPort()), bool>,
                  "kTellsNoPrinterPort: bool ReachesNoPrinterPort() const");
  if constexpr (T::kSupervisesBesideStatusThread)
    static_assert(kSame<decltype(line->EndSupervision()), void>,
                  "kSupervisesBesideStatusThread: void EndSupervision()");
  return true;
}

// The machinery's calls of the members a line has only where its traits say so.

// Tells the line of `e` where it listens.
template <class Line>
void Tell(Line& line, PortEvent e, long value = 0, const char* text = "") {
  if constexpr (Line::Traits::kHearsPortEvents) line.PortEvent(e, value, text);
}

// How many bytes of its last Write (`ok`, `length`) the line took and still sends.
template <class Line>
long Accepted(const Line& line, bool ok, long length) {
  if constexpr (Line::Traits::kKeepsAcceptedBytes)
    return static_cast<long>(line.LastWriteAccepted());
  else return ok ? length : 0;
}

// Connects again after a failed write; false where the line cannot.
template <class Line, class Held>
bool ReconnectAfterWrite(Line& line, Held withReadsHeld, bool writerWaits) {
  if constexpr (Line::Traits::kReconnectsAfterWrite)
    return line.ReconnectAfterWrite(withReadsHeld, writerWaits);
  else return false;
}

// The status thread ends: so does the supervision the line runs beside it.
template <class Line>
void EndSupervision(Line& line) {
  if constexpr (Line::Traits::kSupervisesBesideStatusThread) line.EndSupervision();
}

template <class Line>
void RefineRead(Line& line, const uint8_t* bytes, int count, const escpos::PrinterFlags& before,
                escpos::PrinterFlags& after, escpos::StatusReadResult& result) {
  if constexpr (Line::Traits::kRefinesStatusRead)
    line.RefineStatusRead(bytes, count, before, after, result);
}

template <class Line>
bool FailedWriteLosesImages(const Line& line) {
  if constexpr (Line::Traits::kFailedWriteMayLoseImages) return line.FailedWriteLosesImages();
  else return false;
}

// The line knows that its connection reaches no printer port; false where it cannot tell.
template <class Line>
bool ReachesNoPrinterPort(const Line& line) {
  if constexpr (Line::Traits::kTellsNoPrinterPort) return line.ReachesNoPrinterPort();
  else return false;
}

}  // namespace ports
