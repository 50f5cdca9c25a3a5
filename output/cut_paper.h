// CutPaper after the state checks: the cut the configuration asks for, with
// the drawer pulse and the top logo that go with it.
#pragma once

#include "output/setter_submissions.h"

namespace escpos {

// What CutPaper reads of the settings record, the properties and the port.
struct CutPaperSettings {
  bool dotPrint = false;     // IsDotPrint: impact models cut by Percentage
  long drawerOpen = 0;       // DrawerOpen: not 0 pulses the drawer before the cut
  bool drawerClosed = true;  // the port's m_DrawerState reads 0
  int cutMethod = 0;  // CutMethod: 1 cut at once, 2 five line feeds first, else feed to the cutter
  long recLinesToPaperCut = 5;  // RecLinesToPaperCut
  int topLogo = 0;              // TopLogo 0..6: stored image printed after the cut
  int topLogoAlign = 0;         // TopLogoAlign 0 left, 2 right, else centre
};

// The cut, then (TopLogo above 0) the justification and the stored image.
// Every submission carries an OutputID. The cut's result is the answer when
// it fails, and the logo is then not sent; otherwise the logo's is.
SubmissionPlan BuildCutPaper(long percentage, const CutPaperSettings& settings);

}  // namespace escpos
