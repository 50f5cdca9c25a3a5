// CheckHealth: internal (status query), external (status query and a test print) and
// interactive (the CheckHealth dialog, whose Start runs the status query and test print).
#include <cstdio>
#include <cstring>

#include "runtime/check_dialog.h"
#include "runtime/opos_codes.h"
#include "service/pos_printer.h"

namespace {

// The test print, four writes in this order; the maker, version and device lines are the build's.
// It names neither the configured device nor the ServiceObjectVersion property.
const char kTestPrintHeader[] =
    "\x1B\x40\x0A"
    "Interactive HCheck!!\x0A";

// The caption of the message box that shows a failed Start.
const char kStartMessageCaption[] = "POSPrinter";

// The slots whose downloaded marks the interactive test print clears (the printer was reset).
constexpr long kInteractiveClearedSlots = 2;

}  // namespace

long CPOSPrinter::CheckHealth(long Level) {
  SetProp(PIDX_ResultCodeExtended, 0);
  m_Log.Start("CheckHealth: Start Level=%ld \r\n", Level);
  if (!Claimed()) return Result(OPOS_E_NOTCLAIMED);
  if (!Enabled()) return Result(OPOS_E_DISABLED);
  switch (Level) {
    case OPOS_CH_INTERNAL: return Result(DoCheckHealthInternal());
    case OPOS_CH_EXTERNAL: return Result(DoCheckHealthExternal());
    case OPOS_CH_INTERACTIVE: return Result(DoCheckHealthInteractive());
    default: return Result(OPOS_E_ILLEGAL);
  }
}

// 0, or 111 when a write did not reach the printer (all four are tried). `external`: the
// level-2 print, whose device line differs by build.
long CPOSPrinter::WriteTestPrint(bool external) {
  bool written = true;
  const char* version = build::Differences::kCheckHealthVersionLine;
  const char* device = external ? build::Differences::kCheckHealthExternalDeviceLine
                                : build::Differences::kCheckHealthInteractiveDeviceLine;
  const char* maker = external ? build::Differences::kCheckHealthExternalMakerLine
                               : build::Differences::kCheckHealthInteractiveMakerLine;
  printer_core::OutputWriter::Scope lock(m_Output);
  for (const char* part : {kTestPrintHeader, maker, version, device})
    written = m_pp.Write(part, static_cast<long>(strlen(part))) != 0 && written;
  m_Output.NoteSyncWrite(GetTickCount());
  return written ? OPOS_SUCCESS : OPOS_E_FAILURE;
}

long CPOSPrinter::DoCheckHealthInternal() {
  {
    std::lock_guard<std::mutex> lock(m_TextLock);
    m_CheckHealthText = "Last check was internal.";
  }
  SetProp(PIDX_ResultCodeExtended, 0);
  m_Log.Start("DoCheckHealthInternal: Start \r\n");
  // A printer reported off under PowerNotify (2004) fails like any other status but the two
  // named ones.
  const long status = GetPrinterStatus(PTR_S_RECEIPT);
  if (status == OPOS_SUCCESS) return Result(OPOS_SUCCESS);
  if (status == OPOS_EPTR_COVER_OPEN || status == OPOS_EPTR_REC_EMPTY) {
    SetProp(PIDX_ResultCodeExtended, status);
    return Result(OPOS_E_EXTENDED);
  }
  SetProp(PIDX_ResultCodeExtended, EXT_UNRECOVERABLE);
  return Result(OPOS_E_FAILURE);
}

long CPOSPrinter::DoCheckHealthExternal() {
  {
    std::lock_guard<std::mutex> lock(m_TextLock);
    m_CheckHealthText = "Last check was external.";
  }
  SetProp(PIDX_ResultCodeExtended, 0);
  m_Log.Start("DoCheckHealthExternal: Start \r\n");
  const long status = GetPrinterStatus(PTR_S_RECEIPT);
  if (status == OPOS_EPTR_COVER_OPEN || status == OPOS_EPTR_REC_EMPTY ||
      status == EXT_PRINTER_POWER_OFF) {
    SetProp(PIDX_ResultCodeExtended, status);
    return Result(OPOS_E_EXTENDED);
  }
  if (status != OPOS_SUCCESS || WriteTestPrint(true) != OPOS_SUCCESS) {
    SetProp(PIDX_ResultCodeExtended, EXT_UNRECOVERABLE);
    return Result(OPOS_E_FAILURE);
  }
  m_Bitmaps.ClearAllDownloaded();  // ESC @ reset the printer
  return Result(OPOS_SUCCESS);
}

long CPOSPrinter::DoCheckHealthInteractive() {
  {
    std::lock_guard<std::mutex> lock(m_TextLock);
    m_CheckHealthText = "Last check was interactive.";
  }
  SetProp(PIDX_ResultCodeExtended, 0);
  m_Log.Start("DoCheckHealthInteractive: Start \r\n");
  m_CheckTarget.printer = this;
  opos_runtime::RunCheckHealthDialog(opos_runtime::kCheckOwnerPrinter, &m_CheckTarget);
  return Prop(PIDX_ResultCode);  // what the last Start left, or what was there before
}

// The dialog's Start: the status query and the test print; the outcome stays in ResultCode, and
// where the build says so a failure is shown to the person at the dialog.
void CPOSPrinter::CheckHealthStart() {
  RunCheckHealthStart();
  const long result = Prop(PIDX_ResultCode);
  if (!build::Differences::kCheckHealthStartMessageBox || result == OPOS_SUCCESS) return;
  char text[64];
  std::snprintf(text, sizeof text, "POSPrinter can't use.\nResultCode : %ld", result);
  MessageBoxA(GetActiveWindow(), text, kStartMessageCaption, MB_OK);
}

void CPOSPrinter::RunCheckHealthStart() {
  const long status = GetPrinterStatus(PTR_S_RECEIPT);
  if (status == OPOS_SUCCESS) {
    if (WriteTestPrint(false) != OPOS_SUCCESS) {
      SetProp(PIDX_ResultCodeExtended, EXT_UNRECOVERABLE);
      SetProp(PIDX_ResultCode, OPOS_E_FAILURE);
      return;
    }
    m_Bitmaps.ClearDownloaded(kInteractiveClearedSlots);
    SetProp(PIDX_ResultCodeExtended, 0);
    SetProp(PIDX_ResultCode, OPOS_SUCCESS);
  } else {
    const printer_core::CheckHealthStartAnswer answer = StatusRules::StartFault(status);
    if (answer.extended) SetProp(PIDX_ResultCodeExtended, *answer.extended);
    SetProp(PIDX_ResultCode, answer.result);
  }
}
