/*
 * Builds the ESC/POS bytes that move paper: cuts with or without the drawer pulse, the top logo
 * block that follows every cut, and unit feeds split into lines. All writes go through the capped
 * TranslationBuffer, so a feed that is too long only marks it overflowed. The shape of a cut
 * depends on TranslationSettings alone. A unit feed converts MapMode units to dots, then to motion
 * units for the printer kind.
 */
#include "output/translator_paper_motion.h"

#include "output/line_settings.h"

namespace escpos {
namespace {

const unsigned char kPartialCut[] = {0x1B, 0x6D};
// Partial cut, then pulse pin 2 for 200 ms on, 400 ms off.
const unsigned char kCutThenDrawerPulse[] = {0x1B, 0x6D, 0x1B, 0x70, 0x30, 0x64, 0xC8};
const unsigned char kLineSpacing60[] = {0x1B, 0x33, 0x3C};

// RecLinesToPaperCut comes from settings and may be 0 or negative, so a count below zero gives no
// line feeds and a large one stops at 255.
long BoundedLineFeeds(long count) {
  if (count < 0) return 0;
  return count > kMaxLineFeeds ? kMaxLineFeeds : count;
}

void AppendCutWithDrawer(TranslationBuffer& out, const TranslationSettings& settings) {
  if (settings.drawerClosed) out.Append(kCutThenDrawerPulse);
  else out.Append(kPartialCut);
}

void AppendTopLogoBlock(TranslationBuffer& out, const TranslationSettings& settings) {
  if (settings.topLogo <= 0) return;
  // TopLogoAlign values other than 0 and 2 centre the logo.
  const unsigned char justify = settings.topLogoAlign == 0   ? 0x30
                                : settings.topLogoAlign == 2 ? 0x32
                                                             : 0x31;
  const unsigned char block[] = {
      0x1B, 0x61, justify, 0x1C, 0x70, static_cast<unsigned char>(settings.topLogo),
      0x30, 0x1B, 0x61,    0x30};
  out.Append(block);
}

unsigned char MotionUnits(long dots, bool thermal) {
  // Thermal printers take two units per dot, others about one per 3.333 dots plus 15: 50 dots give
  // 100 or 30. The result is clamped to 1..255 to fit one byte.
  long u = thermal ? 2 * dots : static_cast<long>(dots / 3.333 + 0.5) + 15;
  if (u < 1) u = 1;
  return static_cast<unsigned char>(u > 255 ? 255 : u);
}

}  // namespace

void AppendPaperCut(TranslationBuffer& out, const TranslationSettings& settings) {
  if (settings.drawerOpen != 0) {
    AppendCutWithDrawer(out, settings);
  } else if (settings.cutMethod == 2) {
    out.Append(kLineSpacing60);
    out.AppendRepeated(0x0A, BoundedLineFeeds(settings.recLinesToPaperCut));
    out.Append(kPartialCut);
  } else if (settings.recLineSpacing == 30) {
    out.Append(kPartialCut);
  } else {
    out.Append(kLineSpacing60);
    out.AppendRepeated(0x0A, BoundedLineFeeds(settings.recLinesToPaperCut - 1));
    out.Append(kPartialCut);
  }
  AppendTopLogoBlock(out, settings);
}

void AppendFeedAndCut(TranslationBuffer& out, const TranslationSettings& settings) {
  if (settings.drawerOpen != 0) {
    // With the drawer pulse, the five line feeds are sent only when RecLinesToPaperCut is 5.
    if (settings.recLinesToPaperCut == 5) out.AppendRepeated(0x0A, 5);
    AppendCutWithDrawer(out, settings);
  } else {
    if (settings.recLinesToPaperCut != 5) out.Append(kLineSpacing60);
    out.AppendRepeated(0x0A, 5);
    out.Append(kPartialCut);
  }
  AppendTopLogoBlock(out, settings);
}

void AppendUnitFeed(TranslationBuffer& out, const TranslationSettings& settings, long units) {
  if (settings.sidewaysMode != 0) return;
  long dots = MapModeUnitsToDots(units, settings.mapMode);
  if (dots < 0) dots = 0;
  if (dots > kMaxUnitFeedDots) dots = kMaxUnitFeedDots;
  if (dots <= 50) {
    const unsigned char feed[] = {0x1B, 0x33, MotionUnits(dots, settings.thermal), 0x0A, 0x1B,
                                  0x33, 0x3C};
    out.Append(feed);
    return;
  }
  // d / 50 + 1 lines of at most 50 dots each, sharing the distance evenly so
  // that the motion adds up to what was asked for.
  const long lines = dots / 50 + 1;
  for (long line = 0; line < lines; ++line) {
    // For 101 dots there are 3 lines; 101 / 3 is 33 with remainder 2, so the lines get 34, 34 and
    // 33 dots.
    const long lineDots = dots / lines + (line < dots % lines ? 1 : 0);
    const unsigned char feed[] = {0x1B, 0x33, MotionUnits(lineDots, settings.thermal), 0x0A};
    out.Append(feed);
  }
  out.Append(kLineSpacing60);
}

}  // namespace escpos
