#include "output/cut_paper.h"

#include <string>

namespace escpos {
namespace {

const std::string kFullCut("\x1B\x69", 2);
const std::string kPartialCut("\x1B\x6D", 2);
// Pin 2, 200 ms on, 400 ms off, then the partial cut: the drawer opens first.
const std::string kDrawerPulseThenCut("\x1B\x70\x30\x64\xC8\x1B\x6D", 7);
const std::string kFiveFeedsThenCut("\x0A\x0A\x0A\x0A\x0A\x1B\x6D", 7);
const std::string kSpacing60FiveFeedsThenCut("\x1B\x33\x3C\x0A\x0A\x0A\x0A\x0A\x1B\x6D", 10);
// CR LF, then GS V 66 0: feed to the cutting position and cut partially.
const std::string kFeedToCutter("\x0D\x0A\x1D\x56\x42\x00", 6);

const std::string& CutBytes(long percentage, const CutPaperSettings& settings) {
  if (settings.dotPrint) return percentage == 100 ? kFullCut : kPartialCut;
  if (settings.drawerOpen != 0) return settings.drawerClosed ? kDrawerPulseThenCut : kPartialCut;
  if (settings.cutMethod == 1) return kPartialCut;
  if (settings.cutMethod == 2)
    return settings.recLinesToPaperCut == 5 ? kFiveFeedsThenCut : kSpacing60FiveFeedsThenCut;
  return kFeedToCutter;
}

}  // namespace

SubmissionPlan BuildCutPaper(long percentage, const CutPaperSettings& settings) {
  SubmissionPlan plan = SingleSubmission(CutBytes(percentage, settings));
  if (settings.topLogo <= 0) return plan;
  const char justify = settings.topLogoAlign == 0   ? '\x30'
                       : settings.topLogoAlign == 2 ? '\x32'
                                                    : '\x31';
  // The justification's own result does not decide the answer; the image's does.
  plan.steps.push_back(Submission{std::string{'\x1B', '\x61', justify}, false, false});
  const std::string logo{'\x1C', '\x70', static_cast<char>(settings.topLogo), '\x30', '\x1B',
                         '\x61', '\x30'};
  plan.steps.push_back(Submission{logo, false, true});
  return plan;
}

}  // namespace escpos
