/*
 * Checks the status rules by feeding port answers into a StatusMonitor and turning each returned
 * code into property changes. Drive claims and enables one monitor and polls it once per
 * PortAnswer. For each code, it applies EffectOf to a StatusProperties and records the effect's
 * StatusUpdateData, so a case checks both the order of events and the final property values. The
 * parameterised cases cover the first report after enabling, cover and paper changes, and power
 * off with and without power reporting. Separate tests cover an unknown code, re-enabling, and
 * GetPrinterStatus's answer for each station.
 */
#include "service/status_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace printer_core {
namespace {

// One poll: what the port answers and its power-off flag.
struct PortAnswer {
  // Status code the port answers; Drive passes it to Poll unchanged.
  long status;
  // Passed beside the status. When true, it decides the outcome even if the status says the cover
  // is open, as PowerFlagWhileCoverOpen expects.
  bool powerOff;
};
constexpr PortAnswer kReady{kPortReady, false};
constexpr PortAnswer kCover{kPortCoverOpen, false};
constexpr PortAnswer kPaperOut{kPortPaperEnd, false};
constexpr PortAnswer kOff{kPortPowerOff, true};  // the port answers 2004 and flags power off

// Runs polls after an enabling the way the two status threads do, collecting the StatusUpdate
// data in the order they are queued.
struct PollRun {
  // StatusUpdateData of every effect, in the order the codes came back, across all polls.
  std::vector<long> events;
  // Starts as a default StatusProperties and holds the values left after the last effect.
  StatusProperties props;
  // Set once any poll asks for downloaded images to be cleared, and never reset by a later poll.
  bool imagesLost = false;
};

// Claim and enable come before the first poll, because the first poll after enabling is the one
// that reports every state afresh.
PollRun Drive(bool powerNotify, const std::vector<PortAnswer>& polls) {
  StatusMonitor monitor;
  monitor.OnClaim();
  monitor.OnEnable();
  PollRun run;
  for (const PortAnswer& p : polls) {
    PollOutcome out = monitor.Poll(p.status, p.powerOff, powerNotify);
    // Written only when the outcome carries a power state, so cases without power reporting keep
    // whatever StatusProperties starts with; those cases expect 2000.
    if (out.powerState) run.props.PowerState = *out.powerState;
    // OR-accumulated, so a later ready poll does not undo the loss; PowerOffAndOn ends ready yet
    // still expects true.
    run.imagesLost |= out.clearDownloaded;
    for (long code : out.codes) {
      StatusEffect effect = EffectOf(code);
      ApplyEffect(effect, &run.props);
      // The recorded value is the effect's StatusUpdateData rather than the raw code, so the
      // expected lists also check the code-to-effect mapping.
      run.events.push_back(effect.StatusUpdateData);
    }
  }
  return run;
}

// One scenario: whether power is reported, the polls in order, the events expected, and the
// property values expected after the last poll.
struct SequenceCase {
  const char* name;
  bool powerNotify;
  std::vector<PortAnswer> polls;
  std::vector<long> events;
  long coverOpen;
  long recEmpty;
  long powerState;
  long errorLevel;
  // Compared as text through ErrorTextString, not as an ErrorText value.
  const char* errorString;
  bool imagesLost;
};

// gtest prints a parameter through this overload, so a failure shows the case name instead of the
// struct's raw bytes.
void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.name; }

class StatusSequence : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(StatusSequence, GivesEventsAndPropertiesInOrder) {
  const SequenceCase& c = GetParam();
  PollRun run = Drive(c.powerNotify, c.polls);
  EXPECT_EQ(c.events, run.events);
  EXPECT_EQ(c.coverOpen, run.props.CoverOpen);
  EXPECT_EQ(c.recEmpty, run.props.RecEmpty);
  EXPECT_EQ(c.powerState, run.props.PowerState);
  EXPECT_EQ(c.errorLevel, run.props.ErrorLevel);
  EXPECT_STREQ(c.errorString, ErrorTextString(run.props.errorText));
  EXPECT_EQ(c.imagesLost, run.imagesLost);
}

