// RotatePrint after the Claimed/DeviceEnabled checks. Rotated printing runs
// through page mode: rotating selects page mode and the print direction;
// returning to normal sizes the page from the widest rotated line, prints it
// and goes back to standard mode.
#pragma once

#include "output/setter_submissions.h"
#include "output/text_preparation.h"
#include "output/translator.h"

namespace escpos {

constexpr long kRotationNormal = 1;
constexpr long kRotationRight90 = 257;
constexpr long kRotationLeft90 = 258;

struct RotatePrintOutcome {
  SubmissionPlan plan;   // one submission with an OutputID, or a refusal
  int sidewaysMode = 0;  // m_nSidewaysMode afterwards: 1 left, 2 right, 0 normal
};

// Station other than 2, an impact printer or a Rotation other than 1, 257
// and 258: 106, nothing sent and nothing changed (an unknown rotation would
// otherwise send an empty block). Rotating resets the widest line count.
// Returning to normal first sends, with a line end, rotated text that is
// still waiting for one, so it is on the page instead of lost; the page
// height is 24 dots per column of the widest line (a line already sent
// without its line end counts too), limited to
// RecSidewaysMaxChars columns. `translator` and `sideways` are updated only
// when the call is not refused.
RotatePrintOutcome BuildRotatePrint(long station, long rotation, bool thermal,
                                    long recSidewaysMaxChars, int sidewaysMode,
                                    TranslatorState& translator, SidewaysText& sideways);

}  // namespace escpos
