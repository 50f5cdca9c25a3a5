// OpenService, ClaimDevice, enabling, ReleaseDevice and CloseService: the object's states, its
// worker threads and the port's calling order.
#include <string>

#include "runtime/close_dialog.h"
#include "runtime/opos_codes.h"
#include "service/pos_printer.h"
#include "runtime/registry_settings_source.h"
#include "transport/protocol/device_model.h"
#include "transport/protocol/status_bytes.h"

namespace {

constexpr DWORD kInitRetryMs = 100;
constexpr long kMinClaimMs = 3000;
constexpr DWORD kReleaseDrainMs = 10001;
constexpr DWORD kReleaseDrainPollMs = 100;

}  // namespace

bool CPOSPrinter::IsThermalPrinter() const {
  std::lock_guard<std::mutex> lock(m_TextLock);
  return escpos::IsThermal(m_DeviceName);
}

long CPOSPrinter::OpenService(const char* DeviceClass, const char* DeviceName,
                              IDispatch* pDispatch) {
  const std::string name = DeviceName ? DeviceName : "";
  // Opening again under running threads would orphan them and the port: refused while claimed.
  if (Claimed()) return Result(OPOS_E_ILLEGAL);

  m_Log.Close();
  opos_runtime::RegistrySettingsSource classKey(HKEY_LOCAL_MACHINE, printer_core::kPrinterClassKey);
  const std::string keyPath =
      printer_core::DeviceKeyPath(printer_core::DeviceKeyName(classKey, name));
  if (build::kDebugLog && m_Log.Open(opos_runtime::DebugLogKind::POSPrinter))
    m_Log.Start("OpenService: Start devicename = %s \r\n", name.c_str());

  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    m_Log.Detail("OpenService: FAIL: no device key \r\n");
    return Result(OPOS_E_NOSERVICE);
  }
  RegCloseKey(key);

  if (!m_CO.Bind(pDispatch, opos_runtime::CControlObjectProxy::kAllCallbacks)) {
    m_Log.Detail("OpenService: FAIL: control object methods \r\n");
    return Result(OPOS_E_NOSERVICE);
  }

  opos_runtime::RegistrySettingsSource deviceKey(HKEY_LOCAL_MACHINE, keyPath);
  printer_core::CommInfo info;
  std::string missing;
  if (printer_core::ReadSettings(deviceKey, build::kTransportKind, &info, &missing) != 0) {
    CommInfo = info;  // what was read before the missing value stays
    m_Log.Detail("OpenService: FAIL: %s \r\n", missing.c_str());
    return Result(OPOS_E_NOSERVICE);
  }
  CommInfo = info;
  m_pp.m_strDeviceName = info.DeviceName;
  {
    std::lock_guard<std::mutex> lock(m_TextLock);
    m_DeviceName = info.DeviceName;
  }

  const printer_core::ReceiptSetup setup = printer_core::DeriveReceiptSetup(info);
  SetProp(PIDXPtr_RecLineChars, setup.RecLineChars);
  SetProp(PIDXPtr_RecLineWidth, setup.RecLineWidth);
  if (!setup.PageModeArea.empty()) {
    std::lock_guard<std::mutex> lock(m_TextLock);
    m_PageModeArea = setup.PageModeArea;
  }
  if (setup.impactCaps) {
    SetProp(PIDXPtr_CapRec2Color, 1);
    SetProp(PIDXPtr_RecSidewaysMaxLines, 0);
    SetProp(PIDXPtr_RecSidewaysMaxChars, 0);
    SetProp(PIDXPtr_CapRecBarCode, 0);
    SetProp(PIDXPtr_CapRecLeft90, 0);
    SetProp(PIDXPtr_CapRecRight90, 0);
  }
  if (setup.noPapercut) SetProp(PIDXPtr_CapRecPapercut, 0);

  if (!m_Events.CreateDeliveryWindow(&CPOSPrinter::DeliverEvent, this, GetIDispatch())) {
    m_Log.Detail("OpenService: FAIL: event window \r\n");
    return Result(OPOS_E_NOSERVICE);
  }

  SetProp(PIDX_BinaryConversion, OPOS_BC_NONE);
  SetProp(PIDX_PowerState, OPOS_PS_UNKNOWN);
  // A build may leave power reporting off until the application switches it on.
  SetProp(PIDX_PowerNotify,
          build::Differences::kPowerNotifyAtOpen ? OPOS_PN_ENABLED : OPOS_PN_DISABLED);
  SetProp(PIDX_CapPowerReporting, OPOS_PR_STANDARD);
  SetState(OPOS_S_IDLE);
  m_Bitmaps.SetStoredFlag(false);
  SetProp(PIDX_Claimed, 0);
  m_Log.Detail("OpenService: Success \r\n");
  (void)DeviceClass;
  return Result(OPOS_SUCCESS);
}

