/*
 * Implements the cash drawer service object that an OPOS control object drives. OpenService
 * resolves the device name through an alias value to a registry key, binds the caller's dispatch
 * for DirectIO and StatusUpdate callbacks, reads the drawer settings and creates the event
 * delivery window. ClaimDevice then opens the port, reads the drawer's first state, creates the
 * trigger events and starts the event, status, check, beep and lock threads. Enabling wakes the
 * check thread and pauses, while ReleaseDevice stops every thread and closes the handles before
 * the port. The calls must come in order: OpenService, ClaimDevice, enabling, then ReleaseDevice
 * and CloseService.
 */
#include "drawer/cash_drawer.h"

#include "runtime/close_dialog.h"

#include <new>

#include "build_traits.h"
#include "drawer/drawer_rules.h"
#include "platform/registry_reader.h"
#include "runtime/build_identity.h"
#include "runtime/opos_codes.h"
#include "runtime/registry_settings_source.h"

namespace {

// How many times PauseAfterEnable runs the self-closing pause dialog.
constexpr int kPauseRounds = 3;

}  // namespace

int PortDrawerOpenLevel(CCashDrawer* drawer) { return static_cast<int>(drawer->OpenLevel()); }

CCashDrawer::CCashDrawer()
    : platform::AutomationObject(opos_runtime::ToGuid(build::kDrawerDispatchIid), DispatchMap()) {}

CCashDrawer::~CCashDrawer() {
  // A caller that drops its last reference while claimed still gets its threads ended.
  if (Prop(PIDX_Claimed)) ReleaseDevice();
}

IUnknown* CCashDrawer::CreateObject() {
  // The nothrow form turns an allocation failure into a null return instead of an exception.
  CCashDrawer* drawer = new (std::nothrow) CCashDrawer;
  return drawer ? drawer->GetIDispatch() : nullptr;
}

// ---- Properties ---------------------------------------------------------------------------------

long CCashDrawer::GetPropertyNumber(long PropIndex) {
  m_Log.Start("GetPropertyNumber:  PropIndex = %ld \r\n", PropIndex);
  switch (PropIndex) {
    case PIDX_ServiceObjectVersion: return build::kServiceObjectVersion;
    case PIDXCash_DrawerOpened: return m_DrawerOpened;
    // ClaimDevice sets m_bNoDrawerStatus, so CapStatus reads 1 until a claim finds the drawer
    // unable to report its state.
    case PIDXCash_CapStatus: return m_bNoDrawerStatus ? 0 : 1;
    default: return Prop(PropIndex);  // the common numbers; 0 for an index the store lacks
  }
}

void CCashDrawer::SetPropertyNumber(long PropIndex, long Number) {
  m_Log.Start("SetPropertyNumber:  PropIndex = %ld Number = %ld \r\n", PropIndex, Number);
  switch (PropIndex) {
    case PIDX_DeviceEnabled:
      // Enabling needs a claim; unclaimed, only ResultCode changes and DeviceEnabled keeps its
      // value.
      if (!Prop(PIDX_Claimed)) {
        SetProp(PIDX_ResultCode, OPOS_E_NOTCLAIMED);
        return;
      }
      DoDeviceEnabled(Number);
      // Any nonzero Number counts as enabling and opens the event gates; 0 cancels a gate opening
      // still pending.
      if (Number != 0) m_Events.OpenGatesAfterEnabling();
      else m_Events.CancelGateOpening();
      return;
    case PIDX_FreezeEvents:
      SetProp(PIDX_FreezeEvents, Number);
      m_Events.SetFrozen(Number != 0);
      SetProp(PIDX_ResultCode, OPOS_SUCCESS);
      return;
    case PIDX_BinaryConversion:
      SetProp(PIDX_BinaryConversion, Number);
      SetProp(PIDX_ResultCode, OPOS_SUCCESS);
      return;
    case PIDX_PowerNotify:
      // Asking for power notification is refused while CapPowerReporting is 0, which OpenService
      // sets.
      if (Number == OPOS_PN_ENABLED && Prop(PIDX_CapPowerReporting) == 0) {
        SetProp(PIDX_ResultCode, OPOS_E_ILLEGAL);
        return;
      }
      SetProp(PIDX_PowerNotify, Number);
      SetProp(PIDX_ResultCode, OPOS_SUCCESS);
      return;
    // Any other index is ignored and ResultCode keeps its previous value.
    default: return;
  }
}

