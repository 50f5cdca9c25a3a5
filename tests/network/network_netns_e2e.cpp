// The Ethernet library where only a network of its own can show it (tests/network/run-in-netns.sh):
// the printer at 10.97.0.2 on TCP port 9100 (the device entry has no Port value), echo that the
// namespace can switch off, and an address that can vanish and come back.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/network/netns_actions.h"
#include "tests/network/network_printer_e2e.h"
#include "tests/picture/picture_fixtures.h"
#include "tests/printer-graphics/graphics_fixtures.h"
#include "tests/support/control_object.h"
#include "tests/support/sim_e2e.h"

using namespace testco;

namespace {

constexpr long kPowerState = 14, kResultCodeExtended = 7;
// The Part's detection time is at most about 11.5 s; the waits allow for a loaded machine.
constexpr DWORD kDetectBoundMs = 25000;
constexpr DWORD kReturnBoundMs = 15000;

template <class F>
bool WaitUntil(F done, DWORD ms) {
  const DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > ms) return false;
    Sleep(100);
  }
  return true;
}

class NetnsE2E : public NetworkPrinterE2E {
 protected:
  NetnsE2E() : NetworkPrinterE2E("NetnsE2E") {}
  void SetUp() override {
    ASSERT_NE(nullptr, std::getenv("NETNS_ACTIONS")) << "run through tests/network/run-in-netns.sh";
    NetworkPrinterE2E::SetUp();
  }
  void TearDown() override {
    netns::Do("echo-on");
    netns::Do("printer-back");  // fails harmlessly when the address is there
  }
  static bool WaitAccepted(long count, DWORD ms) {
    return WaitUntil([count] { return Accepted() >= count; }, ms);
  }
  // Automatic status back was switched on (GS a 255) since the last clear.
  static bool StatusBackSwitchedOn() {
    for (const std::string& line : Sim().Send("get commands").data)
      if (line.find("GS a") == 0 && line.find("1D 61 FF") != std::string::npos) return true;
    return false;
  }
  // Stored picture 1 printed: true when its download (GS *) went out in front of it.
  static bool PrintStoredPicture(ControlObject& co) {
    EXPECT_TRUE(Sim().Do("clear"));
    EXPECT_EQ(0, Print(co, "\x1b|1B\n"));
    EXPECT_TRUE(Sim().Do("wait lines 1 5000"));
    bool downloaded = false;
    for (const std::string& line : Sim().Send("get commands").data)
      if (line.find("GS *") == 0) downloaded = true;
    return downloaded;
  }
  // The printer never saw the end of the connection it had while nothing could reach it: it
  // forgets it now, as a printer back on the network does, and takes the library's new one.
  static void PrinterForgetsTheOldConnection() { Sim().Send("drop rst"); }
};

// Echo unanswered while TCP works: the library gives the connection up within the Part's
// detection time, connects again at once and switches status back on; printing goes on.
TEST_F(NetnsE2E, IgnoredEchoesGiveUpTheConnectionWhichComesBackAtOnce) {
  const long before = Accepted();
  ControlObject co(DeviceClass::POSPrinter);
  OpenClaimEnable(co);
  ASSERT_EQ(before + 1, Accepted()) << "the printer on port 9100, the default";
  TempFile logo("netns-logo.bmp", graphics_test::Bmp1Black(64, 24));
  ASSERT_EQ(0, co.CallResultCode("SetBitmap", {DispatchArg::Long(1), DispatchArg::Long(2),
                                               DispatchArg::String(logo.path()),
                                               DispatchArg::Long(-11), DispatchArg::Long(-2)}));
  EXPECT_FALSE(PrintStoredPicture(co)) << "SetBitmap downloaded it: the printer has it";
  ASSERT_TRUE(Sim().Do("clear"));
  ASSERT_TRUE(netns::Do("echo-off"));
  const DWORD start = GetTickCount();
  ASSERT_TRUE(WaitAccepted(before + 2, kDetectBoundMs)) << "no new connection";
  std::printf("[ figure ] echo off to a new connection: %lu ms\n",
              static_cast<unsigned long>(GetTickCount() - start));
  ASSERT_TRUE(netns::Do("echo-on"));
  // The new connection may come before any status poll saw the old one gone: the power state
  // is read, not awaited as an event.
  EXPECT_TRUE(WaitUntil([] { return StatusBackSwitchedOn(); }, kReturnBoundMs));
  EXPECT_TRUE(
      WaitUntil([&co] { return co.GetPropertyNumber(kPowerState) == 2001; }, kReturnBoundMs));
  EXPECT_TRUE(PrintStoredPicture(co)) << "a new connection downloads the picture again";
  EXPECT_EQ(0, co.CallResultCode("ReleaseDevice"));
}

// The printer's address vanishes: power off (2004) is reported, output is refused with 2004;
// when the address is back the library connects again, switches status back on, reports 2001,
// and output goes, all without a new claim.
TEST_F(NetnsE2E, AVanishedPrinterIsPowerOffUntilItsAddressIsBack) {
  ControlObject co(DeviceClass::POSPrinter);
  OpenClaimEnable(co);
  ASSERT_TRUE(netns::Do("printer-away"));
  const DWORD start = GetTickCount();
  ASSERT_TRUE(WaitForStatusTail(co, {2004}, kDetectBoundMs));
  std::printf("[ figure ] address removed to StatusUpdate 2004: %lu ms\n",
              static_cast<unsigned long>(GetTickCount() - start));
  EXPECT_EQ(2004, co.GetPropertyNumber(kPowerState));
  EXPECT_EQ(2004, Print(co, "lost\n"));
  EXPECT_EQ(0, co.GetPropertyNumber(kResultCodeExtended));

  ASSERT_TRUE(Sim().Do("clear"));
  ASSERT_TRUE(netns::Do("printer-back"));
  PrinterForgetsTheOldConnection();
  ASSERT_TRUE(WaitForStatusTail(co, {2001}, kReturnBoundMs));
  EXPECT_TRUE(WaitUntil([] { return StatusBackSwitchedOn(); }, kReturnBoundMs));
  ASSERT_TRUE(Sim().Do("clear"));
  EXPECT_EQ(0, Print(co, "back\n"));
  EXPECT_TRUE(Sim().Do("wait lines 1 5000"));
  EXPECT_EQ(0, co.CallResultCode("ReleaseDevice"));
}

// A release while the library keeps trying to reach a vanished printer ends within a few
// seconds; what it leaves lets the next claim connect as usual.
TEST_F(NetnsE2E, AReleaseDuringTheReconnectionLoopEndsSoon) {
  ControlObject co(DeviceClass::POSPrinter);
  OpenClaimEnable(co);
  ASSERT_TRUE(netns::Do("printer-away"));
  ASSERT_TRUE(WaitForStatusTail(co, {2004}, kDetectBoundMs));
  Sleep(1500);  // inside the loop's attempts
  const DWORD start = GetTickCount();
  EXPECT_EQ(0, co.CallResultCode("ReleaseDevice"));
  const DWORD took = GetTickCount() - start;
  std::printf("[ figure ] release during the reconnection loop: %lu ms\n",
              static_cast<unsigned long>(took));
  EXPECT_LT(took, 10000u) << "the release waited on the reconnection loop";

  ASSERT_TRUE(netns::Do("printer-back"));
  PrinterForgetsTheOldConnection();
  const long before = Accepted();
  EXPECT_EQ(0, co.CallResultCode("ClaimDevice", {DispatchArg::Long(3000)}));
  EXPECT_EQ(before + 1, Accepted());
  EXPECT_EQ(0, co.Close());
}

}  // namespace
