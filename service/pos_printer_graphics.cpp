// Barcodes, two-dimensional codes, bitmaps, stored bitmaps and pictures from memory.
#include "service/opos_codes.h"
#include "service/pos_printer.h"

long CPOSPrinter::PrintBarCode(long, const char*, long, long, long, long, long) {
  return OPOS_E_ILLEGAL;
}
long CPOSPrinter::PrintBitmap(long, const char*, long, long) { return OPOS_E_ILLEGAL; }
long CPOSPrinter::SetBitmap(long, long, const char*, long, long) { return OPOS_E_ILLEGAL; }
long CPOSPrinter::PrintMemoryBitmap(long, const char*, long, long, long) {
  return OPOS_E_ILLEGAL;
}
