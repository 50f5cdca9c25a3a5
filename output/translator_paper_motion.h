// The paper-moving sequences of the translator: ESC|#P (cut), ESC|#fP (feed
// and cut), the top logo that follows both, and ESC|#uF (unit feed).
#pragma once

#include "output/translation_buffer.h"
#include "output/translator.h"

namespace escpos {

// Cut as the configuration asks (line feeds to the cutter, the drawer pulse
// when DrawerOpen is set), then the top logo block.
void AppendPaperCut(TranslationBuffer& out, const TranslationSettings& settings);
void AppendFeedAndCut(TranslationBuffer& out, const TranslationSettings& settings);

// Feed by `units` MapMode units, then restore line spacing 60. Nothing while
// rotated (the page is sized by columns then).
void AppendUnitFeed(TranslationBuffer& out, const TranslationSettings& settings, long units);

}  // namespace escpos
