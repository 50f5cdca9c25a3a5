/*
 * Builds, tears down and creates the printer object, and gives the three alias methods, which pass
 * straight to ClaimDevice, ReleaseDevice and CloseService and return their results.
 */
#include "service/pos_printer.h"

#include <new>

#include "runtime/build_identity.h"
#include "runtime/opos_codes.h"

CPOSPrinter::CPOSPrinter()
    : platform::AutomationObject(opos_runtime::ToGuid(build::kPrinterDispatchIid), DispatchMap()) {
  // The state lock is set up here and deleted last in the destructor, after the release has
  // stopped the threads.
  InitializeCriticalSection(&m_StateLock);
  SetProp(PIDXPtr_ErrorStation, build::Differences::kInitialErrorStation);
}

// An object that goes while claimed stops its threads and leaves the port first.
CPOSPrinter::~CPOSPrinter() {
  if (Claimed()) ReleaseDevice();
  m_CO.Detach();
  DeleteCriticalSection(&m_StateLock);
}

IUnknown* CPOSPrinter::CreateObject() {
  // With nothrow, a failed allocation makes the factory return null instead of throwing.
  CPOSPrinter* printer = new (std::nothrow) CPOSPrinter;
  return printer ? printer->GetIDispatch() : nullptr;
}

long CPOSPrinter::Claim(long Timeout) { return ClaimDevice(Timeout); }
long CPOSPrinter::Release() { return ReleaseDevice(); }
long CPOSPrinter::Close() { return CloseService(); }