void CCashDrawer::DoDeviceEnabled(long n) {
  m_Log.Start("DoDeviceEnabled: Start Number = %ld \r\n", n);
  const long was = Prop(PIDX_DeviceEnabled);
  SetProp(PIDX_DeviceEnabled, n != 0 ? 1 : 0);
  // Work happens only on a change from disabled to enabled and only when the drawer can report its
  // state. The -1 matches neither state, so the next reading is reported even if it equals the
  // last one.
  if (!was && Prop(PIDX_DeviceEnabled) && !m_bNoDrawerStatus) {
    m_nLastReported = -1;
    if (m_hCheckTrigger) SetEvent(m_hCheckTrigger);
    PauseAfterEnable();
  }
  m_Log.Detail("DoDeviceEnabled: Success m_DeviceEnabled = %ld \r\n", Prop(PIDX_DeviceEnabled));
  SetProp(PIDX_ResultCode, OPOS_SUCCESS);
}

// The enable pause: the self-closing dialog three times, so the caller's messages keep flowing.
void CCashDrawer::PauseAfterEnable() {
  for (int round = 0; round < kPauseRounds; ++round) opos_runtime::RunClosePause();
}

std::string CCashDrawer::GetPropertyString(long PropIndex) {
  m_Log.Start("GetPropertyString:  PropIndex = %ld \r\n", PropIndex);
  switch (PropIndex) {
    case PIDX_CheckHealthText: return m_CheckHealthText;
    // Each read copies the build's fixed text into the member before returning it.
    case PIDX_DeviceDescription: return m_DeviceDescription = build::kDrawerDeviceDescription;
    case PIDX_DeviceName: return m_DeviceName = build::kDrawerDeviceName;
    case PIDX_ServiceObjectDescription:
      return m_ServiceObjectDescription = build::kDrawerServiceObjectDescription;
    default: return std::string();
  }
}

void CCashDrawer::SetPropertyString(long PropIndex, const char* String) {
  // Only logs the call; no string property can be set.
  m_Log.Start("SetPropertyString:  PropIndex = %ld String = %s \r\n", PropIndex,
              String ? String : "");
}

long CCashDrawer::COFreezeEvents(long Freeze) {
  m_Events.SetControlFrozen(Freeze != 0);
  return OPOS_SUCCESS;
}

// ---- OpenService / CloseService -----------------------------------------------------------------

long CCashDrawer::OpenService(const char*, const char* DeviceName, IDispatch* pDispatch) {
  m_bClosing = false;
  const std::string name = DeviceName ? DeviceName : "";
  char alias[256];
  // The class key holds a value named after the device; if it is non-empty, its text names the
  // device key, otherwise the name itself does. "DemoTill" holding "Demo.Serial.Drawer" leads to
  // kDrawerClassKey\Demo.Serial.Drawer.
  platform::ReadRegistryString(HKEY_LOCAL_MACHINE, drawer::kDrawerClassKey, name.c_str(), "", alias,
                               sizeof alias);
  const std::string keyPath =
      std::string(drawer::kDrawerClassKey) + "\\" + (alias[0] ? alias : name);

  // A build without a debug log writes none (its diagnostics go to the debugger output).
  if (build::kDebugLog && m_Log.Open(opos_runtime::DebugLogKind::CashDrawer))
    m_Log.Start("OpenService: Start devicename = %s \r\n", name.c_str());

  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return Result(OPOS_E_NOSERVICE);
  RegCloseKey(key);  // only its existence counts: every value is read through its own opening

  // A null dispatch is refused before Bind so no callbacks are taken.
  if (pDispatch == nullptr) return Result(OPOS_E_NOSERVICE);
  if (!m_CO.Bind(pDispatch, opos_runtime::CControlObjectProxy::kSODirectIO |
                                opos_runtime::CControlObjectProxy::kSOStatusUpdate))
    return Result(OPOS_E_NOSERVICE);

  // A settings read that fails ends the open with NOSERVICE, before the delivery window exists.
  if (ReadSettings(keyPath) != OPOS_SUCCESS) return Result(OPOS_E_NOSERVICE);

  // Events are handed to DeliverEvent through this window, with this object's dispatch.
  m_Events.CreateDeliveryWindow(&DeliverEvent, this, GetIDispatch());

  SetProp(PIDX_BinaryConversion, 0);
  SetProp(PIDX_PowerState, OPOS_PS_UNKNOWN);
  SetProp(PIDX_PowerNotify, 0);
  SetProp(PIDX_CapPowerReporting, 0);
  SetProp(PIDX_State, OPOS_S_IDLE);
  m_Log.Detail("OpenLevel = %ld ConnectorPinNo = %ld  DrawerState = %ld \r\n", m_OpenLevel,
               m_ConnectorPinNo, static_cast<long>(m_nDrawerState));
  m_Log.Detail("OpenService: Success \r\n");
  return Result(OPOS_SUCCESS);
}

