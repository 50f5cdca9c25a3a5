#include "service/pos_printer.h"

#include <new>

#include "service/build_identity.h"
#include "service/opos_codes.h"

namespace {

HANDLE ManualResetEvent() { return CreateEventW(nullptr, TRUE, FALSE, nullptr); }

void CloseIfOpen(HANDLE* handle) {
  if (*handle) CloseHandle(*handle);
  *handle = nullptr;
}

}  // namespace

// The synchronisation objects live as long as the object: a claim resets them, and a thread or
// a late window message never meets a handle that a release has closed.
CPOSPrinter::CPOSPrinter()
    : platform::AutomationObject(ToGuid(build::kPrinterDispatchIid), DispatchMap()) {
  InitializeCriticalSection(&m_StateLock);
  for (HANDLE* h : {&m_hEventQueued, &m_hFreezeGate, &m_hCOFreezeGate, &m_hErrorHandled,
                    &m_hStop, &m_hStatusPoll, &m_hStatusChange, &m_hJobAdded})
    *h = ManualResetEvent();
}

// An object that goes while claimed stops its threads and leaves the port first.
CPOSPrinter::~CPOSPrinter() {
  if (Claimed()) ReleaseDevice();
  m_CO.Detach();
  for (HANDLE* h : {&m_hEventQueued, &m_hFreezeGate, &m_hCOFreezeGate, &m_hErrorHandled,
                    &m_hStop, &m_hStatusPoll, &m_hStatusChange, &m_hJobAdded})
    CloseIfOpen(h);
  DeleteCriticalSection(&m_StateLock);
}

IUnknown* CPOSPrinter::CreateObject() {
  CPOSPrinter* printer = new (std::nothrow) CPOSPrinter;
  return printer ? printer->GetIDispatch() : nullptr;
}

// Until a method is built it answers that the call is not available.
long CPOSPrinter::CheckHealth(long) { return OPOS_E_ILLEGAL; }
long CPOSPrinter::ClearOutput() { return OPOS_E_ILLEGAL; }
long CPOSPrinter::DirectIO(long, long*, std::string*) { return OPOS_E_ILLEGAL; }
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