// Worked case CoverClosesWhilePaperIsOut: the first ready poll gives 12 and 26, and the cover poll
// gives 11. The first paper-out poll gives 12 then 24, and the repeated paper-out poll gives
// nothing. It ends with CoverOpen 0, RecEmpty 1 and ErrorLevel 2. The name generator returns each
// case's name, so names must stay unique and contain only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Polls, StatusSequence,
    ::testing::Values(
        // The first poll after enabling reports every state afresh.
        SequenceCase{"ReadyWithPowerReporting",
                     true,
                     {kReady, kReady},
                     {2001, 12, 26},
                     0,
                     0,
                     2001,
                     1,
                     "",
                     false},
        SequenceCase{
            "ReadyWithoutPowerReporting", false, {kReady}, {12, 26}, 0, 0, 2000, 1, "", false},
        SequenceCase{"CoverOpened",
                     true,
                     {kReady, kCover, kCover},
                     {2001, 12, 26, 11},
                     1,
                     0,
                     2001,
                     2,
                     "Printer cover is open.",
                     false},
        SequenceCase{"CoverOpenedAndClosed",
                     true,
                     {kReady, kCover, kReady},
                     {2001, 12, 26, 11, 12},
                     0,
                     0,
                     2001,
                     1,
                     "",
                     false},
        // An open cover stands for paper present: the paper is reported only if it is out
        // once the cover closes.
        SequenceCase{
            "CoverOpenAtEnable", false, {kCover, kReady}, {11, 12}, 0, 0, 2000, 1, "", false},
        SequenceCase{"CoverOpenAtEnableWithPaperOut",
                     false,
                     {kCover, kPaperOut},
                     {11, 12, 24},
                     0,
                     1,
                     2000,
                     2,
                     "Receipt station is out of paper.",
                     false},
        // Cover open and paper out: only the cover is seen; closing it reports the cover
        // closed before the paper end.
        SequenceCase{"CoverClosesWhilePaperIsOut",
                     false,
                     {kReady, kCover, kPaperOut, kPaperOut},
                     {12, 26, 11, 12, 24},
                     0,
                     1,
                     2000,
                     2,
                     "Receipt station is out of paper.",
                     false},
        SequenceCase{"CoverClosesThenPaperLoaded",
                     false,
                     {kReady, kCover, kPaperOut, kReady},
                     {12, 26, 11, 12, 24, 26},
                     0,
                     0,
                     2000,
                     1,
                     "",
                     false},
        SequenceCase{"PaperEndAndPaperLoaded",
                     false,
                     {kReady, kPaperOut, kReady},
                     {12, 26, 24, 26},
                     0,
                     0,
                     2000,
                     1,
                     "",
                     false},
        // Paper out at enabling: the cover is taken as closed without a report, and power on
        // is reported only once the printer is ready.
        SequenceCase{"PaperOutAtEnable",
                     true,
                     {kPaperOut, kReady},
                     {24, 2001, 26},
                     0,
                     0,
                     2001,
                     1,
                     "",
                     false},
        SequenceCase{"PowerOffAndOn",
                     true,
                     {kReady, kOff, kOff, kReady},
                     {2001, 12, 26, 2004, 2001},
                     0,
                     0,
                     2001,
                     1,
                     "",
                     true},
        SequenceCase{"PowerOff",
                     true,
                     {kReady, kOff},
                     {2001, 12, 26, 2004},
                     0,
                     0,
                     2004,
                     2,
                     "Receipt station is power off.",
                     true},
        // The power-off flag wins over whatever else the port answers.
        SequenceCase{"PowerFlagWhileCoverOpen",
                     true,
                     {kReady, {kPortCoverOpen, true}},
                     {2001, 12, 26, 2004},
                     0,
                     0,
                     2004,
                     2,
                     "Receipt station is power off.",
                     true},
        // Without power reporting an off printer raises nothing but its images are lost.
        SequenceCase{"PowerOffUnreported",
                     false,
                     {kReady, {kPortPowerOff, false}, kReady},
                     {12, 26},
                     0,
                     0,
                     2000,
                     1,
                     "",
                     true},
        SequenceCase{
            "OtherFailure", true, {kReady, {111, false}}, {2001, 12, 26}, 0, 0, 2001, 1, "", true}),
    [](const ::testing::TestParamInfo<SequenceCase>& info) { return info.param.name; });

// 4 is a code whose effect has known set to false, and applying such an effect must leave every
// property as it was.
TEST(StatusRules, UnknownCodeChangesNothing) {
  StatusProperties props;
  props.CoverOpen = 1;
  props.ErrorLevel = PTR_EL_RECOVERABLE;
  props.errorText = ErrorText::CoverOpen;
  StatusEffect effect = EffectOf(4);
  EXPECT_FALSE(effect.known);
  ApplyEffect(effect, &props);
  EXPECT_EQ(1, props.CoverOpen);
  EXPECT_EQ(PTR_EL_RECOVERABLE, props.ErrorLevel);
  EXPECT_EQ(ErrorText::CoverOpen, props.errorText);
}

// Identical polls stay silent until OnEnable is called again; after that, the same cover-open
// answer is reported once more.
TEST(StatusRules, ReenablingReportsAgainButRepeatedPollsDoNot) {
  StatusMonitor monitor;
  monitor.OnClaim();
  monitor.OnEnable();
  EXPECT_EQ((std::vector<long>{STATUS_CHANGE_COVER_OPEN}),
            monitor.Poll(kPortCoverOpen, false, false).codes);
  EXPECT_TRUE(monitor.Poll(kPortCoverOpen, false, false).codes.empty());
  monitor.OnEnable();
  EXPECT_EQ((std::vector<long>{STATUS_CHANGE_COVER_OPEN}),
            monitor.Poll(kPortCoverOpen, false, false).codes);
}

// Only station 2 is answered; stations 1 and 4 give 106 and no power state. On station 2, with
// power reporting, the power-off flag overrides the port code with 2004 (port 201 becomes 2004).
// Without power reporting, the flag changes nothing and no power state is written.
TEST(GetPrinterStatus, StationAndPowerReporting) {
  struct Case {
    long station;
    long port;
    bool powerOff;
    bool powerNotify;
    long result;
    long powerState;  // 0: not written
  };
  const Case cases[] = {
      {2, 0, false, true, 0, 2001},     {2, 201, false, true, 201, 2001},
      {2, 203, false, false, 203, 0},   {2, 0, true, true, 2004, 2004},
      {2, 201, true, true, 2004, 2004}, {2, 0, true, false, 0, 0},
      {1, 0, false, true, 106, 0},      {4, 201, true, true, 106, 0},
  };
  for (const Case& c : cases) {
    PrinterStatusAnswer a = GetPrinterStatus(c.station, c.port, c.powerOff, c.powerNotify);
    SCOPED_TRACE("station " + std::to_string(c.station) + " port " + std::to_string(c.port));
    EXPECT_EQ(c.result, a.result);
    // value_or(0) turns an absent power state into 0, the value the table uses for not written.
    EXPECT_EQ(c.powerState, a.powerState.value_or(0));
  }
}

}  // namespace
}  // namespace printer_core