long CCashDrawer::ReadSettings(const std::string& keyPath) {
  opos_runtime::RegistrySettingsSource key(HKEY_LOCAL_MACHINE, keyPath);
  drawer::DrawerSettings c;
  if (drawer::ReadDrawerSettings(key, build::kTransportKind, &c) != 0) return OPOS_E_NOSERVICE;
  m_Comm = c;
  m_ConnectorPinNo = c.ConnectorPinNo;
  m_OpenLevel = c.OpenLevel;
  m_PulseOnTime = c.PulseOnTime;
  m_PulseOffTime = c.PulseOffTime;
  m_Port.m_nDrawerClose = static_cast<int>(c.DrawerClose);
  m_Port.m_strDeviceName = c.DeviceName;
  m_DeviceName = c.DeviceName;
  return OPOS_SUCCESS;
}

long CCashDrawer::CloseService() {
  m_Log.Start("CloseService: Start \r\n");
  // It disables first so DoDeviceEnabled runs while the threads still exist. m_bClosing then keeps
  // ReleaseDevice from its pauses.
  if (Prop(PIDX_DeviceEnabled)) DoDeviceEnabled(0);
  if (Prop(PIDX_Claimed)) {
    m_Log.Detail("Close without ReleaseDevice \r\n");
    m_bClosing = true;
    ReleaseDevice();
  }
  SetProp(PIDX_State, OPOS_S_CLOSED);
  SetProp(PIDX_Claimed, 0);
  m_Log.EndService();
  m_CO.Detach();  // the control object's reference, taken at OpenService
  return Result(OPOS_SUCCESS);
}

// ---- ClaimDevice / ReleaseDevice ----------------------------------------------------------------

