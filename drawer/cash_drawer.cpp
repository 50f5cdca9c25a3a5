#include "drawer/cash_drawer.h"

#include <new>

#include "service/build_identity.h"

namespace {

constexpr long kResultIllegal = 106;  // OPOS_E_ILLEGAL: not available yet

}  // namespace

CCashDrawer::CCashDrawer()
    : platform::AutomationObject(ToGuid(build::kDrawerDispatchIid), DispatchMap()) {}

CCashDrawer::~CCashDrawer() = default;

IUnknown* CCashDrawer::CreateObject() {
  CCashDrawer* drawer = new (std::nothrow) CCashDrawer;
  return drawer ? drawer->GetIDispatch() : nullptr;
}

long CCashDrawer::COFreezeEvents(long) { return kResultIllegal; }
long CCashDrawer::GetPropertyNumber(long) { return kResultIllegal; }
void CCashDrawer::SetPropertyNumber(long, long) {}
std::string CCashDrawer::GetPropertyString(long) { return std::string(); }
void CCashDrawer::SetPropertyString(long, const char*) {}
long CCashDrawer::OpenService(const char*, const char*, IDispatch*) { return kResultIllegal; }
long CCashDrawer::CheckHealth(long) { return kResultIllegal; }
long CCashDrawer::ClaimDevice(long) { return kResultIllegal; }
long CCashDrawer::CloseService() { return kResultIllegal; }
long CCashDrawer::DirectIO(long, long*, std::string*) { return kResultIllegal; }
long CCashDrawer::ReleaseDevice() { return kResultIllegal; }
long CCashDrawer::OpenDrawer() { return kResultIllegal; }
long CCashDrawer::WaitForDrawerClose(long, long, long, long) { return kResultIllegal; }
long CCashDrawer::ResetStatistics(const char*) { return kResultIllegal; }
long CCashDrawer::RetrieveStatistics(std::string*) { return kResultIllegal; }
long CCashDrawer::UpdateStatistics(const char*) { return kResultIllegal; }
long CCashDrawer::CompareFirmwareVersion(const char*, long*) { return kResultIllegal; }
long CCashDrawer::UpdateFirmware(const char*) { return kResultIllegal; }

long CCashDrawer::Claim(long Timeout) { return ClaimDevice(Timeout); }
long CCashDrawer::Release() { return ReleaseDevice(); }
long CCashDrawer::Close() { return CloseService(); }
