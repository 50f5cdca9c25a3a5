/*
 * Runs and constructs the plans the builders return: RunSubmissionPlan sends each step through
 * `submit` unless the plan is already a refusal, and answers from the last counted step, or the
 * plan's resultCode when no step counts.
 */
#include "output/setter_submissions.h"

#include <utility>

namespace escpos {

long RunSubmissionPlan(const SubmissionPlan& plan, const SubmitFunction& submit) {
  long result = plan.resultCode;
  if (result != 0) return result;
  for (const Submission& step : plan.steps) {
    const long stepResult = submit(step.bytes, step.noOutputId);
    if (!step.resultCounts) continue;
    result = stepResult;
    if (result != 0) break;
  }
  return result;
}

SubmissionPlan SingleSubmission(std::string bytes, bool noOutputId) {
  SubmissionPlan plan;
  plan.steps.push_back(Submission{std::move(bytes), noOutputId, true});
  return plan;
}

SubmissionPlan Refusal(long resultCode) {
  SubmissionPlan plan;
  plan.resultCode = resultCode;
  return plan;
}

}  // namespace escpos
