// File names and the bounded line formatter. The formatter writes into a heap buffer of exactly
// the given capacity, so AddressSanitizer reports any byte written past it.
#include "runtime/debug_log.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <memory>
#include <string>

namespace {

TEST(DebugLogFileNameTest, WriterAndDateWithTwoDigitMonthAndDay) {
  struct Case {
    opos_runtime::DebugLogKind kind;
    opos_runtime::DebugLogTime date;
    const char* expected;
  };
  const Case cases[] = {
      {opos_runtime::DebugLogKind::POSPrinter,
       {2026, 12, 14, 23, 59, 59},
       "POSPrinter-2026-12-14.txt"},
      {opos_runtime::DebugLogKind::CashDrawer, {2027, 1, 5, 0, 0, 0}, "CashDrawer-2027-01-05.txt"},
      {opos_runtime::DebugLogKind::Usb, {2030, 10, 9, 9, 5, 7}, "Usb-2030-10-09.txt"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, opos_runtime::DebugLogFileName(c.kind, c.date));
}

// Formats into a fresh buffer of exactly `cap` bytes and returns the line; checks that the
// returned length matches the text and that the buffer ends with a NUL.
std::string Format(std::size_t cap, const char* prefix, const char* fmt, ...) {
  std::unique_ptr<char[]> buf(new char[cap]);
  va_list args;
  va_start(args, fmt);
  const std::size_t length = opos_runtime::FormatDebugLogLine(buf.get(), cap, prefix, fmt, args);
  va_end(args);
  EXPECT_EQ('\0', buf[cap - 1]);
  std::string line(buf.get());
  EXPECT_EQ(line.size(), length);
  return line;
}

TEST(DebugLogFormatTest, LineThatFitsIsWrittenAsFormatted) {
  EXPECT_EQ("[9-5-7]ClaimDevice: Start Timeout=1000 \r\n",
            Format(opos_runtime::kDebugLogLineSize, "[9-5-7]", "ClaimDevice: Start Timeout=%d \r\n",
                   1000));
  // The largest line that fits (2047 bytes) is not touched.
  const std::string exact(opos_runtime::kDebugLogLineSize - 1 - 3, 'x');
  EXPECT_EQ(exact + " \r\n", Format(opos_runtime::kDebugLogLineSize, "", "%s \r\n", exact.c_str()));
}

TEST(DebugLogFormatTest, OverLongLineIsCutAndKeepsTheFormatsEnding) {
  const std::string device(10000, 'D');
  const std::string long_prefix(3000, 'P');
  struct Case {
    const char* name;
    const char* prefix;
    const char* fmt;
    std::string text;
    const char* head;    // the line begins so
    const char* ending;  // and ends so
  };
  const Case cases[] = {
      {"device name", "[23-59-59]", "OpenService: Start devicename = %s \r\n", device,
       "[23-59-59]OpenService: Start devicename = DDD", " \r\n"},
      {"one byte over", "", "%s \r\n", std::string(opos_runtime::kDebugLogLineSize - 3, 'y'), "yyy",
       " \r\n"},
      {"page-mode ending", " - ", "DoPageModeStation: Success m_DeviceEnabled = %s\r\n", device,
       " - DoPageModeStation: Success m_DeviceEnabled = DDD", "\r\n"},
      {"no ending", "", "%s", device, "DDD", ""},
      {"prefix alone too long", long_prefix.c_str(), "%s \r\n", "", "PPP", " \r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string line =
        Format(opos_runtime::kDebugLogLineSize, c.prefix, c.fmt, c.text.c_str());
    EXPECT_EQ(opos_runtime::kDebugLogLineSize - 1, line.size());
    EXPECT_EQ(0u, line.rfind(c.head, 0));
    const std::string ending = c.ending;
    ASSERT_GE(line.size(), ending.size());
    EXPECT_EQ(ending, line.substr(line.size() - ending.size()));
    // The cut text carries on right up to the ending: nothing but the ending was replaced.
    const std::size_t before_ending = line.size() - ending.size() - 1;
    EXPECT_NE(' ', line[before_ending]);
    EXPECT_NE('\r', line[before_ending]);
  }
}

// Small buffers: the rule holds for any capacity, down to one that only has room for the NUL.
TEST(DebugLogFormatTest, TinyBuffersNeverOverrun) {
  struct Case {
    std::size_t cap;
    const char* expected;
  };
  const Case cases[] = {{1, ""}, {2, "\n"}, {4, "[\r\n"}, {6, "[1]\r\n"}, {8, "[1]ab\r\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cap);
    EXPECT_EQ(c.expected, Format(c.cap, "[1]", "%s\r\n", "abcdef"));
  }
}

}  // namespace
