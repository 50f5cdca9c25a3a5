// The property setters that send commands to the printer: CharacterSet, MapMode,
// RecLineSpacing and the page-mode properties. Their rules are portable
// (output/setter_properties.h, output/page_mode.h); SetPropertyNumber and SetPropertyString have
// made the claim check before any of these runs.
#include "output/page_mode.h"
#include "runtime/opos_codes.h"
#include "service/pos_printer.h"

namespace {

escpos::SetterProperties ReadSetterProperties(const printer_core::PrinterProperties& props) {
  escpos::SetterProperties p;
  p.characterSet = props.Get(PIDXPtr_CharacterSet);
  p.mapMode = props.Get(PIDXPtr_MapMode);
  p.recLineChars = props.Get(PIDXPtr_RecLineChars);
  p.recLineHeight = props.Get(PIDXPtr_RecLineHeight);
  p.recLineSpacing = props.Get(PIDXPtr_RecLineSpacing);
  p.recLineWidth = props.Get(PIDXPtr_RecLineWidth);
  return p;
}

// Synchronous output while asynchronous output waits would overtake it: such a setter is
// refused whole (113), nothing stored, nothing sent.
bool MustWaitForQueuedOutput(CPOSPrinter& printer, const escpos::SubmissionPlan& plan) {
  return plan.resultCode == OPOS_SUCCESS && !plan.steps.empty() &&
         printer.WouldOvertakeQueuedOutput();
}

}  // namespace

void CPOSPrinter::DoOutputSetter(long PropIndex, long Number) {
  switch (PropIndex) {
    case PIDXPtr_CharacterSet: DoCharacterSet(Number); return;
    case PIDXPtr_MapMode: DoMapMode(Number); return;
    case PIDXPtr_RecLineSpacing: DoRecLineSpacing(Number); return;
    case PIDXPtr_PageModeHorizontalPosition: DoPageModeHorizontalPosition(Number); return;
    case PIDXPtr_PageModeVerticalPosition: DoPageModeVerticalPosition(Number); return;
    case PIDXPtr_PageModePrintDirection: DoPageModePrintDirection(Number); return;
    case PIDXPtr_PageModeStation: DoPageModeStation(Number); return;
    default: return;
  }
}

// A refusal changes nothing; otherwise the new values are stored before the command goes out,
// and the command's result (when it has one that counts) is the answer.
long CPOSPrinter::ApplySetterOutcome(const escpos::SetterOutcome& outcome) {
  if (outcome.plan.resultCode != OPOS_SUCCESS) return Result(outcome.plan.resultCode);
  if (MustWaitForQueuedOutput(*this, outcome.plan)) return Result(OPOS_E_BUSY);
  const escpos::SetterProperties& p = outcome.properties;
  SetProp(PIDXPtr_CharacterSet, p.characterSet);
  SetProp(PIDXPtr_MapMode, p.mapMode);
  SetProp(PIDXPtr_RecLineHeight, p.recLineHeight);
  SetProp(PIDXPtr_RecLineSpacing, p.recLineSpacing);
  SetProp(PIDXPtr_RecLineWidth, p.recLineWidth);
  return Result(RunPlan(outcome.plan));
}

void CPOSPrinter::DoCharacterSet(long Number) {
  m_Log.Start("DoCharacterSet: Start Number = %d m_DeviceEnabled = %d \r\n",
              static_cast<int>(Number), static_cast<int>(Prop(PIDX_DeviceEnabled)));
  escpos::SetterContext context;
  context.enabled = Enabled();
  ApplySetterOutcome(escpos::ApplyNumberSetter(PIDXPtr_CharacterSet, Number,
                                               ReadSetterProperties(m_Props), context));
}

void CPOSPrinter::DoMapMode(long Number) {
  m_Log.Start("DoMapMode: Start Number = %d m_DeviceEnabled = %d \r\n", static_cast<int>(Number),
              static_cast<int>(Prop(PIDX_DeviceEnabled)));
  escpos::SetterContext context;
  context.enabled = Enabled();
  ApplySetterOutcome(
      escpos::ApplyNumberSetter(PIDXPtr_MapMode, Number, ReadSetterProperties(m_Props), context));
}

void CPOSPrinter::DoRecLineSpacing(long Number) {
  m_Log.Start("DoRecLineSpacing: Start Number = %d m_DeviceEnabled = %d \r\n",
              static_cast<int>(Number), static_cast<int>(Prop(PIDX_DeviceEnabled)));
  escpos::SetterContext context;
  context.enabled = Enabled();
  {
    std::lock_guard<std::mutex> lock(m_TextStateLock);
    context.sidewaysMode = m_nSidewaysMode;
  }
  ApplySetterOutcome(escpos::ApplyNumberSetter(PIDXPtr_RecLineSpacing, Number,
                                               ReadSetterProperties(m_Props), context));
}

// The page-mode setters take their value whether the device is enabled or not: an application
// enables the device first and then positions the page. A value they do not take is answered 0
// and neither stored nor sent.
void CPOSPrinter::DoPageModeHorizontalPosition(long Number) {
  m_Log.Start("DoPageModeHorizontalPosition: Start Number = %d m_DeviceEnabled = %d\r\n",
              static_cast<int>(Number), static_cast<int>(Prop(PIDX_DeviceEnabled)));
  const escpos::PageModeSetterOutcome outcome = escpos::BuildPageModeHorizontalPosition(Number);
  if (MustWaitForQueuedOutput(*this, outcome.plan)) {
    Result(OPOS_E_BUSY);
    return;
  }
  if (outcome.stored) SetProp(PIDXPtr_PageModeHorizontalPosition, outcome.value);
  Result(RunPlan(outcome.plan));
}

void CPOSPrinter::DoPageModeVerticalPosition(long Number) {
  m_Log.Start("DoPageModeVerticalPosition: Start Number = %d m_DeviceEnabled = %d\r\n",
              static_cast<int>(Number), static_cast<int>(Prop(PIDX_DeviceEnabled)));
  const escpos::PageModeSetterOutcome outcome = escpos::BuildPageModeVerticalPosition(Number);
  if (MustWaitForQueuedOutput(*this, outcome.plan)) {
    Result(OPOS_E_BUSY);
    return;
  }
  if (outcome.stored) SetProp(PIDXPtr_PageModeVerticalPosition, outcome.value);
  Result(RunPlan(outcome.plan));
}

void CPOSPrinter::DoPageModePrintDirection(long Number) {
  m_Log.Start("DoPageModePrintDirection: Start Number = %d m_DeviceEnabled = %d\r\n",
              static_cast<int>(Number), static_cast<int>(Prop(PIDX_DeviceEnabled)));
  const escpos::PageModeSetterOutcome outcome = escpos::BuildPageModePrintDirection(Number);
  if (MustWaitForQueuedOutput(*this, outcome.plan)) {
    Result(OPOS_E_BUSY);
    return;
  }
  if (outcome.stored) SetProp(PIDXPtr_PageModePrintDirection, outcome.value);
  Result(RunPlan(outcome.plan));
}

void CPOSPrinter::DoPageModeStation(long Number) {
  m_Log.Start("DoPageModeStation: Start Number = %d m_DeviceEnabled = %d\r\n",
              static_cast<int>(Number), static_cast<int>(Prop(PIDX_DeviceEnabled)));
  Result(RunPlan(escpos::BuildPageModeStation(Number).plan));
}

void CPOSPrinter::DoPageModePrintArea(const char*) {
  m_Log.Start("DoPageModePrintArea: Start \r\n");
  Result(RunPlan(escpos::BuildPageModePrintArea().plan));
}
