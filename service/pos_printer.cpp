#include "service/pos_printer.h"

#include <new>

#include "runtime/build_identity.h"
#include "runtime/opos_codes.h"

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
  for (HANDLE* h : {&m_hErrorHandled, &m_hJobAdded}) *h = ManualResetEvent();
  SetProp(PIDXPtr_ErrorStation, build::Differences::kInitialErrorStation);
}

// An object that goes while claimed stops its threads and leaves the port first.
CPOSPrinter::~CPOSPrinter() {
  if (Claimed()) ReleaseDevice();
  m_CO.Detach();
  for (HANDLE* h : {&m_hErrorHandled, &m_hJobAdded}) CloseIfOpen(h);
  DeleteCriticalSection(&m_StateLock);
}

IUnknown* CPOSPrinter::CreateObject() {
  CPOSPrinter* printer = new (std::nothrow) CPOSPrinter;
  return printer ? printer->GetIDispatch() : nullptr;
}

long CPOSPrinter::Claim(long Timeout) { return ClaimDevice(Timeout); }
long CPOSPrinter::Release() { return ReleaseDevice(); }
long CPOSPrinter::Close() { return CloseService(); }
