// The drawer's registry values, per deliverable: what is read in which order, what a missing
// value becomes, and which missing value fails OpenService.
#include "drawer/drawer_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/memory_settings_source.h"
#include "tests/support/tcp_port_cases.h"

namespace {

using opos_runtime::TransportKind;

using MemoryKey = testing_support::MemorySettingsSource;

// Builds a complete serial key: six line numbers plus Port and DeviceName. The missing-value test
// copies it and erases one name at a time, and it also serves the USB, parallel and network cases
// there.
MemoryKey SerialKey() {
  MemoryKey k;
  k.numbers = {{"Baudrate", 10}, {"BitLength", 8}, {"HandShake", 0},
               {"Parity", 0},    {"Stop", 1},      {"XonXoff", 0}};
  k.texts = {{"Port", "COM3"}, {"DeviceName", "Standard"}};
  return k;
}

TEST(DrawerSettings, SerialReadsTheLineThenTheDrawerInOrderWithItsDefaults) {
  MemoryKey k = SerialKey();
  drawer::DrawerSettings s;
  ASSERT_EQ(drawer::ReadDrawerSettings(k, TransportKind::Serial, &s), 0);
  const std::vector<std::string> order = {
      "Baudrate",    "BitLength",    "HandShake",   "Parity",     "Stop",           "XonXoff",
      "Port",        "InputBuf",     "OutputBuf",   "InputSleep", "ConnectorPinNo", "OpenLevel",
      "PulseOnTime", "PulseOffTime", "DrawerClose", "DeviceName"};
  // k.reads records every name asked for, in order, so reordering the reads in ReadDrawerSettings
  // fails this check.
  EXPECT_EQ(k.reads, order);
  EXPECT_EQ(s.Port, "COM3");
  EXPECT_EQ(s.Baudrate, 10);
  EXPECT_EQ(s.InputBuf, 1024);
  EXPECT_EQ(s.InputSleep, 24);
  // Missing drawer values take these defaults. ConnectorPinNo 0 means no pulse (see KickPin), and
  // DrawerClose 1024 means the sensor is asked.
  EXPECT_EQ(s.ConnectorPinNo, 0);
  EXPECT_EQ(s.OpenLevel, 1);
  EXPECT_EQ(s.PulseOnTime, 1);
  EXPECT_EQ(s.PulseOffTime, 1);
  EXPECT_EQ(s.DrawerClose, 1024);
  EXPECT_EQ(s.DeviceName, "Standard");
}

TEST(DrawerSettings, UsbReadsItsValuesInOrderAndAMissingSerialTagIs1024) {
  MemoryKey k;
  k.texts = {{"Port", "USB"}, {"DeviceName", "Standard"}};
  drawer::DrawerSettings s;
  ASSERT_EQ(drawer::ReadDrawerSettings(k, TransportKind::Usb, &s), 0);
  const std::vector<std::string> order = {
      "Port",           "OutputBuf", "InputSleep",  "DrawerClose",  "DeviceName",
      "ConnectorPinNo", "OpenLevel", "PulseOnTime", "PulseOffTime", "USBSerialNumber"};
  EXPECT_EQ(k.reads, order);
  // A missing DrawerClose gives 0 for USB, so no sensor, unlike serial and parallel.
  EXPECT_EQ(s.DrawerClose, 0);
  EXPECT_EQ(s.USBSerialNumber, 1024);
  EXPECT_EQ(drawer::AddressOf(s).usbSerial, 1024);
  // Reading again into the same settings after storing 12 replaces the 1024 default, both in the
  // field and in the address that AddressOf builds from it.
  k.numbers["USBSerialNumber"] = 12;
  ASSERT_EQ(drawer::ReadDrawerSettings(k, TransportKind::Usb, &s), 0);
  EXPECT_EQ(drawer::AddressOf(s).usbSerial, 12);
}

TEST(DrawerSettings, ParallelReadsItsValuesInOrderAndAMissingDrawerCloseReadsTheSensor) {
  MemoryKey k;
  k.texts = {{"Port", "LPT1"}, {"DeviceName", "Standard"}};
  drawer::DrawerSettings s;
  ASSERT_EQ(drawer::ReadDrawerSettings(k, TransportKind::Parallel, &s), 0);
  const std::vector<std::string> order = {"Port",        "OutputBuf",   "InputSleep",
                                          "DrawerClose", "DeviceName",  "ConnectorPinNo",
                                          "OpenLevel",   "PulseOnTime", "PulseOffTime"};
  EXPECT_EQ(k.reads, order);
  // For parallel, a missing DrawerClose gives 1024, so the sensor is read, and OutputBuf and
  // InputSleep get the same defaults serial uses.
  EXPECT_EQ(s.DrawerClose, 1024);
  EXPECT_EQ(s.OutputBuf, 1024);
  EXPECT_EQ(s.InputSleep, 24);
  EXPECT_EQ(s.Port, "LPT1");
}

TEST(DrawerSettings, AMissingRequiredValueFailsWithItsName) {
  struct Case {
    TransportKind kind;
    const char* drop;
  };
  const Case cases[] = {
      {TransportKind::Serial, "Baudrate"}, {TransportKind::Serial, "XonXoff"},
      {TransportKind::Serial, "Port"},     {TransportKind::Serial, "DeviceName"},
      {TransportKind::Usb, "Port"},        {TransportKind::Parallel, "DeviceName"},
      {TransportKind::Network, "IP"},      {TransportKind::Network, "DeviceName"},
  };
  // Each case starts from the full serial key plus an IP and drops the named value from both the
  // number and text maps. The read must fail with 104 and report that name.
  for (const Case& c : cases) {
    MemoryKey k = SerialKey();
    k.texts["IP"] = "127.0.0.1";
    k.texts.erase(c.drop);
    k.numbers.erase(c.drop);
    drawer::DrawerSettings s;
    std::string failed;
    EXPECT_EQ(drawer::ReadDrawerSettings(k, c.kind, &s, &failed), 104) << c.drop;
    EXPECT_EQ(failed, c.drop);
  }
  // A stored -1 is the "not there" marker of required numbers.
  MemoryKey k = SerialKey();
  // 0xFFFFFFFF is the 32-bit pattern of -1, so a required number stored this way counts as
  // missing.
  k.numbers["Stop"] = 0xFFFFFFFFu;
  drawer::DrawerSettings s;
  EXPECT_EQ(drawer::ReadDrawerSettings(k, TransportKind::Serial, &s), 104);
}

// A missing DrawerClose: the USB drawer asks no sensor, the Ethernet drawer asks it (1024), as
// the serial and parallel ones do; neither reads line settings.
TEST(DrawerSettings, UsbAndNetworkReadNoLineSettingsAndTheirOwnSensorDefault) {
  struct Case {
    TransportKind kind;
    long drawerClose;
  };
  // USB reads Port as text ("LPT1" is kept), while Network goes by IP and ends with TcpPort 9100
  // here; the read still succeeds.
  for (const Case& c : {Case{TransportKind::Usb, 0}, Case{TransportKind::Network, 1024}}) {
    MemoryKey k;
    k.texts = {{"Port", "LPT1"}, {"IP", "10.1.2.3"}, {"DeviceName", "Standard"}};
    drawer::DrawerSettings s;
    ASSERT_EQ(drawer::ReadDrawerSettings(k, c.kind, &s), 0);
    // Neither transport may ask for serial line settings such as Baudrate, Parity or InputBuf.
    for (const std::string& name : k.reads)
      EXPECT_TRUE(name != "Baudrate" && name != "Parity" && name != "InputBuf") << name;
    EXPECT_EQ(s.DrawerClose, c.drawerClose);
    if (c.kind == TransportKind::Network) {
      EXPECT_EQ(s.IP, "10.1.2.3");
      EXPECT_EQ(s.TcpPort, 9100);
    } else {
      EXPECT_EQ(s.Port, "LPT1");
    }
  }
}

TEST(DrawerSettings, NetworkReadsItsValuesInOrder) {
  MemoryKey k;
  k.texts = {{"IP", "10.1.2.3"}, {"DeviceName", "Standard"}};
  // Stored values replace the defaults, including a DrawerClose of 0.
  k.numbers = {{"OutputBuf", 512}, {"InputSleep", 7}, {"DrawerClose", 0}};
  drawer::DrawerSettings s;
  ASSERT_EQ(drawer::ReadDrawerSettings(k, TransportKind::Network, &s), 0);
  const std::vector<std::string> order = {
      "IP",         "Port",           "OutputBuf", "InputSleep",  "DrawerClose",
      "DeviceName", "ConnectorPinNo", "OpenLevel", "PulseOnTime", "PulseOffTime"};
  EXPECT_EQ(k.reads, order);
  EXPECT_EQ(s.OutputBuf, 512);
  EXPECT_EQ(s.InputSleep, 7);
  EXPECT_EQ(s.DrawerClose, 0) << "a stored 0 still turns the sensor off";
}

TEST(DrawerSettings, NetworkPortOutsideItsRangeOrOfAnotherTypeIsRefused) {
  // Each shared case stores a Port through StorePort and gives the expected result. On success
  // TcpPort must equal the case's port; on failure the failing name must be "Port".
  for (const auto& c : testing_support::kTcpPortCases) {
    MemoryKey k;
    k.texts = {{"IP", "10.1.2.3"}, {"DeviceName", "Standard"}};
    testing_support::StorePort(c, k);
    drawer::DrawerSettings s;
    std::string failed;
    EXPECT_EQ(drawer::ReadDrawerSettings(k, TransportKind::Network, &s, &failed), c.result)
        << c.what;
    if (c.result == 0) {
      EXPECT_EQ(s.TcpPort, c.port) << c.what;
    } else {
      EXPECT_EQ(failed, "Port") << c.what;
    }
  }
}

}  // namespace
