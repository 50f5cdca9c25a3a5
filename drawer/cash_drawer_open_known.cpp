// OpenDrawer where the build asks the printer nothing before the pulse: the drawer goes by the
// state it knows (the printer's status thread keeps it beside a printer), pulses only a drawer
// not known open, and then looks for it open.
#include "drawer/cash_drawer.h"
#include "drawer/drawer_beep.h"
#include "drawer/drawer_rules.h"
#include "runtime/opos_codes.h"
#include "transport/protocol/drawer_kick.h"

namespace {
constexpr int kOpenLooks = 31;  // looks for the drawer open after the pulse
constexpr DWORD kLookMs = 100;
constexpr DWORD kOpenWaitMs = kOpenLooks * kLookMs;
}  // namespace

long CCashDrawer::OpenDrawerFromKnownState() {
  if (!Prop(PIDX_Claimed) || Stopping()) return OPOS_E_NOTCLAIMED;
  const bool printer = PrinterSharesPort();
  bool knownOpen;
  if (printer) {
    m_DrawerOpened = SensorOpen();
    knownOpen = m_nDrawerState != 0;
  } else {
    // A drawer without a sensor (DrawerClose 0) that was seen open stays open.
    knownOpen = m_Comm.DrawerClose == 0 && m_DrawerOpened != 0;
    m_nDrawerState = knownOpen ? 1 : 0;
  }
  m_Log.Detail("DrawerState = %ld m_bError = %d  \r\n", static_cast<long>(m_nDrawerState),
               static_cast<int>(m_Port.m_bError));

  const int pin = drawer::KickPin(m_ConnectorPinNo);
  if (!knownOpen && pin != 0) {
    bool kick = true;
    if (printer) {
      // The printer first finishes what it prints; a printer busy for too long gets no kick.
      kick = WaitPrinterIdle();
      if (Stopping()) return OPOS_E_NOTCLAIMED;
      if (kick && SensorError()) return OPOS_E_ILLEGAL;
    } else if (pin == 2 ? m_Port.m_bError != 0
                        : AskOwnPort([this] { return m_Port.GetStatus(); }, false) != 0) {
      return OPOS_E_ILLEGAL;
    }
    if (kick && !m_DrawerOpened) {
      m_Log.Line(" - [%ld]Send OpenDrawer Cmd  \r\n", static_cast<long>(m_DrawerOpened));
      const auto command = escpos::DrawerKickCommand(pin == 5, m_PulseOnTime, m_PulseOffTime);
      if (!m_Port.Write(command.data(), static_cast<long>(command.size()))) return OPOS_E_ILLEGAL;
    }
  }
  if (knownOpen) {
    // Open already: tell the person at the till instead of pulsing again.
    drawer::DrawerBeep(1000, 50);
    SetEvent(m_hLockTrigger);
  } else {
    ResetEvent(m_hDrawerClosed);
  }

  if (m_Comm.DrawerClose == 0) {
    m_Port.m_DrawerState = 0;
    SetEvent(m_hDrawerClosed);
    return OPOS_SUCCESS;
  }
  // Each look reads the state the port holds: beside a printer its status thread keeps it,
  // alone the sensor poll does, woken here in case nothing has woken it yet.
  SetEvent(m_hCheckTrigger);
  const DWORD start = GetTickCount();
  for (;;) {
    if (Stopping()) return OPOS_E_NOTCLAIMED;
    if (SensorOpen()) {
      m_DrawerOpened = 1;
      m_nDrawerState = 1;
      m_Log.Detail("OepnDrawer Success  \r\n");
      return OPOS_SUCCESS;
    }
    if (GetTickCount() - start >= kOpenWaitMs) break;
    PauseOrStop(kLookMs);
  }
  m_Log.Detail("OepnDrawer Timeout!!!  \r\n");
  SetProp(PIDX_ResultCodeExtended, EXT_UNRECOVERABLE);
  return OPOS_E_FAILURE;
}
