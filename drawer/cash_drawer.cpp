#include "drawer/cash_drawer.h"

#include <new>

#include "service/build_identity.h"
#include "service/opos_codes.h"

CCashDrawer::CCashDrawer()
    : platform::AutomationObject(ToGuid(build::kDrawerDispatchIid), DispatchMap()) {}

CCashDrawer::~CCashDrawer() = default;

IUnknown* CCashDrawer::CreateObject() {
  CCashDrawer* drawer = new (std::nothrow) CCashDrawer;
  return drawer ? drawer->GetIDispatch() : nullptr;
}

// Until a method is built it answers that the call is not available.
long CCashDrawer::COFreezeEvents(long) { return OPOS_E_ILLEGAL; }
long CCashDrawer::GetPropertyNumber(long) { return OPOS_E_ILLEGAL; }
void CCashDrawer::SetPropertyNumber(long, long) {}
std::string CCashDrawer::GetPropertyString(long) { return std::string(); }
void CCashDrawer::SetPropertyString(long, const char*) {}
long CCashDrawer::OpenService(const char*, const char*, IDispatch*) { return OPOS_E_ILLEGAL; }
long CCashDrawer::CheckHealth(long) { return OPOS_E_ILLEGAL; }
long CCashDrawer::ClaimDevice(long) { return OPOS_E_ILLEGAL; }
long CCashDrawer::CloseService() { return OPOS_E_ILLEGAL; }
long CCashDrawer::DirectIO(long, long*, std::string*) { return OPOS_E_ILLEGAL; }
long CCashDrawer::ReleaseDevice() { return OPOS_E_ILLEGAL; }
long CCashDrawer::OpenDrawer() { return OPOS_E_ILLEGAL; }
long CCashDrawer::WaitForDrawerClose(long, long, long, long) { return OPOS_E_ILLEGAL; }
long CCashDrawer::ResetStatistics(const char*) { return OPOS_E_ILLEGAL; }
long CCashDrawer::RetrieveStatistics(std::string*) { return OPOS_E_ILLEGAL; }
long CCashDrawer::UpdateStatistics(const char*) { return OPOS_E_ILLEGAL; }
long CCashDrawer::CompareFirmwareVersion(const char*, long*) { return OPOS_E_ILLEGAL; }
long CCashDrawer::UpdateFirmware(const char*) { return OPOS_E_ILLEGAL; }

long CCashDrawer::Claim(long Timeout) { return ClaimDevice(Timeout); }
long CCashDrawer::Release() { return ReleaseDevice(); }
long CCashDrawer::Close() { return CloseService(); }
