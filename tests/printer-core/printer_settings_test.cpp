/*
 * Tests ReadSettings, DeviceKeyName, DeviceKeyPath and DeriveReceiptSetup against an in-memory key
 * instead of the registry. MinimalSerialKey builds the smallest key a serial read accepts, and
 * each test changes, removes or adds values on top of it. The fake key records every name read
 * into `reads` and can fail a name's first reads through `failingReads`. With these the tests
 * check defaults, range fallbacks, the 104 refusal and where reading stops, the read order of each
 * transport kind, the network port, the USB device name's second read, aliases and the receipt
 * geometry derived from the record.
 */
#include "service/printer_settings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/memory_settings_source.h"
#include "tests/support/tcp_port_cases.h"

namespace printer_core {
namespace {

using FakeKey = testing_support::MemorySettingsSource;
using opos_runtime::TransportKind;

// A serial device key with only what is required.
FakeKey MinimalSerialKey() {
  FakeKey key;
  key.numbers = {{"Baudrate", 7}, {"BitLength", 8}, {"HandShake", 0},
                 {"Parity", 0},   {"Stop", 1},      {"XonXoff", 0}};
  key.texts = {{"Port", "COM3"}, {"DeviceName", "RecPrinter.POSPrinter.SO"}};
  return key;
}

// The fake key holds unsigned 32-bit numbers, so a negative test value goes in as its
// two's-complement bits; -1 is stored as 0xFFFFFFFF, and the DrawerOpen case expects -2 to come
// back as -2, i.e. read as signed.
uint32_t Stored(long value) { return static_cast<uint32_t>(value); }

// Only the required values are present, so every other field shows the default ReadSettings gives
// a missing value.
TEST(ReadSettings, MissingOptionalValuesTakeTheirDefaults) {
  FakeKey key = MinimalSerialKey();
  CommInfo info;
  ASSERT_EQ(0, ReadSettings(key, TransportKind::Serial, &info));

  EXPECT_EQ("COM3", info.Port);
  EXPECT_EQ(7, info.Baudrate);
  EXPECT_EQ(1, info.Stop);
  EXPECT_EQ(1024, info.InputBuf);
  EXPECT_EQ(1024, info.OutputBuf);
  EXPECT_EQ(24, info.InputSleep);
  EXPECT_EQ(1024, info.DrawerOpen);
  EXPECT_EQ(0, info.FontType);
  EXPECT_EQ(0, info.Logo);
  EXPECT_EQ(204, info.QRCode);
  EXPECT_EQ(0, info.TopLogo);
  EXPECT_EQ(1, info.TopLogoAlign);
  EXPECT_EQ(4, info.TwoDBarCellSize);
  EXPECT_EQ(0, info.CutMethod);
  EXPECT_EQ(5, info.LineFeed);
  EXPECT_EQ(0, info.Resolution);
  EXPECT_EQ(512, info.CustomWidth);
  EXPECT_EQ(2, info.OneDBarCellSize);
  EXPECT_EQ("RecPrinter.POSPrinter.SO", info.DeviceName);
}

// One stored value and what the record holds for it.
struct StoredCase {
  const char* value;
  long stored;
  // Pointer to the CommInfo member the value lands in, so one test body can check any field.
  long CommInfo::*field;
  long expected;
};

// Lets gtest name a parameter as, for example, "FontType=5" instead of dumping raw bytes.
void PrintTo(const StoredCase& c, std::ostream* os) { *os << c.value << "=" << c.stored; }

class StoredValue : public ::testing::TestWithParam<StoredCase> {};

// Overwrites one value of the minimal key and checks its field: within range the value is kept
// (TopLogo 6 stays 6), outside it becomes the fallback (TopLogo 7 becomes 0, QRCode 203 becomes
// 204, CustomWidth 0 or -8 becomes 512).
TEST_P(StoredValue, IsKeptOrReplacedByItsRangeFallback) {
  const StoredCase& c = GetParam();
  FakeKey key = MinimalSerialKey();
  key.numbers[c.value] = Stored(c.stored);
  CommInfo info;
  ASSERT_EQ(0, ReadSettings(key, TransportKind::Serial, &info));
  EXPECT_EQ(c.expected, info.*c.field) << c.value << " stored as " << c.stored;
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, StoredValue,
    ::testing::Values(StoredCase{"FontType", 2, &CommInfo::FontType, 2},
                      StoredCase{"FontType", 5, &CommInfo::FontType, 0},
                      StoredCase{"FontType", -1, &CommInfo::FontType, 0},
                      StoredCase{"Logo", 1, &CommInfo::Logo, 1},
                      StoredCase{"Logo", 2, &CommInfo::Logo, 0},
                      StoredCase{"QRCode", 203, &CommInfo::QRCode, 204},
                      StoredCase{"TopLogo", 6, &CommInfo::TopLogo, 6},
                      StoredCase{"TopLogo", 7, &CommInfo::TopLogo, 0},
                      StoredCase{"TopLogoAlign", 0, &CommInfo::TopLogoAlign, 0},
                      StoredCase{"TopLogoAlign", 3, &CommInfo::TopLogoAlign, 1},
                      StoredCase{"2DBarCellSize", 10, &CommInfo::TwoDBarCellSize, 10},
                      StoredCase{"2DBarCellSize", 11, &CommInfo::TwoDBarCellSize, 4},
                      StoredCase{"CutMethod", 3, &CommInfo::CutMethod, 0},
                      StoredCase{"LineFeed", 9, &CommInfo::LineFeed, 9},
                      StoredCase{"LineFeed", 10, &CommInfo::LineFeed, 5},
                      StoredCase{"Resolution", 2, &CommInfo::Resolution, 2},
                      StoredCase{"Resolution", -1, &CommInfo::Resolution, 0},
                      StoredCase{"1DBarCellSize", 7, &CommInfo::OneDBarCellSize, 2},
                      StoredCase{"CustomWidth", 700, &CommInfo::CustomWidth, 700},
                      StoredCase{"CustomWidth", 0, &CommInfo::CustomWidth, 512},
                      StoredCase{"CustomWidth", -8, &CommInfo::CustomWidth, 512},
                      // Stored numbers are signed; unranged values keep whatever is stored.
                      StoredCase{"DrawerOpen", -2, &CommInfo::DrawerOpen, -2},
                      StoredCase{"InputSleep", 0, &CommInfo::InputSleep, 0},
                      StoredCase{"Baudrate", 11, &CommInfo::Baudrate, 11}));

// A device key lacking one value (or holding the refused -1) and where reading must stop.
struct RefusedCase {
  const char* value;
  // True stores -1 in place of the value; false removes it from the key.
  bool storeMinusOne;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
  *os << c.value << (c.storeMinusOne ? " stored as -1" : " missing");
}

class RefusedKey : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedKey, FailsWith104AndReadsNothingAfterIt) {
  const RefusedCase& c = GetParam();
  FakeKey key = MinimalSerialKey();
  // FontType 2 makes a FontType read before the failure visible in the record; in the serial order
  // only the DeviceName case reads FontType.
  key.numbers["FontType"] = 2;
  if (c.storeMinusOne) {
    key.numbers[c.value] = Stored(-1);
  } else {
    key.numbers.erase(c.value);
    // Erased from both maps because the value may be held as text or as a number.
    key.texts.erase(c.value);
  }
  CommInfo info;
  std::string failed;
  EXPECT_EQ(104, ReadSettings(key, TransportKind::Serial, &info, &failed));
  EXPECT_EQ(c.value, failed);
  ASSERT_FALSE(key.reads.empty());
  // The failing value must be the last read: nothing after it is asked for.
  EXPECT_EQ(c.value, key.reads.back());
  // Values read before the failure stay in the record.
  bool fontTypeRead = false;
  for (const std::string& r : key.reads) fontTypeRead |= (r == "FontType");
  // When FontType was not read, the test expects 0 in the record.
  EXPECT_EQ(fontTypeRead ? 2 : 0, info.FontType);
}

INSTANTIATE_TEST_SUITE_P(
    Required, RefusedKey,
    ::testing::Values(RefusedCase{"Baudrate", false}, RefusedCase{"BitLength", false},
                      RefusedCase{"HandShake", false}, RefusedCase{"Parity", false},
                      RefusedCase{"Stop", false}, RefusedCase{"XonXoff", false},
                      RefusedCase{"Port", false}, RefusedCase{"DeviceName", false},
                      RefusedCase{"Baudrate", true}, RefusedCase{"XonXoff", true}));

// The serial build reads all of its values in one sequence; the others read a transport head and
// then a shared tail, in which QRCode comes after 1DBarCellSize instead of after Logo, and
// DeviceName is read once when its read succeeds.
TEST(ReadSettings, EachBuildReadsItsValuesInItsOrder) {
  struct Case {
    TransportKind kind;
    std::vector<std::string> order;
  };
  const std::vector<std::string> tail = {
      "FontType", "Logo",       "TopLogo",     "TopLogoAlign",  "2DBarCellSize", "CutMethod",
      "LineFeed", "Resolution", "CustomWidth", "1DBarCellSize", "QRCode",        "DeviceName"};
  auto join = [&](std::vector<std::string> head) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  const Case cases[] = {
      {TransportKind::Serial,
       {"Baudrate", "BitLength",  "HandShake",   "Parity",        "Stop",          "XonXoff",
        "Port",     "InputBuf",   "OutputBuf",   "InputSleep",    "DrawerOpen",    "FontType",
        "Logo",     "QRCode",     "TopLogo",     "TopLogoAlign",  "2DBarCellSize", "CutMethod",
        "LineFeed", "Resolution", "CustomWidth", "1DBarCellSize", "DeviceName"}},
      {TransportKind::Usb,
       join({"Port", "OutputBuf", "InputSleep", "DrawerOpen", "USBSerialNumber"})},
      {TransportKind::Network, join({"IP", "Port", "OutputBuf", "InputSleep", "DrawerOpen"})},
      {TransportKind::Parallel, join({"Port", "OutputBuf", "InputSleep", "DrawerOpen"})},
  };
  for (const Case& c : cases) {
    FakeKey key = MinimalSerialKey();
    // IP is added so the network build gets past its first read; the serial values it does not
    // read are left in the key.
    key.texts["IP"] = "192.168.0.20";
    CommInfo info;
    EXPECT_EQ(0, ReadSettings(key, c.kind, &info));
    EXPECT_EQ(c.order, key.reads) << "build " << static_cast<int>(c.kind);
  }
}

// A network key needs only IP and DeviceName: with no Port the TCP port is 9100.
TEST(ReadSettings, NetworkBuildNeedsAnAddressAndNoSerialValues) {
  FakeKey key;
  key.texts = {{"IP", "10.0.0.5"}, {"DeviceName", "ThermalN"}};
  CommInfo info;
  ASSERT_EQ(0, ReadSettings(key, TransportKind::Network, &info));
  EXPECT_EQ("10.0.0.5", info.IP);
  EXPECT_EQ(9100, info.TcpPort);

  // The network build reads Port as a number, unlike the serial build's text Port.
  key.numbers["Port"] = 9101;
  ASSERT_EQ(0, ReadSettings(key, TransportKind::Network, &info));
  EXPECT_EQ(9101, info.TcpPort);

  key.texts.erase("IP");
  std::string failed;
  EXPECT_EQ(104, ReadSettings(key, TransportKind::Network, &info, &failed));
  EXPECT_EQ("IP", failed);
}

TEST(ReadSettings, NetworkPortOutsideItsRangeOrOfAnotherTypeIsRefused) {
  for (const auto& c : testing_support::kTcpPortCases) {
    FakeKey key;
    key.texts = {{"IP", "10.0.0.5"}, {"DeviceName", "ThermalN"}};
    // StorePort writes the case's port value into the key; a result of 0 means the port lands in
    // TcpPort, otherwise the read is refused and Port is named.
    testing_support::StorePort(c, key);
    CommInfo info;
    std::string failed;
    EXPECT_EQ(c.result, ReadSettings(key, TransportKind::Network, &info, &failed)) << c.what;
    if (c.result == 0) {
      EXPECT_EQ(c.port, info.TcpPort) << c.what;
    } else {
      EXPECT_EQ("Port", failed) << c.what;
    }
  }
}

// `failingReads` fails the first N reads of DeviceName: USB tolerates one failure because it reads
// the name a second time, two failures give 104, and serial reads it once, so one failure gives
// 104.
TEST(ReadSettings, UsbBuildReadsTheDeviceNameTwice) {
  struct Case {
    TransportKind kind;
    int failingNameReads;
    long expected;
  };
  const Case cases[] = {
      {TransportKind::Usb, 1, 0},
      {TransportKind::Usb, 2, 104},
      {TransportKind::Serial, 1, 104},
  };
  for (const Case& c : cases) {
    FakeKey key = MinimalSerialKey();
    key.texts["DeviceName"] = "ThermalU";
    key.failingReads["DeviceName"] = c.failingNameReads;
    CommInfo info;
    EXPECT_EQ(c.expected, ReadSettings(key, c.kind, &info))
        << static_cast<int>(c.kind) << " failing " << c.failingNameReads;
    if (c.expected == 0) {
      EXPECT_EQ("ThermalU", info.DeviceName);
    }
  }
  FakeKey key;
  // Only Port and DeviceName are needed for USB; a missing USBSerialNumber reads as 1024.
  key.texts = {{"Port", "USB"}, {"DeviceName", "ThermalU"}};
  CommInfo info;
  ASSERT_EQ(0, ReadSettings(key, TransportKind::Usb, &info));
  EXPECT_EQ(1024, info.USBSerialNumber);  // missing is 1024, not "any printer"
}

TEST(DeviceKey, AliasInTheClassKeyRedirects) {
  struct Case {
    std::map<std::string, std::string> classValues;
    const char* deviceName;
    const char* keyName;
  };
  // A non-empty alias stored under the device name redirects to another key; an empty alias or an
  // alias under another name leaves the device name as the key name.
  const Case cases[] = {
      {{{"FrontDesk", "ThermalP1"}}, "FrontDesk", "ThermalP1"},
      {{{"FrontDesk", ""}}, "FrontDesk", "FrontDesk"},  // empty alias: no alias
      {{{"Other", "ThermalP1"}}, "FrontDesk", "FrontDesk"},
      {{}, "ThermalP1", "ThermalP1"},
  };
  for (const Case& c : cases) {
    FakeKey classKey;
    classKey.texts = c.classValues;
    EXPECT_EQ(c.keyName, DeviceKeyName(classKey, c.deviceName)) << c.deviceName;
  }
  EXPECT_EQ("SOFTWARE\\OLEforRetail\\ServiceOPOS\\POSPrinter\\ThermalP1",
            DeviceKeyPath("ThermalP1"));
}

TEST(ReceiptSetup, FollowsPrinterTypeAndResolution) {
  struct Case {
    const char* name;
    long resolution;
    // Stored through ReadSettings, so the range fallback applies first: 0 and -1 reach
    // DeriveReceiptSetup as 512.
    long customWidth;  // stored value, through ReadSettings
    bool thermal;
    long chars;
    long width;
    const char* area;
    bool impactCaps;
    bool noPapercut;
  };
  // For "ThermalP": resolution 1 gives 48 characters over 576 dots, resolution 2 takes CustomWidth
  // as the line width with 48 characters and a 576 page area above 512 and 42 characters with a
  // 512 area otherwise, and resolution 0 gives 42 over 512. The other names, lowercase "thermal"
  // included, give 33 characters over 396 with impact capabilities.
  const Case cases[] = {
      {"ThermalP", 0, 512, true, 42, 512, "512,832", false, false},
      {"ThermalP", 1, 512, true, 48, 576, "576,832", false, false},
      {"ThermalP", 2, 512, true, 42, 512, "512,832", false, false},
      {"ThermalP", 2, 513, true, 48, 513, "576,832", false, false},
      {"ThermalP", 2, 700, true, 48, 700, "576,832", false, false},
      {"ThermalP", 2, 384, true, 42, 384, "512,832", false, false},
      // A width of 0 or less never becomes the line width.
      {"ThermalP", 2, 0, true, 42, 512, "512,832", false, false},
      {"ThermalP", 2, -1, true, 42, 512, "512,832", false, false},
      {"DotPrint30", 1, 512, false, 33, 396, "", true, false},
      {"DotPrint4", 0, 512, false, 33, 396, "", true, true},
      {"thermal", 1, 512, false, 33, 396, "", true, false},
  };
  for (const Case& c : cases) {
    FakeKey key = MinimalSerialKey();
    key.texts["DeviceName"] = c.name;
    key.numbers["Resolution"] = Stored(c.resolution);
    key.numbers["CustomWidth"] = Stored(c.customWidth);
    CommInfo info;
    ASSERT_EQ(0, ReadSettings(key, TransportKind::Serial, &info));
    // The setup is derived from the record alone, so the key's values reach it only through
    // ReadSettings.
    ReceiptSetup setup = DeriveReceiptSetup(info);
    SCOPED_TRACE(std::string(c.name) + " resolution " + std::to_string(c.resolution) + " width " +
                 std::to_string(c.customWidth));
    EXPECT_EQ(c.thermal, setup.thermal);
    EXPECT_EQ(c.chars, setup.RecLineChars);
    EXPECT_EQ(c.width, setup.RecLineWidth);
    EXPECT_EQ(c.area, setup.PageModeArea);
    EXPECT_EQ(c.impactCaps, setup.impactCaps);
    EXPECT_EQ(c.noPapercut, setup.noPapercut);
  }
}

}  // namespace
}  // namespace printer_core
