#pragma once
// The CashDrawer service object. Its OPOS methods are reached through the dispatch map in
// cash_drawer_dispatch.cpp; DISPIDs are the positions in that map.
#include <windows.h>
#include <oleauto.h>

#include <string>

#include "platform/automation_object.h"
#include "platform/module_state.h"

class CCashDrawer : public platform::AutomationObject {
 public:
  CCashDrawer();
  ~CCashDrawer() override;

  // The factory's creator: one new object with one reference for the caller.
  static IUnknown* CreateObject();

  long COFreezeEvents(long Freeze);
  long GetPropertyNumber(long PropIndex);
  void SetPropertyNumber(long PropIndex, long Number);
  std::string GetPropertyString(long PropIndex);
  void SetPropertyString(long PropIndex, const char* String);
  long OpenService(const char* DeviceClass, const char* DeviceName, IDispatch* pDispatch);
  long CheckHealth(long Level);
  long ClaimDevice(long Timeout);
  long CloseService();
  long DirectIO(long Command, long* pData, std::string* pString);
  long ReleaseDevice();
  long OpenDrawer();
  long WaitForDrawerClose(long BeepTimeout, long BeepFrequency, long BeepDuration,
                          long BeepDelay);
  long ResetStatistics(const char* StatisticsBuffer);
  long RetrieveStatistics(std::string* pStatisticsBuffer);
  long UpdateStatistics(const char* StatisticsBuffer);
  long CompareFirmwareVersion(const char* FirmwareFileName, long* pResult);
  long UpdateFirmware(const char* FirmwareFileName);
  // Aliases some control objects call instead of ClaimDevice, ReleaseDevice and CloseService.
  long Claim(long Timeout);
  long Release();
  long Close();

 private:
  static platform::DispatchTable DispatchMap();

  platform::ModuleLock m_AppLock;  // the library stays loaded while the object lives
};
