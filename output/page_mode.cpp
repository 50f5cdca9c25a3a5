/*
 * Builds the submission plans of PageModePrint and ClearPrintArea and the outcomes of the
 * page-mode property setters. Page control goes through AddPageStep, whose steps count toward the
 * method's result and carry the no-identifier flag. The position setters check the range, store
 * the value and convert it with PageModePositionUnits into a two-byte little-endian command whose
 * result is ignored.
 */
#include "output/page_mode.h"

#include <string>

namespace escpos {
namespace {

const std::string kSelectPageMode("\x1B\x4C", 2);
const std::string kPrintPage("\x1B\x0C", 2);
const std::string kSelectStandardMode("\x1B\x53", 2);
const std::string kCancel("\x18", 1);

void AddPageStep(SubmissionPlan& plan, const std::string& bytes) {
  plan.steps.push_back(Submission{bytes, true, true});
}

// Values outside 0..limit return the default outcome: not stored, empty plan. For n = 512 the
// units are 512 x 3600 / 254 = 7256 (0x1C58), sent as 0x58 then 0x1C.
PageModeSetterOutcome Position(long n, long limit, char first, char second) {
  PageModeSetterOutcome outcome;
  if (n < 0 || n > limit) return outcome;
  outcome.stored = true;
  outcome.value = n;
  const long p = PageModePositionUnits(n);
  const std::string command{first, second, static_cast<char>(p & 0xFF),
                            static_cast<char>((p >> 8) & 0xFF)};
  // Sent, but its result is not the setter's: ResultCode stays 0.
  outcome.plan.steps.push_back(Submission{command, true, false});
  return outcome;
}

}  // namespace

SubmissionPlan BuildPageModePrint(long control) {
  SubmissionPlan plan;
  switch (control) {
    case 1: AddPageStep(plan, kSelectPageMode); break;
    case 2: AddPageStep(plan, kPrintPage); break;
    // Both steps count, so RunSubmissionPlan skips the return to standard mode when the page print
    // fails.
    case 3:
      AddPageStep(plan, kPrintPage);
      AddPageStep(plan, kSelectStandardMode);
      break;
    case 4: AddPageStep(plan, kCancel); break;
    default: return Refusal(106);
  }
  return plan;
}

SubmissionPlan BuildClearPrintArea() {
  SubmissionPlan plan;
  AddPageStep(plan, kCancel);
  return plan;
}

long PageModePositionUnits(long n) {
  // Integer form of n / 25.4 x 360, so the truncation is exact; wide enough
  // that no long overflows on the way.
  const long long units = static_cast<long long>(n) * 3600 / 254;
  if (units > 2147483647LL) return 2147483647L;
  if (units < -2147483647LL) return -2147483647L;
  return static_cast<long>(units);
}

PageModeSetterOutcome BuildPageModeHorizontalPosition(long n) {
  return Position(n, kPageModeMaxHorizontal, '\x1B', '\x24');
}

PageModeSetterOutcome BuildPageModeVerticalPosition(long n) {
  return Position(n, kPageModeMaxVertical, '\x1D', '\x24');
}

PageModeSetterOutcome BuildPageModePrintDirection(long n) {
  PageModeSetterOutcome outcome;
  if (n <= 4) {
    outcome.stored = true;
    outcome.value = n;
  }
  return outcome;
}

PageModeSetterOutcome BuildPageModeStation(long) { return PageModeSetterOutcome{}; }

PageModeSetterOutcome BuildPageModePrintArea() { return PageModeSetterOutcome{}; }

}  // namespace escpos
