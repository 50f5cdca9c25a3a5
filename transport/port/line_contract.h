#pragma once
// What a transport supplies to the shared port machinery: one line class, one object of it per
// open connection of the process. The machinery does the sharing, the claim checks, the status
// thread, the reply routing and the locking; the line only moves bytes and reports what its
// transport alone can know.
//
//   struct SomeLine {
//     // The transport shares one connection between processes (the in-use marks then live in
//     // the library's shared record), or keeps one per process.
//     static constexpr bool kSharedAcrossProcesses;
//     // What Check answers when the printer says nothing.
//     static constexpr int kNoAnswerCode;
//     // The connection's own name ("COM3", "LPT1", "10.0.0.5:9100", a device path): connections
//     // with the same key are one. False when the address cannot name a connection.
//     static bool KeyOf(const PortAddress& address, std::string* key);
//     // Opens the connection; false leaves nothing open.
//     bool Open(const PortAddress& address);
//     void Close();
//     // What has arrived, at most `maximum` bytes, without waiting for more; 0 when nothing.
//     int ReadWaiting(uint8_t* buffer, unsigned long maximum);
//     // Sends every byte or fails (false). A failure leaves no part of the data queued, unless
//     // the line tells how much it kept (LastWriteAccepted, line_events.h): that part still goes
//     // out, and nothing written before it is thrown away. The caller holds the write lock.
//     bool Write(const uint8_t* data, long length);
//     // Output written but not yet gone out, in bytes (0 where the transport cannot tell).
//     unsigned long OutputQueued();
//     // How long a reply of `bytesIn` bytes to a request of `bytesOut` bytes may take with
//     // `queuedAhead` bytes in front of it.
//     unsigned long ReplyDeadlineMs(unsigned long bytesOut, unsigned long bytesIn,
//                                   unsigned long queuedAhead) const;
//     // The printer can take data now (an impact printer's busy signal); false also sets
//     // *offline. Transports without such a signal answer true.
//     bool ReadyForData(const std::string& deviceName, bool* offline);
//     // The line's own sign of the printer at the claim, and whether it was lost since (a
//     // serial printer drops CTS when it goes); transports without one answer false.
//     void NoteClaimSignals();
//     bool SignalLostSinceClaim();
//     // One supervision step of the status thread, after it decoded what arrived: power
//     // detection, echo, reconnection. `status` offers the machinery's status requests.
//     template <class Status> void Supervise(Status& status);
//   };
//
// The machinery calls the line with the connection's locks as each operation says; a line
// needs no lock of its own for them.
#include <string>
#include <type_traits>

#include "transport/port/port_address.h"

namespace ports {

template <class Line>
constexpr bool CheckLine() {
  static_assert(std::is_same<decltype(Line::kSharedAcrossProcesses), const bool>::value,
                "a line says whether it shares connections across processes");
  static_assert(std::is_same<decltype(Line::kNoAnswerCode), const int>::value,
                "a line says what Check answers when the printer is silent");
  static_assert(std::is_same<decltype(Line::KeyOf(std::declval<const PortAddress&>(),
                                                   std::declval<std::string*>())),
                             bool>::value,
                "bool Line::KeyOf(const PortAddress&, std::string*)");
  static_assert(std::is_same<decltype(std::declval<Line&>().Open(std::declval<const PortAddress&>())),
                             bool>::value,
                "bool Open(const PortAddress&)");
  static_assert(std::is_same<decltype(std::declval<Line&>().ReadWaiting(
                                 std::declval<uint8_t*>(), 0ul)),
                             int>::value,
                "int ReadWaiting(uint8_t*, unsigned long)");
  static_assert(std::is_same<decltype(std::declval<Line&>().Write(std::declval<const uint8_t*>(), 0l)),
                             bool>::value,
                "bool Write(const uint8_t*, long)");
  static_assert(std::is_same<decltype(std::declval<Line&>().OutputQueued()), unsigned long>::value,
                "unsigned long OutputQueued()");
  static_assert(std::is_same<decltype(std::declval<const Line&>().ReplyDeadlineMs(0ul, 0ul, 0ul)),
                             unsigned long>::value,
                "unsigned long ReplyDeadlineMs(unsigned long, unsigned long, unsigned long) const");
  static_assert(std::is_same<decltype(std::declval<Line&>().ReadyForData(
                                 std::declval<const std::string&>(), std::declval<bool*>())),
                             bool>::value,
                "bool ReadyForData(const std::string&, bool*)");
  static_assert(std::is_same<decltype(std::declval<Line&>().SignalLostSinceClaim()), bool>::value,
                "bool SignalLostSinceClaim()");
  return true;
}

}  // namespace ports
