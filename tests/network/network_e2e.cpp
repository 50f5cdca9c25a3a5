// The Ethernet library against the simulated printer on TCP 127.0.0.1: what only a network
// printer shows (the connection's life, the two sets of status-back values, an address written
// with leading zeros). The printer, output and drawer suites run against it as well (tcp rig).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/network/network_printer_e2e.h"
#include "tests/support/control_object.h"
#include "tests/support/sim_e2e.h"

using namespace testco;

namespace {

constexpr long kPowerState = 14, kResultCodeExtended = 7;

class NetworkE2E : public NetworkPrinterE2E {
 protected:
  NetworkE2E() : NetworkPrinterE2E("NetworkE2E") {}
  void SetUp() override {
    NetworkPrinterE2E::SetUp();
    if (HasFatalFailure()) return;
    SimDo({"set asbvalues interface"});
  }
};

// Cover open and paper end reach the application from either set of status-back values.
TEST_F(NetworkE2E, BothSetsOfStatusBackValuesAreReported) {
  for (const char* values : {"interface", "network"}) {
    SCOPED_TRACE(values);
    SetUp();
    ASSERT_TRUE(Sim().Do(std::string("set asbvalues ") + values));
    ControlObject co(DeviceClass::POSPrinter);
    OpenClaimEnable(co);
    const struct { const char* command; long status; } steps[] = {
        {"set cover open", 11}, {"set cover closed", 12},
        {"set paper end", 24},  {"set paper ok", 26},
    };
    for (const auto& s : steps) {
      ASSERT_TRUE(Sim().Do(s.command)) << s.command;
      EXPECT_TRUE(WaitForStatusTail(co, {s.status})) << s.command;
    }
    EXPECT_EQ(2001, co.GetPropertyNumber(kPowerState)) << "a fault is no power off";
    EXPECT_EQ(0, co.CallResultCode("ReleaseDevice"));
  }
}

// The printer goes away: output is refused with the power state (2004, extended 0) and the
// application hears 2004; when it is back the library connects again by itself and output
// goes, without a new claim.
TEST_F(NetworkE2E, APrinterThatWentAwayComesBackWithoutANewClaim) {
  const long before = Accepted();
  ControlObject co(DeviceClass::POSPrinter);
  OpenClaimEnable(co);
  ASSERT_EQ(before + 1, Accepted());
  ASSERT_TRUE(Sim().Do("set power off"));
  ASSERT_TRUE(WaitForStatusTail(co, {2004}));
  EXPECT_EQ(2004, Print(co, "lost\n"));
  EXPECT_EQ(0, co.GetPropertyNumber(kResultCodeExtended));
  ASSERT_TRUE(Sim().Do("set power on"));
  ASSERT_TRUE(WaitForStatusTail(co, {2001}, 10000));
  EXPECT_EQ(before + 2, Accepted()) << "one reconnection";
  ASSERT_TRUE(Sim().Do("clear"));
  EXPECT_EQ(0, Print(co, "back\n"));
  EXPECT_TRUE(Sim().Do("wait lines 1 5000"));
  EXPECT_EQ(0, co.CallResultCode("ReleaseDevice"));
}

// Nobody listening: the printer's claim tries once and fails with 112 at once.
TEST_F(NetworkE2E, AClaimWithNobodyListeningFailsAtOnce) {
  ASSERT_TRUE(Sim().Do("set accept off"));
  ControlObject co(DeviceClass::POSPrinter);
  ASSERT_EQ(0, co.Open(alias_).result);
  const DWORD start = GetTickCount();
  EXPECT_EQ(112, co.CallResultCode("ClaimDevice", {DispatchArg::Long(5000)}));
  EXPECT_LT(GetTickCount() - start, 2500u) << "one attempt of at most about a second";
  EXPECT_EQ(0, co.GetPropertyNumber(1));
  ASSERT_TRUE(Sim().Do("set accept on"));
  EXPECT_EQ(0, co.CallResultCode("ClaimDevice", {DispatchArg::Long(3000)}));
  EXPECT_EQ(0, co.Close());
}

// An address written with leading zeros is the same printer: its echo replies count, and two
// echo periods pass without the connection being given up.
TEST_F(NetworkE2E, AnAddressWithLeadingZerosStaysOnline) {
  std::vector<RegistryValue> values = RigValues("ThermalReceipt");
  values = WithValue(values, RegistryValue::Text("IP", "127.000.000.001"));
  ASSERT_EQ(ERROR_SUCCESS, WriteEntry(values));
  const long before = Accepted();
  ControlObject co(DeviceClass::POSPrinter);
  OpenClaimEnable(co);
  Sleep(14000);
  EXPECT_EQ(before + 1, Accepted()) << "the connection was given up and made again";
  EXPECT_EQ(2001, co.GetPropertyNumber(kPowerState));
  EXPECT_EQ(0, Print(co, "still here\n"));
  EXPECT_EQ(0, co.CallResultCode("ReleaseDevice"));
}

}  // namespace
