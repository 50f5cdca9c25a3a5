#pragma once
// The CashDrawer service object. Its OPOS methods are reached through the dispatch map in
// cash_drawer_dispatch.cpp; DISPIDs are the positions in that map.
//
// Sources: cash_drawer.cpp (properties, lifecycle, the small methods), cash_drawer_open.cpp
// (OpenDrawer, WaitForDrawerClose), cash_drawer_threads.cpp (worker threads and what they queue).
// Its events go through the runtime's event queue, gates, thread and window, as the printer's do.
#include <windows.h>
#include <oleauto.h>

#include <atomic>
#include <mutex>
#include <string>

#include "platform/automation_object.h"
#include "platform/module_state.h"
#include "platform/worker_thread.h"
#include "runtime/check_dialog.h"
#include "runtime/debug_log.h"
#include "runtime/event_runtime.h"
#include "runtime/method_callers.h"
#include "runtime/property_store.h"
#include "runtime/worker_set.h"
#include "build_traits.h"
#include "drawer/drawer_settings.h"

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
  long WaitForDrawerClose(long BeepTimeout, long BeepFrequency, long BeepDuration, long BeepDelay);
  long ResetStatistics(const char* StatisticsBuffer);
  long RetrieveStatistics(std::string* pStatisticsBuffer);
  long UpdateStatistics(const char* StatisticsBuffer);
  long CompareFirmwareVersion(const char* FirmwareFileName, long* pResult);
  long UpdateFirmware(const char* FirmwareFileName);
  // Aliases some control objects call instead of ClaimDevice, ReleaseDevice and CloseService.
  long Claim(long Timeout);
  long Release();
  long Close();

  // Read by the port object (transport/port/port_links.h).
  long OpenLevel() const { return m_OpenLevel; }

 private:
  static platform::DispatchTable DispatchMap();

  // cash_drawer.cpp
  long Prop(long index) const { return m_Props.Get(index); }
  void SetProp(long index, long value) { m_Props.Set(index, value); }
  long Result(long code) {
    SetProp(PIDX_ResultCode, code);
    return code;
  }
  long ReadSettings(const std::string& keyPath);
  void DoDeviceEnabled(long n);
  void PauseAfterEnable();

  // The interactive CheckHealth dialog's Start button pulses the drawer.
  struct CheckTarget : opos_runtime::CheckHealthTarget {
    explicit CheckTarget(CCashDrawer* d) : drawer(d) {}
    void OnCheckHealthStart() override { drawer->OpenDrawer(); }
    CCashDrawer* drawer;
  };
  CheckTarget m_CheckTarget{this};
  void StopThreads();
  void CloseClaimHandles();

  // cash_drawer_open.cpp
  // The printer that shares the port, as the port shows it, taken in one go while the printer
  // cannot leave the port; no printer shares it when view.printer is null.
  SharingPrinterView PrinterSide();
  static bool Shares(const SharingPrinterView& view) { return view.printer != nullptr; }
  bool PrinterSharesPort() { return Shares(PrinterSide()); }
  // Idle: its state is current, it is not writing and has written nothing for a while.
  static bool PrinterIdleNow(const SharingPrinterView& view);
  int SensorOpen(const SharingPrinterView& view);  // the drawer state from where it is kept now
  int SensorOpen() { return SensorOpen(PrinterSide()); }
  int SensorError();               // the error latch of the port that carries the sensor
  bool WaitPrinterIdle();          // false after the printer stayed busy for the limit
  long AwaitDrawerStatusAnswer();  // OPOS_SUCCESS once the drawer's status query is answered
  bool Stopping() const { return m_Workers.Stopping(); }
  // Runs `ask`, a query of the drawer's own port, as the only one at a time: the sensor poll
  // (which may run while the drawer is disabled) and the working methods ask the same printer
  // and must not take each other's replies. `markBusy` also tells the port's own waits.
  template <class F>
  int AskOwnPort(F ask, bool markBusy = true) {
    std::lock_guard<std::mutex> lock(m_SensorQueryMutex);
    if (markBusy) m_Port.m_bDrawerQueryBusy = 1;
    const int r = ask();
    if (markBusy) m_Port.m_bDrawerQueryBusy = 0;
    return r;
  }
  // cash_drawer_open_known.cpp: OpenDrawer where the build asks nothing before the pulse.
  long OpenDrawerFromKnownState();

  // cash_drawer_threads.cpp
  static void DrawerCheckThread(void* self, platform::WorkerThread& thread);
  static void DrawerStatusThread(void* self, platform::WorkerThread& thread);
  static void BeepHandler(void* self, platform::WorkerThread& thread);
  static void LockHandler(void* self, platform::WorkerThread& thread);
  void QueueStatusUpdate(long data);
  static void DeliverEvent(void* self, opos_runtime::COPOSEvent& record);
  // Waits for `trigger` or the stop event; false when the object is stopping.
  bool WaitTrigger(HANDLE trigger) { return m_Workers.WaitTrigger(trigger); }
  void PauseOrStop(DWORD ms) { m_Workers.Pause(ms); }

  platform::ModuleLock m_AppLock;  // the library stays loaded while the object lives

  // Properties: the common numbers in the runtime's store; the drawer's own two are answered
  // from the fields below.
  opos_runtime::PropertyStore m_Props{opos_runtime::PropertyLayout{nullptr, 0}};
  std::atomic<long> m_DrawerOpened{0};
  // ReleaseDevice runs for CloseService (no pauses where the build pauses).
  bool m_bClosing = false;
  // Claimed beside a printer that is not thermal, where the build reads no sensor through it.
  std::atomic<bool> m_bNoDrawerStatus{false};
  std::string m_CheckHealthText;
  std::string m_DeviceDescription, m_DeviceName, m_ServiceObjectDescription;

  drawer::DrawerSettings m_Comm;
  long m_ConnectorPinNo = 0, m_OpenLevel = 1, m_PulseOnTime = 1, m_PulseOffTime = 1;

  opos_runtime::CDebugLog m_Log;

  // The control object, called from the window on the thread that opened the service; held with
  // a reference from OpenService to CloseService.
  opos_runtime::CControlObjectProxy m_CO;
  opos_runtime::EventRuntime m_Events{"THREAD : Exit DrawerEventFiredTerminated"};

  // The worker threads and their stop (runtime/): the stop ends this object's threads and no
  // other's; a thread that never confirms its start within 5 s fails the claim.
  opos_runtime::WorkerSet m_Workers{5000};
  // Threads and their triggers; the triggers live from ClaimDevice to ReleaseDevice.
  std::atomic<long> m_nDrawerState{0};
  std::atomic<long> m_nLastReported{-1};
  opos_runtime::MethodCallers m_Callers;  // OpenDrawer / WaitForDrawerClose callers inside
  std::mutex m_SensorQueryMutex;          // one query of the drawer's own port at a time
  HANDLE m_hCheckTrigger = nullptr, m_hStatusTrigger = nullptr, m_hLockTrigger = nullptr,
         m_hBeepTrigger = nullptr;
  HANDLE m_hDrawerClosed = nullptr;
  std::atomic<long> m_nBeepFrequency{0}, m_nBeepDuration{0}, m_nBeepDelay{0};
  platform::WorkerThread m_EventThread, m_CheckThread, m_StatusThread, m_BeepThread, m_LockThread;

  build::Port m_Port;
};
