// Text printing: PrintNormal and its kin, logos, paper cut, page mode and rotation.
#include "service/opos_codes.h"
#include "service/pos_printer.h"

long CPOSPrinter::CutPaper(long) { return OPOS_E_ILLEGAL; }
long CPOSPrinter::PrintImmediate(long, const char*) { return OPOS_E_ILLEGAL; }
long CPOSPrinter::PrintNormal(long, const char*) { return OPOS_E_ILLEGAL; }
long CPOSPrinter::PrintTwoNormal(long, const char*, const char*) { return OPOS_E_ILLEGAL; }
long CPOSPrinter::RotatePrint(long, long) { return OPOS_E_ILLEGAL; }
long CPOSPrinter::SetLogo(long, const char*) { return OPOS_E_ILLEGAL; }
long CPOSPrinter::ValidateData(long, const char*) { return OPOS_E_ILLEGAL; }
long CPOSPrinter::ClearPrintArea() { return OPOS_E_ILLEGAL; }
long CPOSPrinter::PageModePrint(long) { return OPOS_E_ILLEGAL; }
