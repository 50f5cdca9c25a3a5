// CheckHealth: internal, external and interactive.
#include "service/opos_codes.h"
#include "service/pos_printer.h"

long CPOSPrinter::CheckHealth(long) { return OPOS_E_ILLEGAL; }
