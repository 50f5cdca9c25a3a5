// TransactionPrint: output collected between a begin and an end, printed as one unit.
#include "service/opos_codes.h"
#include "service/pos_printer.h"

long CPOSPrinter::TransactionPrint(long, long) { return OPOS_E_ILLEGAL; }
