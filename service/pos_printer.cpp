#include "service/pos_printer.h"

#include <new>

#include "service/build_identity.h"

namespace {

constexpr long kResultIllegal = 106;  // OPOS_E_ILLEGAL: not available yet

}  // namespace

CPOSPrinter::CPOSPrinter()
    : platform::AutomationObject(ToGuid(build::kPrinterDispatchIid), DispatchMap()) {}

CPOSPrinter::~CPOSPrinter() = default;

IUnknown* CPOSPrinter::CreateObject() {
  CPOSPrinter* printer = new (std::nothrow) CPOSPrinter;
  return printer ? printer->GetIDispatch() : nullptr;
}

long CPOSPrinter::COFreezeEvents(long) { return kResultIllegal; }
long CPOSPrinter::GetPropertyNumber(long) { return kResultIllegal; }
void CPOSPrinter::SetPropertyNumber(long, long) {}
std::string CPOSPrinter::GetPropertyString(long) { return std::string(); }
void CPOSPrinter::SetPropertyString(long, const char*) {}
long CPOSPrinter::OpenService(const char*, const char*, IDispatch*) { return kResultIllegal; }
long CPOSPrinter::CheckHealth(long) { return kResultIllegal; }
long CPOSPrinter::ClaimDevice(long) { return kResultIllegal; }
long CPOSPrinter::ClearOutput() { return kResultIllegal; }
long CPOSPrinter::CloseService() { return kResultIllegal; }
long CPOSPrinter::DirectIO(long, long*, std::string*) { return kResultIllegal; }
long CPOSPrinter::ReleaseDevice() { return kResultIllegal; }
long CPOSPrinter::BeginInsertion(long) { return kResultIllegal; }
long CPOSPrinter::BeginRemoval(long) { return kResultIllegal; }
long CPOSPrinter::CutPaper(long) { return kResultIllegal; }
long CPOSPrinter::EndInsertion() { return kResultIllegal; }
long CPOSPrinter::EndRemoval() { return kResultIllegal; }
long CPOSPrinter::PrintBarCode(long, const char*, long, long, long, long, long) {
  return kResultIllegal;
}
long CPOSPrinter::PrintBitmap(long, const char*, long, long) { return kResultIllegal; }
long CPOSPrinter::PrintImmediate(long, const char*) { return kResultIllegal; }
long CPOSPrinter::PrintNormal(long, const char*) { return kResultIllegal; }
long CPOSPrinter::PrintTwoNormal(long, const char*, const char*) { return kResultIllegal; }
long CPOSPrinter::RotatePrint(long, long) { return kResultIllegal; }
long CPOSPrinter::SetBitmap(long, long, const char*, long, long) { return kResultIllegal; }
long CPOSPrinter::SetLogo(long, const char*) { return kResultIllegal; }
long CPOSPrinter::TransactionPrint(long, long) { return kResultIllegal; }
long CPOSPrinter::ValidateData(long, const char*) { return kResultIllegal; }
long CPOSPrinter::ChangePrintSide(long) { return kResultIllegal; }
long CPOSPrinter::MarkFeed(long) { return kResultIllegal; }
long CPOSPrinter::ResetStatistics(const char*) { return kResultIllegal; }
long CPOSPrinter::RetrieveStatistics(std::string*) { return kResultIllegal; }
long CPOSPrinter::UpdateStatistics(const char*) { return kResultIllegal; }
long CPOSPrinter::CompareFirmwareVersion(const char*, long*) { return kResultIllegal; }
long CPOSPrinter::UpdateFirmware(const char*) { return kResultIllegal; }
long CPOSPrinter::ClearPrintArea() { return kResultIllegal; }
long CPOSPrinter::PageModePrint(long) { return kResultIllegal; }
long CPOSPrinter::PrintMemoryBitmap(long, const char*, long, long, long) {
  return kResultIllegal;
}
long CPOSPrinter::DrawRuledLine(long, const char*, long, long, long, long) {
  return kResultIllegal;
}

long CPOSPrinter::Claim(long Timeout) { return ClaimDevice(Timeout); }
long CPOSPrinter::Release() { return ReleaseDevice(); }
long CPOSPrinter::Close() { return CloseService(); }
