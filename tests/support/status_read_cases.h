#pragma once
// The status decoders' table tests: printer flags written in one line, and one read of a case
// checked against the flags it should leave and the process-identifier reply it holds.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "transport/protocol/status_read.h"

namespace escpos {
namespace decoder_cases {

inline PrinterFlags Flags(int cover, int paper, int offline, int drawer) {
  PrinterFlags f;
  f.coverOpen = cover;
  f.paperEnd = paper;
  f.offline = offline;
  f.drawerState = drawer;
  return f;
}

inline void ExpectFlags(const PrinterFlags& got, const PrinterFlags& want,
                        const std::string& what) {
  EXPECT_EQ(got.coverOpen, want.coverOpen) << what << ": cover";
  EXPECT_EQ(got.paperEnd, want.paperEnd) << what << ": paper";
  EXPECT_EQ(got.offline, want.offline) << what << ": offline";
  EXPECT_EQ(got.drawerState, want.drawerState) << what << ": drawer";
}

// One row of a decoder's table: the flags before the read, the bytes read, the flags after it,
// whether it held the process-identifier reply and, for a reading that can, whether it asks for
// automatic status back at once.
struct StatusReadCase {
  const char* what;
  PrinterFlags before;
  std::vector<uint8_t> read;
  PrinterFlags after;
  bool processId;
  bool statusBackNow = false;
};

using StatusDecoder = StatusReadResult (*)(const uint8_t* bytes, size_t count, bool thermal,
                                           PrinterFlags& flags);

// Decodes `c.read` from `c.before` and checks the flags against `c.after` and the reply against
// `c.processId`; the result is the caller's for what its decoder adds. `Case` is a
// StatusReadCase or any row with its first five members.
template <typename Case>
StatusReadResult ExpectRead(StatusDecoder decode, const Case& c, bool thermal = true) {
  PrinterFlags f = c.before;
  const StatusReadResult r = decode(c.read.data(), c.read.size(), thermal, f);
  ExpectFlags(f, c.after, c.what);
  EXPECT_EQ(r.processIdSeen, c.processId) << c.what << ": process id";
  return r;
}

}  // namespace decoder_cases
}  // namespace escpos
