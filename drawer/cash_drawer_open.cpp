// OpenDrawer and WaitForDrawerClose, and where the drawer state comes from: the printer's port
// while a printer shares the port (its status thread keeps the pin-3 state), else the drawer's
// own queries.
#include "drawer/cash_drawer.h"
#include "drawer/drawer_beep.h"
#include "drawer/drawer_rules.h"
#include "runtime/close_dialog.h"
#include "runtime/opos_codes.h"
#include "transport/protocol/device_model.h"
#include "transport/protocol/drawer_kick.h"

namespace {

constexpr DWORD kOpenWaitMs = 3100;  // the drawer must report open within this after the kick
constexpr DWORD kSensorPollMs = 100;
constexpr DWORD kPrinterPollMs = 500;
constexpr DWORD kBeforeQueryMs = 300;  // lets a sensor poll of the check thread finish
constexpr int kOwnQueryEvery = 5;      // passes of WaitForDrawerClose between its own queries

}  // namespace

SharingPrinterView CCashDrawer::PrinterSide() {
  SharingPrinterView view;
  m_Port.VisitSharingPrinter(
      [](const SharingPrinterView& printer, void* context) {
        *static_cast<SharingPrinterView*>(context) = printer;
      },
      &view);
  return view;
}

bool CCashDrawer::PrinterIdleNow(const SharingPrinterView& view) {
  // Busy while its output goes out, and quiet from the end of its last write: a write over a
  // slow line ends long after the tick the printer noted when it began.
  const bool busy = view.outputBusy || view.writeRunning;
  const DWORD began = view.lastOutputTick;
  const DWORD ended = view.lastWriteEndTick;
  const DWORD lastWrite = static_cast<LONG>(ended - began) > 0 ? ended : began;
  return view.statusKnown && drawer::PrinterIdle(busy, GetTickCount(), lastWrite);
}

int CCashDrawer::SensorOpen(const SharingPrinterView& view) {
  drawer::SensorView sensor{m_Comm.DrawerClose, Shares(view), view.rawDrawerState,
                            m_Port.m_DrawerState, m_OpenLevel};
  return drawer::DrawerOpenNow(sensor);
}

int CCashDrawer::SensorError() {
  const SharingPrinterView view = PrinterSide();
  return Shares(view) ? view.error : m_Port.m_bError.load();
}

bool CCashDrawer::WaitPrinterIdle() {
  const DWORD start = GetTickCount();
  for (;;) {
    const SharingPrinterView view = PrinterSide();
    if (!Shares(view) || PrinterIdleNow(view)) return true;
    if (GetTickCount() - start >= drawer::kPrinterWaitLimitMs || Stopping()) return false;
    PauseOrStop(kPrinterPollMs);
  }
}

// Asks the drawer's status until it is answered, each time after the printer is idle and shows
// no error, for at most the printer-idle wait's limit: a printer that never answers gives 106.
long CCashDrawer::AwaitDrawerStatusAnswer() {
  const DWORD start = GetTickCount();
  for (;;) {
    const int s = AskOwnPort([this] { return m_Port.AskDrawerStatus(); });
    if (s == 0) return OPOS_SUCCESS;
    if (Stopping()) return OPOS_E_NOTCLAIMED;
    if (GetTickCount() - start >= drawer::kPrinterWaitLimitMs) {
      m_Log.Detail("GetStatus unanswered \r\n");
      return OPOS_E_ILLEGAL;
    }
    if (!WaitPrinterIdle() || SensorError()) return OPOS_E_ILLEGAL;
  }
}

