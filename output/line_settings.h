// Character and line settings shared by the text methods and the translator:
// the line reset string, the translator's start mode byte, MapMode units to
// printer dots, and the ESC 3 line-spacing byte.
#pragma once

#include <string>

namespace escpos {

// The 15 bytes that re-establish the standard character settings (emphasis,
// underline, ESC ! font, reverse or colour, left justification); they prefix
// every PrintNormal block and follow every translated line feed.
const std::string& LineResetString(int fontType, long recLineChars);

// ESC ! value the translator starts from (0x40 font A, 0x41 font B).
unsigned char StartModeByte(int fontType, long recLineChars);

// A length in MapMode units as printer dots of 0.141 mm (rounded to nearest
// for twips, 1/1000 inch and 1/100 mm). Any MapMode other than 2..4 is taken
// as dots. The result saturates instead of overflowing.
long MapModeUnitsToDots(long units, long mapMode);

// The n of ESC 3 n for RecLineSpacing: thermal printers take 2 x dots, impact
// printers dots / 3.333 rounded, plus 16; limited to 1..255.
unsigned char LineSpacingByte(long recLineSpacing, long mapMode, bool thermal);

}  // namespace escpos
