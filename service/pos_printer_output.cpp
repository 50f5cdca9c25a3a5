// The output routine that every printing method ends in, the status query it asks first, and
// ClearOutput.
#include "output/image_escape_expansion.h"
#include "runtime/opos_codes.h"
#include "service/pos_printer.h"

long CPOSPrinter::GetPrinterStatus(long Station) {
  if (Station != PTR_S_RECEIPT) return OPOS_E_ILLEGAL;
  const long status = m_pp.GetStatus();
  const printer_core::PrinterStatusAnswer answer = StatusRules::PrinterStatus(
      Station, status, m_pp.m_bPowerOff != 0, Prop(PIDX_PowerNotify) == OPOS_PN_ENABLED);
  if (answer.powerState) SetProp(PIDX_PowerState, *answer.powerState);
  return answer.result;
}

// Expands the stored-picture escapes of a job, downloads the pictures the printer lacks, and
// writes the job. Answers 0, or 111 (a failed download or write) or 106 (too long).
long CPOSPrinter::WriteJob(const std::string& bytes, bool textJob) {
  long accepted = 0;
  const LONG reconnections = m_pp.m_nWriteReconnections;
  const long result = WriteJobFrom(bytes, textJob, std::string(), 0, &accepted);
  if (result == OPOS_SUCCESS || m_pp.m_nWriteReconnections == reconnections) return result;
  // The connection failed under the job and was made again at once: the printer may have lost
  // any part of it, and its pictures. The whole job goes again, after the pictures it uses.
  return WriteJobFrom(bytes, textJob, std::string(), 0, &accepted);
}

long CPOSPrinter::WriteJobFrom(const std::string& bytes, bool textJob, const std::string& trailer,
                               long skip, long* accepted, bool asyncWriter) {
  *accepted = 0;
  // The synchronous port drivers of the 9x family and NT 4 get a moment between jobs.
  if (m_dwJobPauseMs != 0) Sleep(m_dwJobPauseMs);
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
  if (asyncWriter && build::Differences::kAsyncWriterDebugTexts)
    OutputDebugStringA(expansion.downloads.empty() && expansion.bytes == bytes
                           ? "AsyncPrintHandler:Write - 2"
                           : "AsyncPrintHandler:Write - 1");
  OutputScope lock(*this);
  long result = OPOS_SUCCESS;
  for (int slot : expansion.downloads) {
    const printer_core::BitmapSlotCopy& copy = copies[slot - 1];
    if (m_pp.Write(copy.data.data(), static_cast<long>(copy.data.size())))
      m_Bitmaps.MarkDownloaded(CommInfo.Logo, slot, copy.generation);
    else result = OPOS_E_FAILURE;
  }
  const std::string whole = expansion.bytes + trailer;
  if (skip < 0 || static_cast<size_t>(skip) > whole.size()) skip = 0;
  *accepted = skip;
  if (static_cast<size_t>(skip) < whole.size()) {
    long taken = 0;
    if (!m_pp.WriteCounted(whole.data() + skip, static_cast<long>(whole.size()) - skip, &taken))
      result = OPOS_E_FAILURE;
    *accepted = skip + taken;
  }
  return result;
}

namespace {
constexpr unsigned char kWakeLineFeed = 0x0A;
constexpr DWORD kImpactQuietMs = 1000;  // an impact printer is woken after this much silence
}  // namespace

bool CPOSPrinter::WouldOvertakeQueuedOutput() {
  if (Prop(PIDXPtr_AsyncMode) != 0) return false;
  std::lock_guard<std::mutex> lock(m_JobMutex);
  return m_JobList.HoldsGroup();
}

long CPOSPrinter::SubmitOutput(long Station, const std::string& bytes, bool noOutputId,
                               bool textJob, Overtake overtake) {
  SetProp(PIDX_ResultCodeExtended, 0);
  m_bQuietSinceEnable = 0;
  if (!Claimed()) return OPOS_E_NOTCLAIMED;
  if (Station != PTR_S_RECEIPT) return OPOS_E_ILLEGAL;
  // A printer that is gone takes nothing, not even into the queue or a transaction.
  if (printer_core::SubmitRefusesWithoutPower(build::kOutputNeedsPower, Prop(PIDX_PowerState)))
    return Result(OPOS_E_NOHARDWARE);
  // Neither written nor buffered for a synchronous transaction: the receipt keeps its order.
  if (overtake == Overtake::Refused && WouldOvertakeQueuedOutput()) return OPOS_E_BUSY;
  if (m_bInTransaction) {
    std::lock_guard<std::mutex> lock(m_TransactionMutex);
    // Re-checked under the lock: an end that ran meanwhile has flushed the list already.
    if (m_bInTransaction) {
      m_TransactionList.push_back({bytes, 0, textJob});
      return OPOS_SUCCESS;
    }
  }
  return DeliverOutput(Station, bytes, noOutputId, textJob);
}

