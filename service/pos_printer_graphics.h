// Steps that the barcode and picture methods of CPOSPrinter share (a friend of the object).
#pragma once

#include "output/bitmap_print.h"
#include "output/bitmap_store.h"
#include "service/pos_printer.h"

struct PrinterGraphics {
  // The printer values the picture paths read, the line width converted to dots and held to
  // the printer's own line.
  static escpos::BitmapPrinter PicturePrinter(const CPOSPrinter& printer);

  // Each command to the receipt as binary data (never searched for picture escapes), in order;
  // stops at the first failure and answers its code.
  static long SubmitCommands(CPOSPrinter& printer, const escpos::ImageCommands& commands);

  // Writes the store command at once and keeps it in slot `number` with whether the printer
  // received it. Answers the write's result.
  static long StorePicture(CPOSPrinter& printer, long number, const char* fileName, long alignment,
                           const escpos::StoredPicture& picture);

  // Every method of this group starts so: no detail yet, and output ends the quiet second.
  static void Begin(CPOSPrinter& printer);
  // Stores the outcome of a refusal and answers its result.
  static long Refuse(CPOSPrinter& printer, long result, long extended = 0);
};