long CCashDrawer::ClaimDevice(long Timeout) {
  SetProp(PIDX_ResultCodeExtended, 0);
  m_Log.Start("ClaimDevice: Start Timeout=%ld \r\n", Timeout);
  // CloseService sets State to closed, so a claim after closing is refused.
  if (Prop(PIDX_State) == OPOS_S_CLOSED) return Result(OPOS_E_CLOSED);
  if (Prop(PIDX_Claimed)) {
    m_Log.Detail("Already ClaimDevice \r\n");
    // A repeated claim succeeds without passing through Result, so ResultCode is not reset.
    return OPOS_SUCCESS;
  }
  if (Timeout < 0) return Result(OPOS_E_ILLEGAL);

  m_Port.m_pDrawer = this;
  m_Port.m_pPrinter = nullptr;
  // ClaimTimeMs combines the caller's timeout with the build's minimum claim time.
  const unsigned long t = drawer::ClaimTimeMs(Timeout, build::Differences::kDrawerMinClaimMs);
  DWORD start = 0;
  bool started = false;
  const PortAddress address = drawer::AddressOf(m_Comm);
  // The clock starts only after the first failed try and its 100 ms sleep, so at least two tries
  // happen. With t = 3000 the loop gives up once more than 3000 ms have passed since that first
  // failure. The unsigned subtraction stays correct across a GetTickCount wrap.
  while (m_Port.InitPort(address) != 1) {
    Sleep(100);
    const DWORD now = GetTickCount();
    if (!started) {
      start = now;
      started = true;
    } else if (now - start > t) {
      m_Log.Detail("Init Timeout \r\n");
      m_Port.m_pDrawer = nullptr;
      return Result(OPOS_E_TIMEOUT);
    }
  }
  m_Log.Detail("Init Success \r\n");
  const int r = m_Port.Claim(t);
  if (r != 0) {
    m_Log.Detail("Claim error ret = %d \r\n", r);
    // A failed claim closes the port that InitPort just opened.
    m_Port.ClosePort();
    return Result(OPOS_E_ILLEGAL);
  }

  {
    const SharingPrinterView printer = PrinterSide();
    // Sensing is given up only when the build says so and the port is shared with a printer that
    // is not thermal.
    m_bNoDrawerStatus = build::Differences::kDrawerNoSensingBesideImpactPrinter &&
                        Shares(printer) && !printer.thermal;
  }
  m_CheckHealthText = "Not Executed";
  m_Workers.Reset();
  m_nLastReported = -1;
  // With a printer on the port its status thread keeps the sensor: asking again would only
  // compete with it for the reply.
  int s;
  if (PrinterSharesPort()) {
    s = SensorOpen();
  } else {
    s = m_Port.DrawerStatus(true);
    // Any reading other than 0 or 1 counts as closed.
    if (s != 0 && s != 1) s = 0;
  }
  m_DrawerOpened = s;
  m_nDrawerState = s;
  m_Log.Detail(s == 1 ? "m_DrawerOpened is TRUE \r\n" : "m_DrawerOpened is FALSE \r\n");

  // The closed event starts signaled and stays so until it is reset; the four triggers start
  // unsignaled.
  m_hDrawerClosed = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  for (HANDLE* h : {&m_hStatusTrigger, &m_hCheckTrigger, &m_hLockTrigger, &m_hBeepTrigger})
    *h = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // The gates wait for the enabling (the runtime's hold after it opens them).
  m_Events.Reset();
  m_Log.Detail("Start Event Thread \r\n");
  bool ok = m_Events.Start(m_EventThread, m_Workers);
  m_Log.Detail("Start Status Thread \r\n");
  ok = ok && m_Workers.Start(m_StatusThread, &DrawerStatusThread, this);
  m_Log.Detail("Start DrawerCheck Thread \r\n");
  ok = ok && m_Workers.Start(m_CheckThread, &DrawerCheckThread, this);
  m_Log.Detail("Start Beep Thread \r\n");
  ok = ok && m_Workers.Start(m_BeepThread, &BeepHandler, this);
  m_Log.Detail("Start Lock Thread \r\n");
  ok = ok && m_Workers.Start(m_LockThread, &LockHandler, this);
  // Because of the &&, the first thread that fails to start stops the rest from starting. What did
  // start is joined before its handles and the port are closed.
  if (!ok) {
    StopThreads();
    CloseClaimHandles();
    m_Port.ClosePort();
    return Result(OPOS_E_ILLEGAL);
  }
  SetProp(PIDX_Claimed, 1);
  // A claim always leaves the device disabled; the application enables it separately.
  SetProp(PIDX_DeviceEnabled, 0);
  m_Log.Detail("ClaimDevice: Success \r\n");
  return Result(OPOS_SUCCESS);
}

long CCashDrawer::ReleaseDevice() {
  m_Log.Start("ReleaseDevice: Start \r\n");
  if (!Prop(PIDX_Claimed)) return Result(OPOS_E_ILLEGAL);
  // The pending gate opening is cancelled before disabling, so no gate opens during the release.
  m_Events.CancelGateOpening();
  if (Prop(PIDX_DeviceEnabled)) DoDeviceEnabled(0);
  // The release pauses only when the build calls for it and not during CloseService. The workers
  // are asked to stop before the first pause so they wind down during it.
  const bool pauses = build::Differences::kDrawerReleasePauses && !m_bClosing;
  if (pauses) {
    m_Workers.RequestStop();
    opos_runtime::RunClosePause();
  }
  m_Log.Detail("Start SetEvent \r\n");
  m_Log.Detail("Start Wait Event \r\n");
  StopThreads();
  m_Log.Detail("End Event \r\n");
  CloseClaimHandles();
  m_Log.Detail("Start ClosePort: \r\n");
  m_Port.ClosePort();
  m_Log.Detail("End ClosePort: \r\n");
  if (pauses) opos_runtime::RunClosePause();
  SetProp(PIDX_Claimed, 0);
  m_bNoDrawerStatus = false;
  SetProp(PIDX_DeviceEnabled, 0);
  m_Log.Detail("ReleaseDevice: Success \r\n");
  return Result(OPOS_SUCCESS);
}

