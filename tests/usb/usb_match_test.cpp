// Which listed interface the USB line opens: the path test by serial tag and system, the pipe
// path's room, and the first usable of several.
#include "transport/usb/usb_match.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string kClass = "#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";
// Tagged paths end the device part in sw plus eight digits; serial 12 matches sw00000012 and
// serial 1024 matches sw00001024.
const std::string kTagged12 = "\\\\?\\usb#vid_0525&pid_a700#sw00000012" + kClass;
const std::string kTagged1024 = "\\\\?\\usb#vid_0525&pid_a700#sw00001024" + kClass;
// Without an sw tag, this path is matched by serial 0 but not by serial 12.
const std::string kUntagged = "\\\\?\\usb#vid_0525&pid_a700#5&1a2b3c&0&1" + kClass;
const std::string kOtherProduct = "\\\\?\\usb#vid_0525&pid_a701#sw00000012" + kClass;
const std::string kOtherVendor = "\\\\?\\usb#vid_04b8&pid_a700#sw00000012" + kClass;
const std::string kUpperCase = "\\\\?\\USB#VID_0525&PID_A700#sw00000012" + kClass;

TEST(UsbDeviceMatch, PathBySerialTagAndSystem) {
  struct Case {
    const std::string* path;
    long serial;
    int os;
    bool match;
  };
  // Serial 0 accepts any tag or none but still needs the vendor and product to match. Serials 1
  // and 120 fail against sw00000012, so the tag is compared as a whole number and not by prefix.
  const Case cases[] = {
      {&kTagged12, 12, usb::kNt5OrLater, true},
      {&kTagged12, 0, usb::kNt5OrLater, true},
      {&kTagged12, 1024, usb::kNt5OrLater, false},  // what a missing USBSerialNumber means
      {&kTagged12, 1, usb::kNt5OrLater, false},
      {&kTagged12, 120, usb::kNt5OrLater, false},
      {&kTagged1024, 1024, usb::kNt5OrLater, true},
      {&kUntagged, 0, usb::kNt5OrLater, true},
      {&kUntagged, 12, usb::kNt5OrLater, false},
      {&kOtherProduct, 0, usb::kNt5OrLater, false},
      {&kOtherVendor, 12, usb::kNt5OrLater, false},
      {&kUpperCase, 12, usb::kNt5OrLater, false},  // the comparison is case-sensitive
      // Older systems list no comparable paths: every interface of the class qualifies.
      {&kOtherVendor, 12, usb::kWin9x, true},
      {&kOtherProduct, 1024, usb::kOldNt, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.match, usb::UsbDeviceMatch(*c.path, c.serial, c.os))
        << *c.path << " serial " << c.serial << " os " << c.os;
  // The path is cut inside the product id, so it fails even with serial 0.
  const std::string shortPath = "\\\\?\\usb#vid_0525&pid_a70";
  EXPECT_FALSE(usb::UsbDeviceMatch(shortPath, 0, usb::kNt5OrLater));
}

TEST(UsbDeviceMatch, PipePathAppendsTheSuffixWhenItFits) {
  std::string pipe;
  ASSERT_TRUE(usb::PipePathOf(kTagged12, &pipe));
  EXPECT_EQ(kTagged12 + "\\USB0/4", pipe);
  // Seven is the length of the appended \USB0/4, and one more char is held back, so kPathChars - 8
  // chars is the longest path accepted.
  const std::string longest(usb::kPathChars - 1 - 7, 'x');
  EXPECT_TRUE(usb::PipePathOf(longest, &pipe));
  EXPECT_FALSE(usb::PipePathOf(longest + "x", &pipe));
}

TEST(UsbDeviceMatch, FirstQualifyingInterfaceThatOpensIsChosen) {
  // The vendor and product match, but the path is too long to take the pipe suffix.
  const std::string tooLong = "\\\\?\\usb#vid_0525&pid_a700" + std::string(240, 'z');
  const std::vector<std::string> listed = {kOtherVendor, tooLong, kUntagged, kTagged12,
                                           kTagged1024};
  std::vector<std::string> tried;
  // Records each listed path handed to the open callback and reports every open as succeeding.
  auto opensAll = [&](const std::string& p) {
    tried.push_back(p);
    return true;
  };
  // Index 2 is kUntagged. The search stops at the first open that succeeds.
  EXPECT_EQ(2, usb::FirstUsable(listed, 0, usb::kNt5OrLater, opensAll));
  // Neither the other vendor nor a path without room for the suffix is even tried.
  EXPECT_EQ(std::vector<std::string>{kUntagged}, tried);

  auto heldElsewhere = [&](const std::string& p) { return p != kUntagged && p != kTagged12; };
  // Indices 2 and 3 refuse to open, so the search moves on to index 4.
  EXPECT_EQ(4, usb::FirstUsable(listed, 0, usb::kNt5OrLater, heldElsewhere));
  EXPECT_EQ(3, usb::FirstUsable(listed, 12, usb::kNt5OrLater, opensAll));
  // Serial 12 qualifies only index 3, and that index is refused, so -1 is returned.
  EXPECT_EQ(-1, usb::FirstUsable(listed, 12, usb::kNt5OrLater, heldElsewhere));
  EXPECT_EQ(-1, usb::FirstUsable({}, 0, usb::kNt5OrLater, opensAll));
  // On kWin9x the other vendor at index 0 qualifies and is taken.
  EXPECT_EQ(0, usb::FirstUsable(listed, 1024, usb::kWin9x, opensAll));
}

}  // namespace
