// The application's answer to the Errors of a printer that does not confirm what it was sent,
// each from the printer's first confirmed group (A) on. One meaning for each answer: retry
// writes again what the printer did not confirm; clear and continue give it up (it completes no
// more and is not written again); the output queued after the Error completes either way, and
// nothing completes that the printer did not print. The faults:
// - skipped answer: the printer answers the request after group C while the one after group B
//   is unanswered, so it lost what lay between;
// - silent printer: nothing confirms group B for 3 s, the request is asked again, still nothing;
// - power lost unseen: the printer loses its power while B goes out and its line shows nothing
//   (a serial printer whose modem lines stay on, a parallel one); it is back at once, or only
//   once the Error came;
// - answers behind a skipped one: B's answer is lost, and those of C to F arrive in one read, so
//   C's skips B's and D to F's arrive behind it;
// - late answers: a printer that is only slow (its answer to B's request comes after the request
//   was asked again, and before that one's): no Error, nothing printed twice.
// Runs against the rig's library and its simulated printer (tests/support/run_sim_e2e.sh).
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "sim/sim_control.h"
#include "tests/support/control_object.h"
#include "tests/support/sim_e2e.h"

using namespace testco;

namespace {

constexpr DWORD kEventWaitMs = 5000;
// An Error of unconfirmed output comes after the confirmation waits (3 s, asked again, 3 s).
constexpr DWORD kUnconfirmedWaitMs = 20000;

enum : long { kOutputId = 5, kAsyncMode = 8001 };

escpos::sim::SimControl& g_sim = Sim();

std::vector<long> OfKind(const std::vector<SinkEvent>& events, SinkEventKind kind) {
  std::vector<long> out;
  for (const SinkEvent& e : events)
    if (e.kind == kind) out.push_back(e.value);
  return out;
}

long PrintLine(ControlObject& co, const std::string& line) {
  long count = static_cast<long>(line.size());
  std::string text = line;
  return co.CallResultCode("DirectIO", {DispatchArg::Long(110), DispatchArg::LongRef(&count),
                                        DispatchArg::StringRef(&text)});
}

enum class Fault {
  SkippedAnswer,
  SilentPrinter,
  PowerLostUnseen,
  PowerOffUntilError,
  AnswersBehind,
  LateAnswers
};

struct AnswerCase {
  const char* name;
  Fault fault;
  long response;
  // The groups that complete, in the order they complete, and the groups printed, in order:
  // "A" before the fault, the last letter queued after the Error was answered.
  const char* completed;
  const char* printed;
};

const AnswerCase kAnswerCases[] = {
    {"skipped_answer_retry", Fault::SkippedAnswer, 11, "ABCD", "ABCBCD"},
    {"skipped_answer_clear", Fault::SkippedAnswer, 12, "AD", "ABCD"},
    {"skipped_answer_continue", Fault::SkippedAnswer, 13, "AD", "ABCD"},
    {"silent_printer_retry", Fault::SilentPrinter, 11, "ABD", "ABBD"},
    {"silent_printer_clear", Fault::SilentPrinter, 12, "AD", "ABD"},
    {"silent_printer_continue", Fault::SilentPrinter, 13, "AD", "ABD"},
    {"power_lost_unseen_retry", Fault::PowerLostUnseen, 11, "ABD", "ABD"},
    {"power_lost_unseen_clear", Fault::PowerLostUnseen, 12, "AD", "AD"},
    {"power_lost_unseen_continue", Fault::PowerLostUnseen, 13, "AD", "AD"},
    {"power_off_until_error_retry", Fault::PowerOffUntilError, 11, "ABD", "ABD"},
    {"power_off_until_error_clear", Fault::PowerOffUntilError, 12, "AD", "AD"},
    {"power_off_until_error_continue", Fault::PowerOffUntilError, 13, "AD", "AD"},
    {"answers_behind_retry", Fault::AnswersBehind, 11, "ADEFBCG", "ABCDEFBCG"},
    {"answers_behind_clear", Fault::AnswersBehind, 12, "ADEFG", "ABCDEFG"},
    {"answers_behind_continue", Fault::AnswersBehind, 13, "ADEFG", "ABCDEFG"},
    {"late_answers", Fault::LateAnswers, 11, "ABD", "ABD"},
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

// The groups queued, in order.
std::string Queued(Fault fault) {
  switch (fault) {
    case Fault::SkippedAnswer: return "ABCD";
    case Fault::AnswersBehind: return "ABCDEFG";
    default: return "ABD";
  }
}

// The lines of group `name`: B is long enough to be followed by a confirmation request of its
// own even while C is queued behind it (more than 512 bytes).
std::vector<std::string> GroupLines(char name) {
  const int count = name == 'B' ? 9 : 1;
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) {
    char text[80];
    std::snprintf(text, sizeof text, "%c line %03d %s", name, i,
                  "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz");
    lines.push_back(text);
  }
  return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

class ErrorAnswer : public SimPrinterE2E, public ::testing::WithParamInterface<AnswerCase> {
 protected:
  ErrorAnswer() : SimPrinterE2E("ErrorAnswerE2E") {}

  void SetUp() override {
    SimPrinterE2E::SetUp();
    if (HasFatalFailure()) return;
    SimDo({"set pidloss 0", "set pidhold off", "set modemhold off", "set stall off",
           "set blackhole off", "set baud 0", "set cover closed", "set paper ok", "set power on",
           "set model thermal", "clear"});
    if (HasFatalFailure()) return;
    ASSERT_EQ(ERROR_SUCCESS, WriteEntry(RigValues("ThermalReceipt")));
  }
};

TEST_P(ErrorAnswer, RetryWritesAgainWhatWasNotConfirmedAndTheOtherAnswersGiveItUp) {
  const AnswerCase& c = GetParam();
  const bool unseenPower =
      c.fault == Fault::PowerLostUnseen || c.fault == Fault::PowerOffUntilError;
  // Only there the printer goes off while its line shows nothing: on TCP the connection ends, a
  // USB printer leaves the bus.
  if (unseenPower && Rig().transport != "com" && Rig().transport != "lpt")
    GTEST_SKIP() << "the " << Rig().transport << " line shows a printer that goes off";
  ControlObject co(DeviceClass::POSPrinter);
  OpenClaimEnableObject(co);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(WaitForStatusTail(co, {26})) << "the ready printer's first report";
  co.SetPropertyNumber(kAsyncMode, 1);
  co.sink().SetErrorResponse(c.response);
  SimDo({"clear"});
  co.sink().ClearEvents();

  const std::string queued = Queued(c.fault);
  const long firstId = co.GetPropertyNumber(kOutputId) + 1;
  const auto idOf = [&](char group) { return firstId + static_cast<long>(queued.find(group)); };
  const auto hasCompleted = [](long id) {
    return [id](const std::vector<SinkEvent>& e) {
      const std::vector<long> ids = OfKind(e, SinkEventKind::OutputComplete);
      return std::find(ids.begin(), ids.end(), id) != ids.end();
    };
  };
  const auto print = [&](char group) { return PrintLine(co, Joined(GroupLines(group))); };
  ASSERT_EQ(0, print('A'));
  ASSERT_TRUE(co.sink().WaitUntil(hasCompleted(idOf('A')), kEventWaitMs)) << "A never completed";

  switch (c.fault) {
    case Fault::SkippedAnswer:
      // The answer to B's request is lost; C's comes.
      ASSERT_TRUE(g_sim.Do("set pidloss 1"));
      ASSERT_EQ(0, print('B'));
      ASSERT_EQ(0, print('C'));
      break;
    case Fault::SilentPrinter:
      // The answers to B's request and to the one asked again are lost.
      ASSERT_TRUE(g_sim.Do("set pidloss 2"));
      ASSERT_EQ(0, print('B'));
      break;
    case Fault::PowerLostUnseen:
    case Fault::PowerOffUntilError: {
      // The power goes inside B's first line (or before it, when status requests come first),
      // and with it whatever follows, B's request included: nothing of B prints.
      ASSERT_TRUE(g_sim.Do("set modemhold on"));
      ASSERT_TRUE(g_sim.Do("set power off after 20"));
      ASSERT_EQ(0, print('B'));
      ASSERT_TRUE(g_sim.Do("wait power off 10000"));
      if (c.fault == Fault::PowerLostUnseen) {
        ASSERT_TRUE(g_sim.Do("set power on"));
      } else {
        // The operator switches it on again before the application answers.
        co.sink().SetBeforeErrorAnswer([]() { g_sim.Do("set power on"); });
      }
      break;
    }
    case Fault::AnswersBehind: {
      // B's answer is lost; C's to F's are held, each group queued once the printer printed and
      // answered the one before, and then all of them arrive together.
      ASSERT_TRUE(g_sim.Do("set pidhold on"));
      ASSERT_TRUE(g_sim.Do("set pidloss 1"));
      ASSERT_EQ(0, print('B'));
      ASSERT_TRUE(g_sim.Do("wait pidlost 1 10000"));
      int answered = static_cast<int>(std::stol(g_sim.Value("get pid")));
      for (char group : std::string("CDEF")) {
        ASSERT_EQ(0, print(group));
        ASSERT_TRUE(g_sim.Do("wait pid " + std::to_string(++answered) + " 10000")) << group;
      }
      ASSERT_TRUE(g_sim.Do("set pidhold off"));
      break;
    }
    case Fault::LateAnswers: {
      // Held until the printer has B's request and the one asked again.
      ASSERT_TRUE(g_sim.Do("set pidhold on"));
      const long answered = std::stol(g_sim.Value("get pid"));
      ASSERT_EQ(0, print('B'));
      ASSERT_TRUE(g_sim.Do("wait pid " + std::to_string(answered + 2) + " 20000"));
      ASSERT_TRUE(g_sim.Do("set pidhold off"));
      break;
    }
  }
  const size_t errorsExpected = c.fault == Fault::LateAnswers ? 0 : 1;
  const auto hasError = [](const std::vector<SinkEvent>& e) {
    return std::any_of(e.begin(), e.end(),
                       [](const SinkEvent& x) { return x.kind == SinkEventKind::Error; });
  };
  if (errorsExpected != 0) {
    ASSERT_TRUE(co.sink().WaitUntil(hasError, kUnconfirmedWaitMs)) << "no Error";
  }

  // The last group is queued once the others settled: every group before it that completes has.
  const char last = queued.back();
  for (const char* g = c.completed; *g && *g != last; ++g) {
    ASSERT_TRUE(co.sink().WaitUntil(hasCompleted(idOf(*g)), kUnconfirmedWaitMs))
        << *g << " never completed";
  }
  ASSERT_EQ(0, print(last));
  ASSERT_TRUE(co.sink().WaitUntil(hasCompleted(idOf(last)), kUnconfirmedWaitMs))
      << last << " never completed";

  const std::vector<SinkEvent> events = co.sink().Events();
  std::vector<const SinkEvent*> errors;
  for (const SinkEvent& e : events)
    if (e.kind == SinkEventKind::Error) errors.push_back(&e);
  ASSERT_EQ(errorsExpected, errors.size());
  if (errorsExpected != 0) {
    EXPECT_EQ(111, errors[0]->resultCode);
    EXPECT_EQ(100003, errors[0]->resultCodeExtended);
    EXPECT_EQ(1, errors[0]->errorLocus);
  }

  std::vector<long> expectedIds;
  for (const char* g = c.completed; *g; ++g) expectedIds.push_back(idOf(*g));
  EXPECT_EQ(expectedIds, OfKind(events, SinkEventKind::OutputComplete));

  std::vector<std::string> expectedLines;
  for (const char* g = c.printed; *g; ++g)
    for (const std::string& l : GroupLines(*g)) expectedLines.push_back(l);
  // Nothing more comes: the printer answered the last group's request after every line before.
  EXPECT_EQ(expectedLines, g_sim.Send("get printed").data);
  co.sink().SetBeforeErrorAnswer(nullptr);
  co.sink().ClearErrorResponse();
  EXPECT_EQ(0, co.CallResultCode("ReleaseDevice"));
}

INSTANTIATE_TEST_SUITE_P(Answers, ErrorAnswer, ::testing::ValuesIn(kAnswerCases),
                         [](const ::testing::TestParamInfo<AnswerCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
