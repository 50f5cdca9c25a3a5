#include "output/rotate_print.h"

#include <string>

namespace escpos {
namespace {

const std::string kPageModeBottomToTop("\x1B\x4C\x1B\x54\x31", 5);
const std::string kPageModeTopToBottom("\x1B\x4C\x1B\x54\x33", 5);

// ESC W 0,0 512 x h, ESC FF (print the page), ESC S (standard mode).
std::string PrintRotatedPage(long columns) {
  long h = 24 * columns;
  if (h > 0xFFFF) h = 0xFFFF;
  std::string bytes("\x1B\x57\x00\x00\x00\x00\x00\x02", 8);
  bytes += static_cast<char>(h & 0xFF);
  bytes += static_cast<char>((h >> 8) & 0xFF);
  bytes += std::string("\x1B\x0C\x1B\x53", 4);
  return bytes;
}

}  // namespace

RotatePrintOutcome BuildRotatePrint(long station, long rotation, bool thermal,
                                    long recSidewaysMaxChars, int sidewaysMode,
                                    TranslatorState& translator, SidewaysText& sideways) {
  RotatePrintOutcome outcome;
  outcome.sidewaysMode = sidewaysMode;
  if (station != 2 || !thermal ||
      (rotation != kRotationNormal && rotation != kRotationLeft90 &&
       rotation != kRotationRight90)) {
    outcome.plan = Refusal(106);
    return outcome;
  }
  if (rotation == kRotationLeft90 || rotation == kRotationRight90) {
    translator.sidewaysMaxColumns = 0;
    outcome.sidewaysMode = rotation == kRotationLeft90 ? 1 : 2;
    outcome.plan =
        SingleSubmission(rotation == kRotationLeft90 ? kPageModeBottomToTop : kPageModeTopToBottom);
    return outcome;
  }
  outcome.sidewaysMode = 0;
  std::string bytes = FlushPendingSidewaysText(sideways, translator);
  // A line sent without its line end (a block that ended in mid-line) is on the page as well:
  // a page sized without it would cut it off.
  if (translator.lineInProgress && translator.carriedColumns > translator.sidewaysMaxColumns)
    translator.sidewaysMaxColumns = translator.carriedColumns;
  translator.lineInProgress = false;
  translator.carriedColumns = 0;
  long columns = translator.sidewaysMaxColumns;
  if (columns > recSidewaysMaxChars) columns = recSidewaysMaxChars;
  if (columns < 0) columns = 0;
  translator.sidewaysMaxColumns = columns;
  bytes += PrintRotatedPage(columns);
  outcome.plan = SingleSubmission(bytes);
  return outcome;
}

}  // namespace escpos
