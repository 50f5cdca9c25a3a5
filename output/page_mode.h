// Page mode: PageModePrint's controls, ClearPrintArea and the page-mode
// property setters. Every submission here is positioning or page control, so
// it carries no OutputID and is written with the next output that has one.
// The Claimed/DeviceEnabled checks stay with the caller; the setters take
// their value whether the device is enabled or not, because an application
// positions the page after enabling the device.
#pragma once

#include "output/setter_submissions.h"

namespace escpos {

// PageModePrint: 1 enter page mode, 2 print the page and stay, 3 print and
// leave (leaving only when the print answered 0), 4 cancel the page data.
// Any other Control: 106, nothing sent.
SubmissionPlan BuildPageModePrint(long control);

// ClearPrintArea: CAN, which clears the page data of the print area in page
// mode and is ignored by the printer in standard mode.
SubmissionPlan BuildClearPrintArea();

// Page positions are limited to the page (PageModeArea "512,832").
constexpr long kPageModeMaxHorizontal = 512;
constexpr long kPageModeMaxVertical = 832;

// A page-mode setter's outcome: `plan` (nothing to refuse: ResultCode stays 0
// whatever the submission answers), and the property's new value when taken.
struct PageModeSetterOutcome {
  bool stored = false;  // the property takes `value`
  long value = 0;
  SubmissionPlan plan;
};

// n / 25.4 x 360 truncated: the position unit of ESC $ and GS $ in page mode.
long PageModePositionUnits(long n);

// PageModeHorizontalPosition 0..512: stored, ESC $ pL pH. Anything else is
// not taken (ResultCode 0, nothing sent): a negative position would be sent
// as a wrapped 16-bit value far off the page.
PageModeSetterOutcome BuildPageModeHorizontalPosition(long n);

// PageModeVerticalPosition 0..832: stored, GS $ pL pH; otherwise not taken.
PageModeSetterOutcome BuildPageModeVerticalPosition(long n);

// PageModePrintDirection up to 4: stored, nothing sent; above 4 not taken.
PageModeSetterOutcome BuildPageModePrintDirection(long n);

// PageModeStation and PageModePrintArea keep their values (2 and "0,0,0,0"):
// ResultCode 0, nothing stored or sent.
PageModeSetterOutcome BuildPageModeStation(long n);
PageModeSetterOutcome BuildPageModePrintArea();

}  // namespace escpos
