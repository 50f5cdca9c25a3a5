#pragma once
// Optional part of a line (line_contract.h): its printer's own reading of automatic status back.
// A line that defines
//   static escpos::StatusReadResult DecodeStatus(const uint8_t* bytes, size_t count,
//                                                bool thermal, escpos::PrinterFlags& flags);
// has what the status thread reads decoded by it; any other line gets the interface's reading
// (escpos::DecodeStatusRead).
#include <cstddef>
#include <cstdint>

#include "transport/protocol/status_read.h"

namespace ports {

namespace detail {
template <class Line>
auto DecodeWith(const uint8_t* bytes, size_t count, bool thermal, escpos::PrinterFlags& flags, int)
    -> decltype(Line::DecodeStatus(bytes, count, thermal, flags)) {
  return Line::DecodeStatus(bytes, count, thermal, flags);
}
template <class Line>
escpos::StatusReadResult DecodeWith(const uint8_t* bytes, size_t count, bool thermal,
                                    escpos::PrinterFlags& flags, long) {
  return escpos::DecodeStatusRead(bytes, count, thermal, flags);
}
}  // namespace detail

template <class Line>
escpos::StatusReadResult DecodeStatusFor(const uint8_t* bytes, size_t count, bool thermal,
                                         escpos::PrinterFlags& flags) {
  return detail::DecodeWith<Line>(bytes, count, thermal, flags, 0);
}

}  // namespace ports
