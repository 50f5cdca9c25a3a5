#pragma once
// Optional parts of a line (line_contract.h): the moments of the port's life that a line may
// want to hear of (a transport's own debug log), and LineDefaults, a base that gives a line the
// usual status periods and ignores every event. A line that neither inherits it nor defines
// PortEvent hears nothing, and the port behaves the same either way.
#include <cstdint>
#include <utility>

#include "transport/port/port_links.h"
#include "transport/protocol/clean_start.h"
#include "transport/protocol/status_read.h"

namespace ports {

enum class PortEvent {
  InitStart,       // InitPort got past the side check; text: the Port setting; value: users
                   // of the connection in this process before this one (0 when it opens)
  Joined,          // value: users of the connection in this process now
  Opened,          // value: likewise, 1
  OpenFailed,
  CloseStart,      // value: users before this one leaves
  Closed,          // value: users left; 0 when the connection closed
  ClaimStart,      // value: the claim time in ms
  CheckPassed,
  CheckFailed,     // the claim's time ran out on a probe that did not pass; value: its code
  IdentityPassed,
  IdentityFailed,
  ClaimDone,
  StatusBackOn,    // the status thread switched automatic status back on
  StatusThreadEnd, // the status thread ends
  DrawerStatusStart,  // the drawer side's claim-time sensor query begins (no printer of the process)
  DrawerStatusRead,   // value: the reply byte, plus 0x100 when it says open; text: the OpenLevel
};

struct LineDefaults {
  static constexpr unsigned long kStatusPassMs = 500;
  static constexpr unsigned long kFastStatusPassMs = 50;
  void PortEvent(ports::PortEvent, long, const char*) {}
};

namespace detail {
template <class Line>
constexpr auto IdentityAttempts(int) -> decltype(Line::kIdentityAttempts, int()) {
  return Line::kIdentityAttempts;
}
template <class Line>
constexpr int IdentityAttempts(long) {
  return 1;
}

template <class Line>
auto TellLine(Line& line, PortEvent e, long value, const char* text, int)
    -> decltype(line.PortEvent(e, value, text), void()) {
  line.PortEvent(e, value, text);
}
template <class Line>
void TellLine(Line&, PortEvent, long, const char*, long) {}

template <class Line>
auto LineAccepted(Line& line, bool, long, int) -> decltype(line.LastWriteAccepted(), long()) {
  return static_cast<long>(line.LastWriteAccepted());
}
template <class Line>
long LineAccepted(Line&, bool ok, long length, long) {
  return ok ? length : 0;
}
}  // namespace detail

// How many bytes of its last Write the line took and still sends. A line may define
// `unsigned long LastWriteAccepted() const` when a failed write keeps what went before the
// failure; one without it keeps nothing of a failed write.
template <class Line>
long Accepted(Line& line, bool ok, long length) {
  return detail::LineAccepted(line, ok, length, 0);
}

namespace detail {
template <class Line, class Held>
auto LineReconnect(Line& line, Held held, int) -> decltype(line.ReconnectAfterWrite(held), bool()) {
  return line.ReconnectAfterWrite(held);
}
template <class Line, class Held>
bool LineReconnect(Line&, Held, long) {
  return false;
}
template <class Line>
constexpr auto ReconnectsOf(int) -> decltype(Line::kReconnectsAfterWrite, bool()) {
  return Line::kReconnectsAfterWrite;
}
template <class Line>
constexpr bool ReconnectsOf(long) { return false; }
}  // namespace detail

// A line whose connection can be made again at once after a failed write (a TCP connection)
// sets `kReconnectsAfterWrite` and defines `template <class Held> bool ReconnectAfterWrite(Held
// withReadsHeld)`: called with the write lock held, it connects again and swaps the connection
// inside withReadsHeld(f), which runs f while nobody reads. True when the connection is back.
template <class Line>
constexpr bool ReconnectsAfterWrite() { return detail::ReconnectsOf<Line>(0); }
template <class Line, class Held>
bool ReconnectAfterWrite(Line& line, Held withReadsHeld) {
  return detail::LineReconnect(line, withReadsHeld, 0);
}

// A line may refine what the shared decoder made of a read (its own rules for the drawer,
// signs of life) by defining
//   void RefineStatusRead(const uint8_t* bytes, int count, const escpos::PrinterFlags& before,
//                         escpos::PrinterFlags& after, escpos::StatusReadResult& result);
// It runs with the connection's ioLock held, on whichever thread read the bytes.
template <class Line>
auto RefineRead(Line& line, const uint8_t* bytes, int count, const escpos::PrinterFlags& before,
                escpos::PrinterFlags& after, escpos::StatusReadResult& result, int)
    -> decltype(line.RefineStatusRead(bytes, count, before, after, result), void()) {
  line.RefineStatusRead(bytes, count, before, after, result);
}
template <class Line>
void RefineRead(Line&, const uint8_t*, int, const escpos::PrinterFlags&, escpos::PrinterFlags&,
                escpos::StatusReadResult&, long) {}

// Constants a line may define in place of the machinery's:
//   kPowerOffStatus: GetStatus's code for a printer that is off (2004);
//   kOfflineStatus: GetStatus's code while automatic status back is not on yet or the printer
//     is offline (0: such a printer is not reported);
//   kIdentityFirstWaitMs, kIdentityReads, kIdentityReadGapMs: the identity handshake's wait
//     before its first read (100 ms), how many reads it makes at most (61) and how far apart
//     (50 ms);
//   kDotPrint30WritePauseMs: a pause after each Write of a "DotPrint30" printer, write lock
//     held, so that the slow printer takes the data before more comes (0);
//   kClaimProbeMs: how long one claim-time probe of a thermal printer asks before it takes the
//     printer as silent (2000 ms);
//   kClaimProbeOneAtATime (true): the probe asks for the cover (DLE EOT 2), then for the paper
//     (DLE EOT 4), one request at a time, each read 10 ms after it, instead of all three at once;
//   kFinalCheckAfterClaimTime (true): a claim whose time ran out on a printer that said neither
//     cover open nor paper end probes once more, and goes on when that passes;
//   kDrawerCheckFromPrinter (true): a drawer claimed beside a thermal printer whose status thread
//     runs takes the printer's flags as its probe (cover open 201, paper end 203, automatic
//     status back not on yet 106) instead of passing;
//   kClaimCheckAsksSensor (true): the claim's check of a printer that is not thermal, and of a
//     drawer with no printer beside it, sends a NUL byte and DLE EOT 1 and reads the drawer
//     sensor from the reply; false: the drawer sends the NUL byte alone (its claim reads the
//     sensor afterwards) and the printer is sent nothing;
//   kEmptyWriteAnswer: what Write answers for 0 bytes on an open connection, sending nothing (0);
//   kClaimProbeEveryPrinter (true): an impact printer's claim probes it as a thermal printer's
//     does (cover open 201, paper end 203, silent kNoAnswerCode), and a drawer claimed without a
//     printer of the process sends one NUL byte and asks nothing.
namespace detail {
template <class Line>
constexpr auto PowerOffStatusOf(int) -> decltype(Line::kPowerOffStatus, int()) {
  return Line::kPowerOffStatus;
}
template <class Line>
constexpr int PowerOffStatusOf(long) { return 2004; }
template <class Line>
constexpr auto OfflineStatusOf(int) -> decltype(Line::kOfflineStatus, int()) {
  return Line::kOfflineStatus;
}
template <class Line>
constexpr int OfflineStatusOf(long) { return 0; }
template <class Line>
constexpr auto IdentityFirstWaitOf(int) -> decltype(Line::kIdentityFirstWaitMs, 0ul) {
  return Line::kIdentityFirstWaitMs;
}
template <class Line>
constexpr unsigned long IdentityFirstWaitOf(long) { return 100; }
template <class Line>
constexpr auto IdentityReadsOf(int) -> decltype(Line::kIdentityReads, int()) {
  return Line::kIdentityReads;
}
template <class Line>
constexpr int IdentityReadsOf(long) { return 61; }
template <class Line>
constexpr auto IdentityReadGapOf(int) -> decltype(Line::kIdentityReadGapMs, 0ul) {
  return Line::kIdentityReadGapMs;
}
template <class Line>
constexpr unsigned long IdentityReadGapOf(long) { return 50; }
template <class Line>
constexpr auto DotPrint30PauseOf(int) -> decltype(Line::kDotPrint30WritePauseMs, 0ul) {
  return Line::kDotPrint30WritePauseMs;
}
template <class Line>
constexpr unsigned long DotPrint30PauseOf(long) { return 0; }
template <class Line>
constexpr auto ClaimProbeMsOf(int) -> decltype(Line::kClaimProbeMs, 0ul) {
  return Line::kClaimProbeMs;
}
template <class Line>
constexpr unsigned long ClaimProbeMsOf(long) { return 2000; }
template <class Line>
constexpr auto ProbeOneAtATimeOf(int) -> decltype(Line::kClaimProbeOneAtATime, bool()) {
  return Line::kClaimProbeOneAtATime;
}
template <class Line>
constexpr bool ProbeOneAtATimeOf(long) { return false; }
template <class Line>
constexpr auto FinalCheckOf(int) -> decltype(Line::kFinalCheckAfterClaimTime, bool()) {
  return Line::kFinalCheckAfterClaimTime;
}
template <class Line>
constexpr bool FinalCheckOf(long) { return false; }
template <class Line>
constexpr auto DrawerCheckFromPrinterOf(int) -> decltype(Line::kDrawerCheckFromPrinter, bool()) {
  return Line::kDrawerCheckFromPrinter;
}
template <class Line>
constexpr bool DrawerCheckFromPrinterOf(long) { return false; }
template <class Line>
constexpr auto ClaimCheckAsksSensorOf(int) -> decltype(Line::kClaimCheckAsksSensor, bool()) {
  return Line::kClaimCheckAsksSensor;
}
template <class Line>
constexpr bool ClaimCheckAsksSensorOf(long) { return true; }
template <class Line>
constexpr auto ProbeEveryPrinterOf(int) -> decltype(Line::kClaimProbeEveryPrinter, bool()) {
  return Line::kClaimProbeEveryPrinter;
}
template <class Line>
constexpr bool ProbeEveryPrinterOf(long) { return false; }
template <class Line>
constexpr auto EmptyWriteAnswerOf(int) -> decltype(Line::kEmptyWriteAnswer, int()) {
  return Line::kEmptyWriteAnswer;
}
template <class Line>
constexpr int EmptyWriteAnswerOf(long) { return 0; }
}  // namespace detail

template <class Line>
constexpr int EmptyWriteAnswer() { return detail::EmptyWriteAnswerOf<Line>(0); }

template <class Line>
constexpr unsigned long ClaimProbeMs() { return detail::ClaimProbeMsOf<Line>(0); }
template <class Line>
constexpr bool ClaimProbeOneAtATime() { return detail::ProbeOneAtATimeOf<Line>(0); }
template <class Line>
constexpr bool FinalCheckAfterClaimTime() { return detail::FinalCheckOf<Line>(0); }
template <class Line>
constexpr bool DrawerCheckFromPrinter() { return detail::DrawerCheckFromPrinterOf<Line>(0); }
template <class Line>
constexpr bool ClaimCheckAsksSensor() { return detail::ClaimCheckAsksSensorOf<Line>(0); }
template <class Line>
constexpr bool ClaimProbeEveryPrinter() { return detail::ProbeEveryPrinterOf<Line>(0); }

template <class Line>
constexpr int PowerOffStatus() { return detail::PowerOffStatusOf<Line>(0); }
template <class Line>
constexpr int OfflineStatus() { return detail::OfflineStatusOf<Line>(0); }
template <class Line>
constexpr unsigned long IdentityFirstWaitMs() { return detail::IdentityFirstWaitOf<Line>(0); }
template <class Line>
constexpr int IdentityReads() { return detail::IdentityReadsOf<Line>(0); }
template <class Line>
constexpr unsigned long IdentityReadGapMs() { return detail::IdentityReadGapOf<Line>(0); }
template <class Line>
constexpr unsigned long DotPrint30WritePauseMs() { return detail::DotPrint30PauseOf<Line>(0); }

namespace detail {
template <class Line>
auto LineLosesImages(const Line& line, int) -> decltype(line.FailedWriteLosesImages(), bool()) {
  return line.FailedWriteLosesImages();
}
template <class Line>
bool LineLosesImages(const Line&, long) { return false; }
}  // namespace detail

// A line may define `bool FailedWriteLosesImages() const`: true when a Write that just failed
// may have met a printer switched off and on, so the pictures downloaded to it are not to be
// trusted. The marks of the process's printer are then cleared, and each picture is sent again
// before it is printed next. Write lock held.
template <class Conn>
void AfterFailedWrite(Conn& c) {
  if (!detail::LineLosesImages(c.line, 0)) return;
  EnterCriticalSection(&c.ioLock);   // the printer's port stays registered meanwhile
  if (c.printerPort != nullptr && c.printerPort->m_pPrinter != nullptr)
    PortClearImageMarks(c.printerPort->m_pPrinter);
  LeaveCriticalSection(&c.ioLock);
}

// Writes under the connection's write lock, the rest of an earlier torn write first. A write
// that fails after the line took part of it keeps the rest to go first next time when
// `keepRest`; a caller that goes on after the accepted bytes itself passes false. *accepted:
// the bytes of `data` the line took.
template <class Conn>
bool WriteWhole(Conn& c, const uint8_t* data, long length, bool keepRest, long* accepted) {
  *accepted = 0;
  const LONG clean = InterlockedExchange(&c.startClean, 0);
  if (clean != 0) {
    // Before anything else, also before the status thread's requests: a fragment left in the
    // printer would swallow them or glue the next line onto itself. The rest of a torn write
    // goes with the fragment: alone, it would print as a broken line.
    c.owed.clear();
    uint8_t bytes[escpos::kCleanStartLength];
    const size_t n = escpos::CleanStart(static_cast<escpos::CleanStartKind>(clean), bytes);
    if (!c.line.Write(bytes, static_cast<long>(n))) {
      InterlockedCompareExchange(&c.startClean, clean, 0);
      AfterFailedWrite(c);
      return false;
    }
  }
  if (!c.owed.empty()) {
    const long size = static_cast<long>(c.owed.size());
    const bool ok = c.line.Write(reinterpret_cast<const uint8_t*>(c.owed.data()), size);
    c.owed.erase(0, static_cast<size_t>(Accepted(c.line, ok, size)));
    if (!ok) {
      AfterFailedWrite(c);
      return false;
    }
  }
  const bool ok = c.line.Write(data, length);
  *accepted = Accepted(c.line, ok, length);
  if (!ok) AfterFailedWrite(c);
  if (!ok && keepRest && *accepted > 0 && *accepted < length)
    c.owed.assign(reinterpret_cast<const char*>(data) + *accepted,
                  static_cast<size_t>(length - *accepted));
  return ok;
}

// How many times a claim asks the identity question before it gives up: once, unless the line
// says more (kIdentityAttempts); a repeated question follows a pause of kIdentityRetryPauseMs.
template <class Line>
constexpr int IdentityAttempts() {
  return detail::IdentityAttempts<Line>(0);
}
constexpr unsigned long kIdentityRetryPauseMs = 200;

// Tells the line of `e` where it listens.
template <class Line>
void Tell(Line& line, PortEvent e, long value = 0, const char* text = "") {
  detail::TellLine(line, e, value, text, 0);
}

}  // namespace ports
