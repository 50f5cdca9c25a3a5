// Runs a submission plan against a fake output routine that records what it
// was handed and answers from a script (0 once the script runs out).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "output/setter_submissions.h"
#include "tests/output-text/byte_text.h"

namespace escpos_test {

struct RecordingSubmitter {
  std::vector<long> answers;      // result of the 1st, 2nd, ... submission
  std::vector<std::string> sent;  // hex of each submission, "!" appended when it has no OutputID

  long Run(const escpos::SubmissionPlan& plan) {
    return escpos::RunSubmissionPlan(plan, [this](const std::string& bytes, bool noOutputId) {
      const std::size_t index = sent.size();
      sent.push_back(Hex(bytes) + (noOutputId ? " !" : ""));
      return index < answers.size() ? answers[index] : 0L;
    });
  }
};

}  // namespace escpos_test