long CCashDrawer::OpenDrawer() {
  if (build::Differences::kOpenDrawerTraces) OutputDebugStringA("Start OpenDrawer()");
  m_Log.Start("OpenDrawer: Start \r\n");
  m_Events.CancelGateOpening();
  if (Prop(PIDX_State) == OPOS_S_CLOSED) {
    m_Log.Detail("m_State = %ld \r\n", Prop(PIDX_State));
    return Result(OPOS_E_CLOSED);
  }
  opos_runtime::MethodCallers::Scope inside(m_Callers);
  if (build::Differences::kOpenDrawerFromKnownState) return Result(OpenDrawerFromKnownState());
  if (!Prop(PIDX_Claimed) || Stopping()) {
    m_Log.Detail("Not Claimed \r\n");
    return Result(OPOS_E_NOTCLAIMED);
  }

  // The sensor now. With a printer its status thread has the state; without one, ask as the
  // build does.
  const bool printer = PrinterSharesPort();
  constexpr build::AloneSensorQuery kAloneQuery = build::Differences::kOpenDrawerAloneQuery;
  // Where the build reads pin 3 itself beside a printer, a drawer named as a thermal model
  // keeps the state it has, any other asks (ReadsPinBesidePrinter).
  const bool readsPin = build::Differences::kOpenDrawerReadsPinBesidePrinter && printer;
  const bool thermalDrawer = escpos::IsThermal(m_Port.m_strDeviceName);
  if (readsPin) {
    m_DrawerOpened = SensorOpen();
    static const uint8_t kNul[1] = {0x00};
    m_Port.Write(kNul, sizeof kNul);
    if (m_Comm.DrawerClose == 0) {
      m_nDrawerState = 0;
    } else if (!thermalDrawer) {
      const int pin = AskOwnPort([this] { return m_Port.ReadDrawerPin(); });
      m_Log.Detail("ReadDrawerPin = %d \r\n", pin);
      m_nDrawerState = drawer::DrawerStateFromPinRead(pin, m_OpenLevel, m_nDrawerState);
    }
  } else if (printer) {
    m_DrawerOpened = SensorOpen();
  } else if (kAloneQuery == build::AloneSensorQuery::None) {
    static const uint8_t kNul[1] = {0x00};
    m_Port.Write(kNul, sizeof kNul);
  } else {
    const int s = AskOwnPort([this] {
      if (kAloneQuery == build::AloneSensorQuery::AfterPause) PauseOrStop(kBeforeQueryMs);
      m_Log.Line(" -- Get status Command \r\n");
      return kAloneQuery == build::AloneSensorQuery::Once ? m_Port.AskDrawerSensorOnce()
                                                          : m_Port.DrawerStatus();
    });
    if (s == 0 || s == 1) m_DrawerOpened = s;
  }
  // Asking nothing, the drawer is taken as closed; one without a sensor as it was last known.
  const bool askedNothing = !printer && kAloneQuery == build::AloneSensorQuery::None;
  if (askedNothing) m_nDrawerState = m_Comm.DrawerClose != 0 ? 0 : m_DrawerOpened.load();
  else if (!readsPin) m_nDrawerState = m_DrawerOpened.load();
  if (printer)
    m_Log.Detail(m_DrawerOpened ? "Get m_DrawerOpened = TRUE \r\n"
                                : "Get m_DrawerOpened = FALSE \r\n");
  else
    m_Log.Line(m_DrawerOpened ? " -- Get m_DrawerOpened = TRUE \r\n"
                              : " -- Get m_DrawerOpened = FALSE \r\n");
  if (!readsPin && !askedNothing) SetEvent(m_hCheckTrigger);
  m_Log.Detail("DrawerState = %ld m_bError = %d  \r\n", static_cast<long>(m_nDrawerState),
               static_cast<int>(m_Port.m_bError));

  if (m_nDrawerState != 0) {
    // Open already: tell the person at the till instead of pulsing again.
    m_Log.Detail("[%d] Start Beep  \r\n", 1);
    drawer::DrawerBeep(1000, 50);
    SetEvent(m_hLockTrigger);
  } else {
    const int pin = drawer::KickPin(m_ConnectorPinNo);
    bool pulse = pin != 0 && (!printer || WaitPrinterIdle());
    if (pulse) {
      if (printer || pin == 2) {
        if (SensorError()) return Result(OPOS_E_ILLEGAL);
      } else if (AskOwnPort([this] { return m_Port.GetStatus(); }, false) != 0) {
        return Result(OPOS_E_ILLEGAL);
      }
      if (readsPin && !thermalDrawer) {
        const long r = AwaitDrawerStatusAnswer();
        if (r != OPOS_SUCCESS) return Result(r);
      }
      // A drawer reported open gets no pulse; on pin 2 beside a printer the pulse goes anyway,
      // unless the build read the pin itself.
      if (m_DrawerOpened && !(printer && pin == 2 && !readsPin)) pulse = false;
    }
    if (pulse) {
      m_Log.Line(
          printer ? " - [%ld]Send OpenDrawer Cmd  \r\n" : " -- [%ld]Send OpenDrawer Cmd  \r\n",
          static_cast<long>(m_DrawerOpened));
      const auto kick = escpos::DrawerKickCommand(pin == 5, m_PulseOnTime, m_PulseOffTime);
      if (!m_Port.Write(kick.data(), static_cast<long>(kick.size()))) return Result(OPOS_E_ILLEGAL);
    }
    ResetEvent(m_hDrawerClosed);
  }

  // Wait for the sensor to say open.
  const DWORD start = GetTickCount();
  for (;;) {
    if (Stopping()) return Result(OPOS_E_NOTCLAIMED);
    if (m_Comm.DrawerClose == 0) {
      m_Port.m_DrawerState = 0;
      SetEvent(m_hDrawerClosed);
      break;
    }
    if (!printer) {
      // Ask directly: the sensor poll may not run (a disabled drawer where the build does not
      // poll it), and takes its turn at the port when it does.
      AskOwnPort([this] { return m_Port.DrawerStatus(); });
    }
    if (SensorOpen()) {
      if (!printer) m_Log.Line(" -- [%d] Drawer is opened  \r\n", 1);
      else if (build::Differences::kOpenDrawerTraces)
        m_Log.Line(" - [%d] Drawer is opened  \r\n", 1);
      m_DrawerOpened = 1;
      m_nDrawerState = 1;
      break;
    }
    if (GetTickCount() - start >= kOpenWaitMs) {
      m_Log.Detail("OepnDrawer Timeout!!!  \r\n");
      SetProp(PIDX_ResultCodeExtended, EXT_UNRECOVERABLE);
      return Result(OPOS_E_FAILURE);
    }
    PauseOrStop(kSensorPollMs);
  }
  m_Log.Detail("OepnDrawer Success  \r\n");
  if (build::Differences::kOpenDrawerTraces) OutputDebugStringA("End OpenDrawer()");
  return Result(OPOS_SUCCESS);
}