long CPOSPrinter::DeliverOutput(long Station, const std::string& bytes, bool noOutputId,
                                bool textJob) {
  SetProp(PIDX_ResultCodeExtended, 0);
  m_bQuietSinceEnable = 0;
  if (!Claimed()) return OPOS_E_NOTCLAIMED;
  if (Station != PTR_S_RECEIPT) return OPOS_E_ILLEGAL;
  if (Prop(PIDXPtr_AsyncMode) != 0) {
    std::lock_guard<std::mutex> lock(m_JobMutex);
    long id = 0;
    if (!noOutputId) {
      id = Prop(PIDX_OutputID) + 1;
      SetProp(PIDX_OutputID, id);
    }
    m_JobList.Append({bytes, id, textJob});
    m_bBusy = 1;
    // Jobs without an identifier wait for the next one that has one.
    if (!noOutputId) SetEvent(m_hJobAdded);
    return OPOS_SUCCESS;
  }

  if (!build::Differences::kSyncOutputChecksStatusFirst) {
    // The printer holds what it gets while its cover is open or its paper is out; a gone one was
    // refused above, and a write that fails says so itself.
    if (build::Differences::kThermalSyncOutputPauseMs != 0 && IsThermalPrinter())
      Sleep(build::Differences::kThermalSyncOutputPauseMs);
    return WriteNow(bytes, textJob);
  }
  const long refusal = SyncStatusRefusal();
  if (refusal != OPOS_SUCCESS) return refusal;
  return WriteNow(bytes, textJob);
}

long CPOSPrinter::SyncStatusRefusal() {
  const long status = GetPrinterStatus(PTR_S_RECEIPT);
  if (status == OPOS_EPTR_COVER_OPEN || status == OPOS_EPTR_REC_EMPTY) {
    SetProp(PIDX_ResultCodeExtended, status);
    return OPOS_E_EXTENDED;
  }
  if (status != OPOS_SUCCESS) {
    // Where the build says so, the printer's status itself (2004) is the answer.
    if (build::Differences::kPowerOffStatusAsResult) return status;
    SetProp(PIDX_ResultCodeExtended, EXT_UNRECOVERABLE);
    return OPOS_E_FAILURE;
  }
  return OPOS_SUCCESS;
}

// The synchronous write: an impact printer quiet for a second gets a line feed first (a failed
// one is reported, but the output still goes).
long CPOSPrinter::WriteNow(const std::string& bytes, bool textJob) {
  long result = OPOS_SUCCESS;
  const DWORD now = GetTickCount();
  if (!IsThermalPrinter() && now - m_dwLastSyncWrite > kImpactQuietMs) {
    OutputScope lock(*this);
    if (!m_pp.Write(&kWakeLineFeed, 1)) result = OPOS_E_FAILURE;
  }
  m_dwLastSyncWrite = now;
  const long written = WriteJob(bytes, textJob);
  if (written != OPOS_SUCCESS) result = written;
  if (result == OPOS_E_FAILURE) SetProp(PIDX_ResultCodeExtended, EXT_UNRECOVERABLE);
  return result;
}

void CPOSPrinter::ClearQueue(printer_core::OutputJobList& jobs) {
  m_Log.Start("ClearQueue: Start \r\n");
  jobs.Clear();
}

// Output already queued goes: at once when the writer is between groups, at the end of the group
// it is writing, or as the answer to the Error event it waits on.
long CPOSPrinter::ClearOutput() {
  SetProp(PIDX_ResultCodeExtended, 0);
  m_Log.Start("ClearOutput: Start \r\n");
  if (!Claimed()) return Result(OPOS_E_NOTCLAIMED);
  {
    std::lock_guard<std::mutex> lock(m_JobMutex);
    m_bClearOnError = m_bErrorPending ? 1 : 0;
    m_bClearAfterJob = 0;
    if (m_bWaitingForAnswer) {
      // the writer clears the queue when it wakes
    } else if (m_JobList.PassActive()) {
      m_bClearAfterJob = 1;
    } else {
      ClearQueue(m_JobList);
    }
  }
  SetEvent(m_hErrorHandled);
  return Result(OPOS_SUCCESS);
}

// The drawer on the same port pulses only while the printer is idle and has been quiet for a
// while (the port hands it these in its SharingPrinterView): the later of the two writers'
// last writes counts.
int PortPrinterBusy(CPOSPrinter* printer) { return printer && printer->m_bBusy ? 1 : 0; }

unsigned long PortPrinterLastWriteTick(CPOSPrinter* printer) {
  if (!printer) return 0;
  const DWORD sync = printer->m_dwLastSyncWrite, async = printer->m_dwLastAsyncWrite;
  return static_cast<LONG>(async - sync) > 0 ? async : sync;  // wrap-safe "later of"
}