long CPOSPrinter::FailClaim(long result, long extended) {
  SetProp(PIDX_ResultCodeExtended, extended);
  return Result(result);
}

long CPOSPrinter::ClaimDevice(long Timeout) {
  SetProp(PIDX_ResultCodeExtended, 0);
  m_Log.Start("ClaimDevice: Start Timeout=%ld \r\n", Timeout);
  // Without a successful OpenService there is no configuration and no control object to call.
  if (Prop(PIDX_State) == OPOS_S_CLOSED) return Result(OPOS_E_CLOSED);
  if (Claimed()) {
    m_Log.Detail("Already ClaimDevice \r\n");
    return Result(OPOS_SUCCESS);
  }
  if (Timeout < 0) {
    m_Log.Line("ClaimDevice: FAIL: Timeout < 0 \r\n");
    return Result(OPOS_E_ILLEGAL);
  }

  m_pp.m_pPrinter = this;
  m_pp.m_pDrawer = nullptr;
  const DWORD limit = static_cast<DWORD>(Timeout < kMinClaimMs ? kMinClaimMs : Timeout);
  bool haveStart = false;
  DWORD start = 0;
  const PortAddress address = printer_core::AddressOf(CommInfo);
  while (m_pp.InitPort(address) != 1) {
    if (build::Differences::kPrinterSingleConnectAttempt) {
      OutputDebugStringA("Connection timeout 1");
      m_pp.m_pPrinter = nullptr;
      return Result(OPOS_E_TIMEOUT);
    }
    Sleep(kInitRetryMs);
    const DWORD now = GetTickCount();
    if (!haveStart) {
      haveStart = true;
      start = now;
    } else if (now - start > limit) {  // unsigned difference: harmless across the tick's wrap
      m_Log.Detail("Init Timeout \r\n");
      m_pp.m_pPrinter = nullptr;
      return Result(OPOS_E_TIMEOUT);
    }
  }
  m_Log.Detail("Init Success \r\n");

  const int claim = m_pp.Claim(limit);
  if (claim != 0) {
    m_Log.Detail("Claim error ret = %d \r\n", claim);
    if (build::Differences::kPrinterClaimFailedText != nullptr)
      OutputDebugStringA(build::Differences::kPrinterClaimFailedText);
    m_pp.ClosePort();
    return FailClaim(OPOS_E_ILLEGAL, claim == OPOS_E_ILLEGAL ? EXT_IDENTITY_CHECK_FAILED : claim);
  }

  {
    std::lock_guard<std::mutex> lock(m_TextLock);
    m_CheckHealthText.clear();
  }
  m_Workers.Reset();
  m_Status.Reset();
  m_Events.Reset();
  m_Output.ResetForClaim();

  m_Log.Detail("Start Event Thread \r\n");
  if (!m_Events.Start(m_EventThread, m_Workers) || !m_Status.Start(m_Log) ||
      !m_Output.StartWriter(kThreadStartLimitMs)) {
    m_Log.Detail("ClaimDevice: FAIL: thread start \r\n");
    StopWorkers();
    m_pp.ClosePort();
    return FailClaim(OPOS_E_FAILURE, EXT_UNRECOVERABLE);
  }

  for (int i = 0; i < build::Differences::kPrinterClaimPauses; ++i) opos_runtime::RunClosePause();
  m_Bitmaps.ClearForClaim(CommInfo.Logo);
  m_Text.ResetForClaim();
  SetProp(PIDX_Claimed, 1);
  SetProp(PIDX_DeviceEnabled, 0);
  m_Status.OnClaim();
  m_Log.Detail("ClaimDevice: Success \r\n");
  return Result(OPOS_SUCCESS);
}

