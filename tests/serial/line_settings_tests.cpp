// COM names, line codes and reply deadlines.
#include <gtest/gtest.h>

#include "transport/serial/line_settings.h"

using namespace serial;

TEST(ComName, NumbersAndOpenPaths) {
  struct Case {
    const char* name;
    int number;
    const char* path;
  } const cases[] = {
      {"COM1", 1, "COM1"},
      {"COM9", 9, "COM9"},
      {"com3", 3, "com3"},
      {"COM10", 10, "\\\\.\\COM10"},
      {"COM12", 12, "\\\\.\\COM12"},
      {"COM255", 255, "\\\\.\\COM255"},
      {"COM256", 0, "COM256"},
      {"COM0", 0, "COM0"},
      {"COM01", 0, "COM01"},
      {"COM", 0, "COM"},
      {"LPT1", 0, "LPT1"},
      {"COM1x", 0, "COM1x"},
      {"", 0, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ComNumberOf(c.name), c.number) << c.name;
    EXPECT_EQ(OpenPathOf(c.name), c.path) << c.name;
  }
  // COM1 and COM12 must not be taken for one another (one digit per port could not tell).
  EXPECT_NE(ComNumberOf("COM1"), ComNumberOf("COM12"));
}

TEST(LineCodes, BaudParityStop) {
  const unsigned long bauds[] = {0, 0, 0, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 0};
  for (int code = 0; code < 12; ++code) EXPECT_EQ(BaudFromCode(code), bauds[code]) << code;
  EXPECT_EQ(BaudFromCode(-1), 0u);
  EXPECT_EQ(WriteMultiplierMs(1200), 16u);
  EXPECT_EQ(WriteMultiplierMs(9600), 2u);
  EXPECT_EQ(WriteMultiplierMs(38400), 0u);
  EXPECT_FALSE(ParityCodeValid(3));
  EXPECT_TRUE(ParityCodeValid(2));
  EXPECT_FALSE(StopCodeValid(0));
  EXPECT_TRUE(StopCodeValid(2));
}

TEST(ReplyDeadline, CoversTheRoundTripAtEverySpeed) {
  // Three bytes out and one back at 1200 baud take about 33 ms on the wire: the deadline must
  // leave the printer time on top of that, and grow with output queued in front of the request.
  EXPECT_GE(ReplyDeadlineMs(1200, 3, 1), 133u);
  EXPECT_GE(ReplyDeadlineMs(115200, 3, 1), 100u);
  EXPECT_LT(ReplyDeadlineMs(115200, 3, 1), 110u);
  EXPECT_GE(ReplyDeadlineMs(9600, 3, 1, 1024), 100u + 1067u);
  EXPECT_EQ(ReplyDeadlineMs(0, 3, 1), ReplyDeadlineMs(9600, 3, 1));
}
