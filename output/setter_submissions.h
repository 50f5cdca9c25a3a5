// What a method or property setter hands to the output routine: an ordered
// list of submissions and the rule that turns their results into the
// method's ResultCode. The builders return such a plan; the printer object
// runs it against SubmitOutput. Keeping the result rule in the plan lets it
// be tested without a port.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace escpos {

struct Submission {
  std::string bytes;         // explicit length; may hold 00 bytes
  bool noOutputId = false;   // SubmitOutput's no-identifier flag (page-mode positioning)
  bool resultCounts = true;  // its result becomes the method's; a failure ends the plan
};

struct SubmissionPlan {
  // A refusal (not 0) sends nothing and is the answer. With no step whose
  // result counts, this is also the answer after the steps are sent.
  long resultCode = 0;
  std::vector<Submission> steps;
};

// SubmitOutput on the receipt station: (bytes, no-identifier flag) -> result code.
using SubmitFunction = std::function<long(const std::string& bytes, bool noOutputId)>;

// Sends the steps in order. A step whose result counts and fails ends the
// plan with that result, so nothing that depends on it (a logo after a
// failed cut, leaving page mode after a failed print) is sent.
long RunSubmissionPlan(const SubmissionPlan& plan, const SubmitFunction& submit);

// A plan of one counted submission.
SubmissionPlan SingleSubmission(std::string bytes, bool noOutputId = false);

// A plan that sends nothing and answers `resultCode`.
SubmissionPlan Refusal(long resultCode);

}  // namespace escpos