void CPOSPrinter::DoDeviceEnabled(long Number) {
  m_Log.Start("DoDeviceEnabled: Start Number = %ld \r\n", Number);
  const bool wasEnabled = Enabled();
  SetProp(PIDX_DeviceEnabled, Number != 0 ? 1 : 0);
  if (Number != 0 && !wasEnabled) {
    m_Status.OnEnable();
  }
  m_Log.Detail("DoDeviceEnabled: Success m_DeviceEnabled = %ld \r\n", Prop(PIDX_DeviceEnabled));
  SetProp(PIDX_ResultCode, OPOS_SUCCESS);
  if (Number == 0) {
    m_Events.CancelGateOpening();
    return;
  }
  m_Events.OpenGatesAfterEnabling();
}

void CPOSPrinter::StopWorkers() {
  m_Workers.RequestStop();
  m_Log.Detail("Start SetEvent \r\n");
  m_Workers.SignalStop();
  m_Events.Wake();
  m_Log.Detail("Start Wait Event \r\n");
  // Every thread ends on the stop; EventThread never waits for the application's thread, so a
  // release made from inside an event callback does not wait on itself.
  m_Output.JoinWriter();
  m_Workers.Join(m_Events.OnEventThread() ? &m_EventThread : nullptr);
  m_Log.Detail("End Event \r\n");
}

long CPOSPrinter::ReleaseDevice() {
  m_Log.Start("ReleaseDevice: Start \r\n");
  if (!Claimed()) {
    m_Log.Detail("No ClaimDevice -> ReleaseDevice \r\n");
    return Result(OPOS_E_ILLEGAL);
  }
  if (Enabled()) DoDeviceEnabled(0);
  m_Events.CancelGateOpening();
  // A transaction's wait for the printer's reply on another thread ends now.
  m_Output.BeginRelease();
  // So does a write that waits for the printer to come back.
  m_pp.m_bClosing = 1;
  // Where the build says so, automatic status back goes off first, and only to a printer that
  // can be reached.
  const bool statusBackOffFirst = build::Differences::kReleaseStatusBackOffFirstWhileOnline;
  if (statusBackOffFirst && !m_pp.m_bPowerOff) {
    m_pp.Write(escpos::kAutoStatusOff, sizeof escpos::kAutoStatusOff);
    Sleep(200);
  }
  // Queued asynchronous output gets up to ten seconds; what is left then is dropped.
  m_Output.AwaitDrain(kReleaseDrainMs, kReleaseDrainPollMs);
  if (!statusBackOffFirst) {
    m_pp.Write(escpos::kAutoStatusOff, sizeof escpos::kAutoStatusOff);
    Sleep(200);
  }
  m_Output.DropAll();

  const bool impact = !IsThermalPrinter();
  if (statusBackOffFirst) {
    Sleep(10);
    m_Workers.RequestStop();
    Sleep(100);
  } else {
    m_Workers.RequestStop();
  }
  // The pauses come once the stop flag is set, before the threads are woken to see it.
  for (int i = 0; i < build::Differences::kReleasePausesBeforeStop; ++i)
    opos_runtime::RunClosePause();
  StopWorkers();
  if (impact) Sleep(200);  // after the stop and after the wait
  m_Events.Clear();
  m_Status.Clear();
  if (impact) Sleep(100);
  m_Log.Detail("Start ClosePort: \r\n");
  m_pp.ClosePort();
  m_Log.Detail("End ClosePort: \r\n");
  for (int i = 0; i < build::Differences::kReleasePausesAfterClose; ++i)
    opos_runtime::RunClosePause();
  if (impact) Sleep(100);
  SetProp(PIDX_Claimed, 0);
  SetProp(PIDX_ResultCodeExtended, 0);
  m_Bitmaps.FreeData(CommInfo.Logo);
  if (impact) Sleep(100);
  m_Log.Detail("ReleaseDevice: Success \r\n");
  return Result(OPOS_SUCCESS);
}

long CPOSPrinter::CloseService() {
  m_Log.Start("CloseService: Start \r\n");
  if (Claimed()) {
    m_Log.Detail("Close without ReleaseDevice \r\n");
    ReleaseDevice();
  }
  if (!IsThermalPrinter()) Sleep(100);
  m_Log.EndService();
  SetState(OPOS_S_CLOSED);
  m_CO.Detach();  // the control object's reference, taken at OpenService
  return Result(OPOS_SUCCESS);
}
