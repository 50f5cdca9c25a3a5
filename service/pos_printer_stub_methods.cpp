// The methods of stations and features this printer does not have.
#include "service/opos_codes.h"
#include "service/pos_printer.h"

long CPOSPrinter::BeginInsertion(long) { return OPOS_E_ILLEGAL; }
long CPOSPrinter::BeginRemoval(long) { return OPOS_E_ILLEGAL; }
long CPOSPrinter::EndInsertion() { return OPOS_E_ILLEGAL; }
long CPOSPrinter::EndRemoval() { return OPOS_E_ILLEGAL; }
long CPOSPrinter::ChangePrintSide(long) { return OPOS_E_ILLEGAL; }
long CPOSPrinter::MarkFeed(long) { return OPOS_E_ILLEGAL; }
long CPOSPrinter::ResetStatistics(const char*) { return OPOS_E_ILLEGAL; }
long CPOSPrinter::RetrieveStatistics(std::string*) { return OPOS_E_ILLEGAL; }
long CPOSPrinter::UpdateStatistics(const char*) { return OPOS_E_ILLEGAL; }
long CPOSPrinter::CompareFirmwareVersion(const char*, long*) { return OPOS_E_ILLEGAL; }
long CPOSPrinter::UpdateFirmware(const char*) { return OPOS_E_ILLEGAL; }
long CPOSPrinter::DrawRuledLine(long, const char*, long, long, long, long) {
  return OPOS_E_ILLEGAL;
}
