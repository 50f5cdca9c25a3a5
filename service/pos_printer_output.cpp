// The output routine that every printing method ends in, and the status query it asks first.
#include "drawer/drawer_printer_link.h"
#include "output/image_escape_expansion.h"
#include "service/opos_codes.h"
#include "service/pos_printer.h"

long CPOSPrinter::GetPrinterStatus(long Station) {
  if (Station != PTR_S_RECEIPT) return OPOS_E_ILLEGAL;
  const long status = m_pp.GetStatus();
  if (Prop(PIDX_PowerNotify) != OPOS_PN_ENABLED) return status;
  if (m_pp.m_bPowerOff) {
    SetProp(PIDX_PowerState, OPOS_PS_OFF_OFFLINE);
    return EXT_PRINTER_POWER_OFF;
  }
  SetProp(PIDX_PowerState, OPOS_PS_ONLINE);
  return status;
}

// Expands the stored-picture escapes of a job, downloads the pictures the printer lacks, and
// writes the job. Answers 0, or 111 (a failed download or write) or 106 (too long).
long CPOSPrinter::WriteJob(const std::string& bytes, bool textJob) {
  escpos::ImageEscapeSlot slots[escpos::kBitmapSlotCount];
  printer_core::BitmapSlotCopy copies[escpos::kBitmapSlotCount];
  for (int i = 0; i < escpos::kBitmapSlotCount; ++i) {
    m_Bitmaps.Copy(i + 1, &copies[i]);
    slots[i].hasImage = !copies[i].fileName.empty();
    slots[i].alignment = copies[i].alignment;
    slots[i].bitmapMode = copies[i].mode;
    slots[i].downloaded = copies[i].downloaded;
  }
  const escpos::ImageEscapeExpansion expansion =
      escpos::ExpandImageEscapes(bytes, textJob, CommInfo.Logo, slots);
  if (expansion.resultCode != OPOS_SUCCESS) return expansion.resultCode;
  long result = OPOS_SUCCESS;
  for (int slot : expansion.downloads) {
    const printer_core::BitmapSlotCopy& copy = copies[slot - 1];
    if (m_pp.Write(copy.data.data(), static_cast<long>(copy.data.size())))
      m_Bitmaps.MarkDownloaded(CommInfo.Logo, slot, copy.generation);
    else
      result = OPOS_E_FAILURE;
  }
  if (!expansion.bytes.empty() &&
      !m_pp.Write(expansion.bytes.data(), static_cast<long>(expansion.bytes.size())))
    result = OPOS_E_FAILURE;
  return result;
}

long CPOSPrinter::SubmitOutput(long Station, const std::string& bytes, bool noOutputId,
                               bool textJob) {
  (void)noOutputId;
  SetProp(PIDX_ResultCodeExtended, 0);
  m_bQuietSinceEnable = 0;
  if (!Claimed()) return OPOS_E_NOTCLAIMED;
  if (Station != PTR_S_RECEIPT) return OPOS_E_ILLEGAL;

  const long status = GetPrinterStatus(PTR_S_RECEIPT);
  if (status == OPOS_EPTR_COVER_OPEN || status == OPOS_EPTR_REC_EMPTY) {
    SetProp(PIDX_ResultCodeExtended, status);
    return OPOS_E_EXTENDED;
  }
  if (status != OPOS_SUCCESS) {
    SetProp(PIDX_ResultCodeExtended, EXT_UNRECOVERABLE);
    return OPOS_E_FAILURE;
  }
  m_dwLastSyncWrite = GetTickCount();
  const long result = WriteJob(bytes, textJob);
  if (result == OPOS_E_FAILURE) SetProp(PIDX_ResultCodeExtended, EXT_UNRECOVERABLE);
  return result;
}

long CPOSPrinter::ClearOutput() { return OPOS_E_ILLEGAL; }
long CPOSPrinter::DirectIO(long, long*, std::string*) { return OPOS_E_ILLEGAL; }

// The drawer on the same port pulses only while the printer is idle and has been quiet for a
// while: the later of the two writers' last writes counts.
int DrawerPrinterBusy(CPOSPrinter* printer) { return printer && printer->m_bBusy ? 1 : 0; }

unsigned long DrawerPrinterLastWriteTick(CPOSPrinter* printer) {
  if (!printer) return 0;
  const DWORD sync = printer->m_dwLastSyncWrite, async = printer->m_dwLastAsyncWrite;
  return static_cast<LONG>(async - sync) > 0 ? async : sync;  // wrap-safe "later of"
}
