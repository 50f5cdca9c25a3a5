/*
 * Tests ControlInterpreter, which executes text lines from the simulator's control channel against
 * a PrinterCore and a LinkControls. Each test builds a Fixture that holds a real PrinterCore and a
 * FakeLink recording every link call as a short string, so the order and arguments of those calls
 * can be checked. Replies are judged by their error text, data lines and rendered form. For waits,
 * the until predicate is polled before and after the core receives bytes or advances its clock.
 */
#include "sim/control_interpreter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace escpos {
namespace sim {
namespace {

// Every override appends one text entry, and the ones that return bool report success, so every
// link action reads as done.
class FakeLink : public LinkControls {
 public:
  void SetStall(bool s) override { calls.push_back(std::string("stall ") + (s ? "on" : "off")); }
  void SetModemLines(bool cts, bool dsr) override {
    calls.push_back(std::string("lines ") + (cts ? "1" : "0") + (dsr ? "1" : "0"));
  }
  void SetBaud(unsigned b) override { calls.push_back("baud " + std::to_string(b)); }
  bool SetAccept(bool a) override {
    calls.push_back(std::string("accept ") + (a ? "on" : "off"));
    return true;
  }
  bool DropClient() override {
    calls.push_back("drop");
    return true;
  }
  bool DiscardUnread() override {
    calls.push_back("discard");
    return true;
  }
  bool SetFlow(bool on) override {
    calls.push_back(std::string("flow ") + (on ? "on" : "off"));
    return true;
  }
  std::vector<std::string> calls;
};

// Members initialise in declaration order, so core and link exist before control is built from
// them. now stays 0 for every Execute call.
struct Fixture {
  PrinterCore core;
  FakeLink link;
  ControlInterpreter control{core, &link};
  uint64_t now = 0;
  ControlReply Do(const std::string& line) { return control.Execute(line, now); }
};

TEST(ControlInterpreter, RejectsMalformedCommands) {
  // Each line lacks a word, names something unknown, or carries a value of the wrong form. "set
  // power off after 0" shows that a zero count is refused as well.
  const char* bad[] = {"",
                       "set",
                       "set cover",
                       "set cover ajar",
                       "set paper low",
                       "set power maybe",
                       "set pin 3",
                       "set delay -5",
                       "set delay 5ms",
                       "set identity bad",
                       "inject",
                       "inject 1G",
                       "inject 123",
                       "get",
                       "get nothing",
                       "wait bytes 10",
                       "wait bytes x 100",
                       "wait drawer ajar 100",
                       "wait soon 1 1",
                       "frobnicate",
                       "set model laser",
                       "get bytes many",
                       "set power off after",
                       "set power off after 0",
                       "set power on after 5",
                       "set power off later 5",
                       "wait power maybe 100"};
  for (const char* line : bad) {
    // A fresh fixture for each line keeps one line's effects from reaching the next.
    Fixture f;
    const ControlReply r = f.Do(line);
    EXPECT_FALSE(r.error.empty()) << "'" << line << "' was accepted";
    // A rejected line must not return a wait predicate.
    EXPECT_FALSE(r.until) << line;
  }
}

TEST(ControlInterpreter, SettingsReachThePrinterAndTheLink) {
  Fixture f;
  struct Case {
    const char* line;
    std::function<bool(const PrinterCore&)> holds;
  } cases[] = {
      {"set cover open", [](const PrinterCore& c) { return c.State().coverOpen; }},
      {"set paper near", [](const PrinterCore& c) { return c.State().paper == Paper::NearEnd; }},
      {"set drawer open", [](const PrinterCore& c) { return c.State().drawerOpen; }},
      {"set online off", [](const PrinterCore& c) { return !c.State().onlineSwitch; }},
      {"set identity none",
       [](const PrinterCore& c) { return c.Identity() == IdentityMode::None; }},
      {"set model impact", [](const PrinterCore& c) { return c.GetModel() == Model::Impact; }},
      {"set power off", [](const PrinterCore& c) { return !c.PowerOn(); }},
  };
  // The cases run in order on the same fixture, so "set power off" comes last and the earlier
  // settings are made with power on.
  for (const auto& c : cases) {
    EXPECT_TRUE(f.Do(c.line).error.empty()) << c.line;
    EXPECT_TRUE(c.holds(f.core)) << c.line;
  }
  // Only the link calls of the second loop are compared.
  f.link.calls.clear();
  for (const char* line :
       {"set power on", "set cts 0", "set dsr 0", "set stall on", "set baud 9600", "set accept off",
        "drop", "discard", "set flow off", "set flow on"}) {
    EXPECT_TRUE(f.Do(line).error.empty()) << line;
  }
  EXPECT_EQ(f.link.calls,
            (std::vector<std::string>{"lines 11", "lines 01", "lines 00", "stall on", "baud 9600",
                                      "accept off", "drop", "discard", "flow off", "flow on"}));
  // The lines drop with the power, whatever was set.
  f.Do("set cts 1");
  f.Do("set dsr 1");
  f.link.calls.clear();
  // Both lines were high, and cutting the power still brings them down in one call.
  f.Do("set power off");
  EXPECT_EQ(f.link.calls, std::vector<std::string>{"lines 00"});
}

// A power cut mid-job is set up from the control channel, shown in the state, and waited for.
TEST(ControlInterpreter, PowerCutAfterAByteCount) {
  Fixture f;
  ASSERT_TRUE(f.Do("set power off after 3").error.empty());
  // The cut is only armed: power stays on until the count is reached.
  EXPECT_TRUE(f.core.PowerOn());
  EXPECT_TRUE(f.link.calls.empty()) << "the lines drop with the cut, not before";
  EXPECT_NE(f.Do("get state").data.at(0).find("power=on cutafter=3 "), std::string::npos);
  const ControlReply wait = f.Do("wait power off 1000");
  ASSERT_TRUE(wait.until);
  EXPECT_FALSE(wait.until());
  const std::vector<uint8_t> bytes{'a', 'b', 'c', 'd'};
  // Four bytes arrive, but the cut falls after 3, so the count stays 3 and cutafter returns to 0.
  f.core.Receive(bytes.data(), bytes.size(), 0);
  EXPECT_TRUE(wait.until());
  EXPECT_NE(f.Do("get state").data.at(0).find("power=off cutafter=0 "), std::string::npos);
  EXPECT_EQ(f.Do("get count").data, std::vector<std::string>{"3"});
  ASSERT_TRUE(f.Do("set power on").error.empty());
  EXPECT_TRUE(f.Do("wait power on 1000").until());
}

TEST(ControlInterpreter, ReportsWhatWasPrintedAndReceived) {
  Fixture f;
  // These bytes are two text lines, a backslash and E9 ending in a line feed, and an ESC p kick
  // with t1=0x32 and t2=0x64.
  const std::vector<uint8_t> bytes{'h',  'i',  0x0A, 'o',  'k',  0x0A, 0x5C,
                                   0xE9, 0x0A, 0x1B, 0x70, 0x30, 0x32, 0x64};
  f.core.Receive(bytes.data(), bytes.size(), 0);
  // A printed line "ok" must not end the answer: data lines carry their prefix.
  EXPECT_EQ(f.Do("get printed").Render(), "= hi\n= ok\n= \\\\\\xE9\nok\n");
  EXPECT_EQ(f.Do("get bytes 5").data, std::vector<std::string>{"1B 70 30 32 64"});
  EXPECT_EQ(f.Do("get count").data, std::vector<std::string>{"14"});
  // The pulse times are double the kick's bytes: 0x32 (50) gives on=100 and 0x64 (100) gives
  // off=200.
  EXPECT_EQ(f.Do("kicks").data, std::vector<std::string>{"pin=2 on=100 off=200 opens=1"});
  const auto commands = f.Do("get commands").data;
  ASSERT_FALSE(commands.empty());
  EXPECT_EQ(commands.back(), "ESC p: 1B 70 30 32 64");
  EXPECT_EQ(f.Do("get bogus").Render(), "err unknown name bogus\n");
  EXPECT_TRUE(f.Do("clear").error.empty());
  EXPECT_TRUE(f.Do("get printed").data.empty());
  EXPECT_EQ(f.Do("get count").data, std::vector<std::string>{"0"});
}

TEST(ControlInterpreter, InjectedBytesGoOutAtOnce) {
  Fixture f;
  // Hex bytes may be separate or run together, as "0f00" gives 0F 00, and they are due at once, at
  // time 0.
  EXPECT_TRUE(f.Do("inject 14 00 0f00").error.empty());
  EXPECT_EQ(f.core.TakeDueOutput(0), (std::vector<uint8_t>{0x14, 0x00, 0x0F, 0x00}));
}

TEST(ControlInterpreter, WaitsHoldUntilTheConditionIsMet) {
  Fixture f;
  const ControlReply bytes = f.Do("wait bytes 3 1000");
  ASSERT_TRUE(bytes.until);
  // waitMs carries the limit given in the command; the predicate itself only checks the condition.
  EXPECT_EQ(bytes.waitMs, 1000u);
  EXPECT_FALSE(bytes.until());
  const ControlReply drawer = f.Do("wait drawer open 1000");
  ASSERT_TRUE(drawer.until);
  EXPECT_FALSE(drawer.until());
  const std::vector<uint8_t> kick{0x1B, 0x70, 0x30, 0x32, 0x64};
  f.core.Receive(kick.data(), kick.size(), 0);
  EXPECT_TRUE(bytes.until());
  // The kick alone does not open the drawer; it opens only once the core's clock has advanced.
  f.core.Advance(1000);
  EXPECT_TRUE(drawer.until());
}

}  // namespace
}  // namespace sim
}  // namespace escpos
