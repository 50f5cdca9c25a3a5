#pragma once
// What the Ethernet library's suites against the simulated printer start from (network_e2e on
// 127.0.0.1, network_netns_e2e in its own namespace): a ready printer that takes connections,
// the device entry of a thermal receipt printer, and the simulator's count of connections.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "tests/support/control_object.h"
#include "tests/support/sim_e2e.h"

namespace testco {

class NetworkPrinterE2E : public SimPrinterE2E {
 protected:
  using SimPrinterE2E::SimPrinterE2E;

  // A ready printer that takes connections, nothing recorded yet, and the device entry.
  void SetUp() override {
    SimPrinterE2E::SetUp();
    if (HasFatalFailure()) return;
    SimDo({"set cover closed", "set paper ok", "set power on", "set accept on", "clear"});
    if (HasFatalFailure()) return;
    ASSERT_EQ(ERROR_SUCCESS, WriteEntry(RigValues("ThermalReceipt")));
  }
  // Open, claim, enable, and the ready printer's first report.
  void OpenClaimEnable(ControlObject& co) {
    OpenClaimEnableObject(co);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(WaitForStatusTail(co, {2001, 12, 26})) << "the ready printer's first report";
  }
  // The simulator's count of connections taken since it started.
  static long Accepted() {
    const std::string c = Sim().Value("get connections");
    return std::strtol(c.c_str() + c.find('=') + 1, nullptr, 10);
  }
  static long Print(ControlObject& co, const std::string& text) {
    return co.CallResultCode("PrintNormal", {DispatchArg::Long(2), DispatchArg::String(text)});
  }
};

}  // namespace testco