long CCashDrawer::WaitForDrawerClose(long BeepTimeout, long BeepFrequency, long BeepDuration,
                                     long BeepDelay) {
  m_Log.Start("WaitForDrawerClose: Start \r\n");
  m_Events.CancelGateOpening();
  if (Prop(PIDX_State) == OPOS_S_CLOSED) return Result(OPOS_E_CLOSED);
  opos_runtime::MethodCallers::Scope inside(m_Callers);
  if (!Prop(PIDX_Claimed) || Stopping()) return Result(OPOS_E_NOTCLAIMED);

  if (m_bNoDrawerStatus) return Result(OPOS_E_ILLEGAL);
  const bool printer = PrinterSharesPort();
  if (printer && !WaitPrinterIdle()) return Result(OPOS_E_ILLEGAL);
  if (m_Comm.DrawerClose == 0) {
    m_Port.m_DrawerState = 0;
    SetEvent(m_hDrawerClosed);
  } else {
    if (SensorError()) return Result(OPOS_E_ILLEGAL);
    for (int i = 0; i < build::Differences::kWaitForDrawerClosePauses; ++i)
      opos_runtime::RunClosePause();
    // Ends on the same state it started from, read afresh at every pass: a drawer closed between
    // two sensor polls still ends the wait.
    const unsigned long beepAfter = drawer::BeepTimeoutMs(BeepTimeout);
    const DWORD start = GetTickCount();
    bool beeping = false;
    // A printer may join or leave the port during the wait. One that leaves takes the state its
    // side kept, and the drawer's own side holds only what its last query saw, maybe long ago:
    // that side counts again once it has been asked. One that joins counts once its status
    // thread has made a pass.
    bool ownStateStale = printer;
    auto askSensor = [this] {
      const int s = AskOwnPort([this] { return m_Port.DrawerStatus(); });
      return s == 0 || s == 1;
    };
    for (int pass = 0;; ++pass) {
      if (Stopping()) {
        ResetEvent(m_hBeepTrigger);
        return Result(OPOS_E_NOTCLAIMED);
      }
      const SharingPrinterView view = PrinterSide();
      bool asked = false;
      if (Shares(view)) {
        ownStateStale = true;
      } else if (ownStateStale) {
        PauseOrStop(kBeforeQueryMs);  // a sensor poll of the check thread may be under way
        asked = true;
        if (askSensor() && !PrinterSharesPort()) ownStateStale = false;
      }
      const bool known = Shares(view) ? view.statusKnown : !ownStateStale;
      if (known && !SensorOpen(view)) break;
      if (!beeping && beepAfter != drawer::kNoBeep && GetTickCount() - start >= beepAfter) {
        m_nBeepFrequency = BeepFrequency;
        m_nBeepDuration = BeepDuration;
        m_nBeepDelay = BeepDelay;
        SetEvent(m_hBeepTrigger);
        beeping = true;
      }
      // Without a printer and without the enabled sensor poll nobody else reads the sensor.
      if (!Shares(view) && !asked && !Prop(PIDX_DeviceEnabled) && pass % kOwnQueryEvery == 0)
        askSensor();
      PauseOrStop(kSensorPollMs);
    }
    if (beeping) ResetEvent(m_hBeepTrigger);
  }
  m_Log.Detail("WaitForDrawerClose End  \r\n");
  return Result(OPOS_SUCCESS);
}
