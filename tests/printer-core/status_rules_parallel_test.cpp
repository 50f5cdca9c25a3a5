// The parallel library's status reporting: the four memories after enabling, the port's codes
// with and without PowerNotify, and what each status-change code does to the properties.
#include "service/status_rules_parallel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace printer_core {
namespace {

struct ParallelRun {
  std::vector<long> events;
  StatusProperties props;
  bool imagesLost = false;
};

ParallelRun Drive(bool powerNotify, const std::vector<long>& polls) {
  ParallelStatusMonitor monitor;
  monitor.OnClaim();
  monitor.OnEnable();
  ParallelRun run;
  run.props.ErrorLevel = 7;  // not a real level: shows where it is kept
  for (long status : polls) {
    const PollOutcome out = monitor.Poll(status, false, powerNotify);
    EXPECT_FALSE(out.powerState.has_value()) << "PowerState only through the status codes";
    run.imagesLost |= out.clearDownloaded;
    for (long code : out.codes) {
      const StatusEffect effect = ParallelEffectOf(code);
      ApplyEffect(effect, &run.props);
      run.events.push_back(effect.StatusUpdateData);
    }
  }
  return run;
}

TEST(ParallelStatusMonitor, EventsByPortCodeAndPowerNotify) {
  struct Case {
    const char* what;
    bool powerNotify;
    std::vector<long> polls;
    std::vector<long> events;
  };
  const long ok = kPortReady, cover = kPortCoverOpen, paper = kPortPaperEnd,
             stopped = kPortNotAccepting, offline = kPortOffline;
  const Case cases[] = {
      {"enabling an online printer, PowerNotify 0", false, {ok, ok}, {2001, 12, 26}},
      {"enabling an online printer, PowerNotify 1", true, {ok, ok}, {2001, 2001, 12, 26}},
      {"cover opens and closes, PowerNotify 1",
       true,
       {ok, cover, cover, ok},
       {2001, 2001, 12, 26, 11, 2003, 2001, 12}},
      {"cover opens and closes, PowerNotify 0", false, {ok, cover, ok}, {2001, 12, 26, 11, 12}},
      {"paper runs out, PowerNotify 1",
       true,
       {ok, paper, ok},
       {2001, 2001, 12, 26, 24, 2003, 2001, 26}},
      {"paper end while the cover was reported open: the paper event alone",
       false,
       {ok, cover, paper},
       {2001, 12, 26, 11, 24}},
      {"the cover opens after that paper end",
       false,
       {ok, cover, paper, cover},
       {2001, 12, 26, 11, 24, 11}},
      {"stops taking data, PowerNotify 1",
       true,
       {ok, stopped, stopped, ok},
       {2001, 2001, 12, 26, 2004, 2001}},
      {"stops taking data, PowerNotify 0: nothing",
       false,
       {ok, stopped, stopped, ok},
       {2001, 12, 26}},
      {"offline reports nothing", true, {ok, offline, ok}, {2001, 2001, 12, 26}},
      {"a first poll that finds the cover open", true, {cover}, {11, 2003}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.events, Drive(c.powerNotify, c.polls).events) << c.what;
}

TEST(ParallelStatusMonitor, OfflineLosesTheDownloadsAndTheOtherCodesDoNot) {
  EXPECT_TRUE(Drive(true, {kPortReady, kPortOffline}).imagesLost);
  EXPECT_FALSE(
      Drive(true, {kPortReady, kPortNotAccepting, kPortCoverOpen, kPortPaperEnd}).imagesLost);
}

TEST(ParallelEffectOf, OfflineAndNotTakingData) {
  ParallelRun cover = Drive(true, {kPortReady, kPortCoverOpen});
  EXPECT_EQ(OPOS_PS_OFFLINE, cover.props.PowerState);
  EXPECT_EQ(PTR_EL_FATAL, cover.props.ErrorLevel);
  EXPECT_EQ(ErrorText::None, cover.props.errorText);
  EXPECT_EQ(1, cover.props.CoverOpen);

  ParallelRun stopped = Drive(true, {kPortReady, kPortNotAccepting});
  EXPECT_EQ(OPOS_PS_OFF_OFFLINE, stopped.props.PowerState);
  EXPECT_STREQ("An unrecoverable error has occurred.", ErrorTextString(stopped.props.errorText));
  EXPECT_EQ(PTR_EL_NONE, stopped.props.ErrorLevel) << "kept from the poll before";

  // The other codes are the reference's.
  for (long code : {1L, 8L, 2048L, 8192L, 32768L})
    EXPECT_EQ(EffectOf(code).StatusUpdateData, ParallelEffectOf(code).StatusUpdateData) << code;
  EXPECT_FALSE(ParallelEffectOf(4).known);
}

TEST(ParallelGetPrinterStatus, ReceiptAnswersThePortCode) {
  for (long code : {0L, 201L, 203L, 2002L, 106L})
    EXPECT_EQ(code, ParallelGetPrinterStatus(PTR_S_RECEIPT, code).result);
  EXPECT_EQ(106, ParallelGetPrinterStatus(1, 0).result);
  EXPECT_FALSE(ParallelGetPrinterStatus(PTR_S_RECEIPT, 2002).powerState.has_value());
}

// The interactive check's Start after a status other than 0, by the two rule sets a build can
// name: the faults with a property of their own are extended results in both; the port's other
// codes (the parallel port's 106 offline, 2002 not taking data, an unknown one) are 111 with
// the unrecoverable code, or the code itself with ResultCodeExtended left alone.
TEST(StatusRules, CheckHealthStartFaultByRuleSet) {
  struct Case {
    long status;
    long flagResult, flagExtended;
    long portResult, portExtended;  // -1: ResultCodeExtended is not written
  };
  const Case cases[] = {
      {201, 114, 201, 114, 201},   {203, 114, 203, 114, 203},     {2004, 114, 2004, 114, 2004},
      {106, 111, 100003, 106, -1}, {2002, 111, 100003, 2002, -1}, {111, 111, 100003, 111, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("status " + std::to_string(c.status));
    const CheckHealthStartAnswer flag = FlagStatusRules::StartFault(c.status);
    EXPECT_EQ(c.flagResult, flag.result);
    EXPECT_EQ(c.flagExtended, flag.extended.value_or(-1));
    const CheckHealthStartAnswer port = PortCodeStatusRules::StartFault(c.status);
    EXPECT_EQ(c.portResult, port.result);
    EXPECT_EQ(c.portExtended, port.extended.value_or(-1));
  }
  // The output paths' check: the power-off flag decides only where the flags rule.
  EXPECT_EQ(2004, FlagStatusRules::PrinterStatus(PTR_S_RECEIPT, 0, true, true).result);
  EXPECT_EQ(0, PortCodeStatusRules::PrinterStatus(PTR_S_RECEIPT, 0, true, true).result);
  EXPECT_FALSE(PortCodeStatusRules::PrinterStatus(PTR_S_RECEIPT, 0, true, true).powerState);
}

}  // namespace
}  // namespace printer_core
