#include "service/pos_printer.h"

#include <new>

#include "service/build_identity.h"
#include "service/opos_codes.h"

CPOSPrinter::CPOSPrinter()
    : platform::AutomationObject(ToGuid(build::kPrinterDispatchIid), DispatchMap()) {}

CPOSPrinter::~CPOSPrinter() = default;

IUnknown* CPOSPrinter::CreateObject() {
  CPOSPrinter* printer = new (std::nothrow) CPOSPrinter;
  return printer ? printer->GetIDispatch() : nullptr;
}

// Until a method is built it answers that the call is not available.
long CPOSPrinter::COFreezeEvents(long) { return OPOS_E_ILLEGAL; }
long CPOSPrinter::GetPropertyNumber(long) { return OPOS_E_ILLEGAL; }
void CPOSPrinter::SetPropertyNumber(long, long) {}
std::string CPOSPrinter::GetPropertyString(long) { return std::string(); }
void CPOSPrinter::SetPropertyString(long, const char*) {}
long CPOSPrinter::OpenService(const char*, const char*, IDispatch*) { return OPOS_E_ILLEGAL; }
long CPOSPrinter::CheckHealth(long) { return OPOS_E_ILLEGAL; }
long CPOSPrinter::ClaimDevice(long) { return OPOS_E_ILLEGAL; }
long CPOSPrinter::ClearOutput() { return OPOS_E_ILLEGAL; }
long CPOSPrinter::CloseService() { return OPOS_E_ILLEGAL; }
long CPOSPrinter::DirectIO(long, long*, std::string*) { return OPOS_E_ILLEGAL; }
long CPOSPrinter::ReleaseDevice() { return OPOS_E_ILLEGAL; }
long CPOSPrinter::BeginInsertion(long) { return OPOS_E_ILLEGAL; }
long CPOSPrinter::BeginRemoval(long) { return OPOS_E_ILLEGAL; }
long CPOSPrinter::CutPaper(long) { return OPOS_E_ILLEGAL; }
long CPOSPrinter::EndInsertion() { return OPOS_E_ILLEGAL; }
long CPOSPrinter::EndRemoval() { return OPOS_E_ILLEGAL; }
long CPOSPrinter::PrintBarCode(long, const char*, long, long, long, long, long) {
  return OPOS_E_ILLEGAL;
}
long CPOSPrinter::PrintBitmap(long, const char*, long, long) { return OPOS_E_ILLEGAL; }
long CPOSPrinter::PrintImmediate(long, const char*) { return OPOS_E_ILLEGAL; }
long CPOSPrinter::PrintNormal(long, const char*) { return OPOS_E_ILLEGAL; }
long CPOSPrinter::PrintTwoNormal(long, const char*, const char*) { return OPOS_E_ILLEGAL; }
long CPOSPrinter::RotatePrint(long, long) { return OPOS_E_ILLEGAL; }
long CPOSPrinter::SetBitmap(long, long, const char*, long, long) { return OPOS_E_ILLEGAL; }
long CPOSPrinter::SetLogo(long, const char*) { return OPOS_E_ILLEGAL; }
long CPOSPrinter::TransactionPrint(long, long) { return OPOS_E_ILLEGAL; }
long CPOSPrinter::ValidateData(long, const char*) { return OPOS_E_ILLEGAL; }
long CPOSPrinter::ChangePrintSide(long) { return OPOS_E_ILLEGAL; }
long CPOSPrinter::MarkFeed(long) { return OPOS_E_ILLEGAL; }
long CPOSPrinter::ResetStatistics(const char*) { return OPOS_E_ILLEGAL; }
long CPOSPrinter::RetrieveStatistics(std::string*) { return OPOS_E_ILLEGAL; }
long CPOSPrinter::UpdateStatistics(const char*) { return OPOS_E_ILLEGAL; }
long CPOSPrinter::CompareFirmwareVersion(const char*, long*) { return OPOS_E_ILLEGAL; }
long CPOSPrinter::UpdateFirmware(const char*) { return OPOS_E_ILLEGAL; }
long CPOSPrinter::ClearPrintArea() { return OPOS_E_ILLEGAL; }
long CPOSPrinter::PageModePrint(long) { return OPOS_E_ILLEGAL; }
long CPOSPrinter::PrintMemoryBitmap(long, const char*, long, long, long) {
  return OPOS_E_ILLEGAL;
}
long CPOSPrinter::DrawRuledLine(long, const char*, long, long, long, long) {
  return OPOS_E_ILLEGAL;
}

long CPOSPrinter::Claim(long Timeout) { return ClaimDevice(Timeout); }
long CPOSPrinter::Release() { return ReleaseDevice(); }
long CPOSPrinter::Close() { return CloseService(); }
