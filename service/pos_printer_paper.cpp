// The methods that send fixed commands: CutPaper, RotatePrint, PageModePrint, ClearPrintArea.
// The commands and the rules that turn their results into the answer are portable (output/);
// here the object's checks, settings and state go in.
#include "output/cut_paper.h"
#include "output/page_mode.h"
#include "runtime/opos_codes.h"
#include "service/pos_printer.h"
#include "transport/protocol/device_model.h"

long CPOSPrinter::RunPlan(const escpos::SubmissionPlan& plan, bool textJob) {
  // All steps or none: a plan is not cut in two by queued output finishing between its steps.
  if (plan.resultCode == OPOS_SUCCESS && !plan.steps.empty() && WouldOvertakeQueuedOutput())
    return OPOS_E_BUSY;
  return escpos::RunSubmissionPlan(plan,
                                   [this, textJob](const std::string& bytes, bool noOutputId) {
                                     return SubmitOutput(PTR_S_RECEIPT, bytes, noOutputId, textJob);
                                   });
}

long CPOSPrinter::CutPaper(long Percentage) {
  SetProp(PIDX_ResultCodeExtended, 0);
  m_Log.Start("CutPaper: Start Percentage = %d m_DeviceEnabled = %d \r\n",
              static_cast<int>(Percentage), static_cast<int>(Prop(PIDX_DeviceEnabled)));
  m_Events.CancelGateOpening();
  if (!Enabled()) return Result(OPOS_E_DISABLED);
  if (PowerStateGuard()) return Result(OPOS_E_NOHARDWARE);

  escpos::CutPaperSettings settings;
  {
    std::lock_guard<std::mutex> lock(m_TextLock);
    settings.dotPrint = escpos::IsDotPrint(m_DeviceName);
  }
  settings.drawerOpen = CommInfo.DrawerOpen;
  settings.drawerClosed = m_pp.m_DrawerState == 0;
  settings.cutMethod = static_cast<int>(CommInfo.CutMethod);
  settings.recLinesToPaperCut = Prop(PIDXPtr_RecLinesToPaperCut);
  settings.topLogo = static_cast<int>(CommInfo.TopLogo);
  settings.topLogoAlign = static_cast<int>(CommInfo.TopLogoAlign);
  return Result(RunPlan(escpos::BuildCutPaper(Percentage, settings)));
}

long CPOSPrinter::RotatePrint(long Station, long Rotation) {
  SetProp(PIDX_ResultCodeExtended, 0);
  m_Log.Start("RotatePrint: Start Rotation = %d m_DeviceEnabled = %d \r\n",
              static_cast<int>(Rotation), static_cast<int>(Prop(PIDX_DeviceEnabled)));
  m_Events.CancelGateOpening();
  if (!Enabled()) return Result(OPOS_E_DISABLED);
  // The station is checked where the rotation is built; the guard comes after it.
  if (Station == PTR_S_RECEIPT && PowerStateGuard()) return Result(OPOS_E_NOHARDWARE);
  // Before the rotation state changes: a refused call leaves the rotated text waiting.
  if (WouldOvertakeQueuedOutput()) return Result(OPOS_E_BUSY);

  const escpos::SubmissionPlan plan =
      m_Text.Rotate(Station, Rotation, build::Differences::kRotateOnImpact);
  // Ending the rotation sends the rotated text still waiting: translated text.
  return Result(RunPlan(plan, true));
}

long CPOSPrinter::PageModePrint(long Control) {
  SetProp(PIDX_ResultCodeExtended, 0);
  m_Log.Start("PageModePrint: Start DeviceEnabled = %d \r\n",
              static_cast<int>(Prop(PIDX_DeviceEnabled)));
  m_Events.CancelGateOpening();
  if (!Enabled()) return Result(OPOS_E_DISABLED);
  return Result(RunPlan(escpos::BuildPageModePrint(Control)));
}

long CPOSPrinter::ClearPrintArea() {
  SetProp(PIDX_ResultCodeExtended, 0);
  m_Log.Start("ClearPrintArea: Start DeviceEnabled = %d \r\n",
              static_cast<int>(Prop(PIDX_DeviceEnabled)));
  if (!Enabled()) return Result(OPOS_E_DISABLED);
  return Result(RunPlan(escpos::BuildClearPrintArea()));
}