// Wakes every thread and every caller still inside OpenDrawer or WaitForDrawerClose, and waits
// until all of them are out: nothing below may close a handle that one of them still uses.
void CCashDrawer::StopThreads() {
  m_Workers.SignalStop();
  for (HANDLE h : {m_hLockTrigger, m_hStatusTrigger, m_hCheckTrigger, m_hBeepTrigger})
    if (h) SetEvent(h);
  m_Events.Wake();
  if (m_hDrawerClosed) SetEvent(m_hDrawerClosed);
  m_Workers.Join();
  m_Callers.WaitUntilNone();
}

void CCashDrawer::CloseClaimHandles() {
  // It runs after StopThreads has joined every thread. Setting each handle to null lets the null
  // checks in StopThreads and here skip it on a later call.
  m_Events.Clear();
  for (HANDLE* h :
       {&m_hDrawerClosed, &m_hStatusTrigger, &m_hCheckTrigger, &m_hLockTrigger, &m_hBeepTrigger}) {
    if (*h) CloseHandle(*h);
    *h = nullptr;
  }
}

// ---- The small methods --------------------------------------------------------------------------

long CCashDrawer::CheckHealth(long Level) {
  m_Log.Start("CheckHealth: Start Level = %ld \r\n", Level);
  long r;
  // The claim is checked before enabling, and both before the level, so an unclaimed drawer
  // reports NOTCLAIMED whatever level was given.
  if (!Prop(PIDX_Claimed)) r = OPOS_E_NOTCLAIMED;
  else if (!Prop(PIDX_DeviceEnabled)) r = OPOS_E_DISABLED;
  else if (Level == OPOS_CH_INTERNAL || Level == OPOS_CH_EXTERNAL) r = OPOS_SUCCESS;
  else if (Level == OPOS_CH_INTERACTIVE) {
    // The interactive check shows its dialog and succeeds whatever the dialog reports.
    opos_runtime::RunCheckHealthDialog(opos_runtime::kCheckOwnerDrawer, &m_CheckTarget);
    r = OPOS_SUCCESS;
  } else r = OPOS_E_ILLEGAL;
  return Result(r);
}

long CCashDrawer::DirectIO(long Command, long*, std::string*) {
  // Only command 1 is accepted, and its data arguments are neither read nor written.
  return Result(Command == 1 ? OPOS_SUCCESS : OPOS_E_ILLEGAL);
}

namespace {
// The statistics and firmware methods have nothing to do on this device.
long StatisticsAnswer(opos_runtime::PropertyStore& props) {
  props.Set(PIDX_ResultCodeExtended, 0);
  // The answer depends only on DeviceEnabled; the claim and the arguments are not checked.
  const long result = props.Get(PIDX_DeviceEnabled) ? OPOS_SUCCESS : OPOS_E_DISABLED;
  props.Set(PIDX_ResultCode, result);
  return result;
}
}  // namespace

long CCashDrawer::ResetStatistics(const char*) { return StatisticsAnswer(m_Props); }
long CCashDrawer::RetrieveStatistics(std::string*) { return StatisticsAnswer(m_Props); }
long CCashDrawer::UpdateStatistics(const char*) { return StatisticsAnswer(m_Props); }
long CCashDrawer::CompareFirmwareVersion(const char*, long*) { return StatisticsAnswer(m_Props); }
long CCashDrawer::UpdateFirmware(const char*) { return StatisticsAnswer(m_Props); }

// The short names forward to the full OPOS methods with the same results.
long CCashDrawer::Claim(long Timeout) { return ClaimDevice(Timeout); }
long CCashDrawer::Release() { return ReleaseDevice(); }
long CCashDrawer::Close() { return CloseService(); }
