// The output path's synchronous side: where a job goes (kept for a transaction, queued for the
// asynchronous writer, or written now), the write itself with its picture downloads, ClearOutput,
// and what the claim and the release do to the queue.
#include "service/output_writer.h"

#include "output/image_escape_expansion.h"
#include "runtime/opos_codes.h"
#include "transport/port/os_kind.h"

namespace printer_core {

namespace {
constexpr unsigned char kWakeLineFeed = 0x0A;
constexpr DWORD kImpactQuietMs = 1000;  // an impact printer is woken after this much silence

HANDLE ManualResetEvent() { return CreateEventW(nullptr, TRUE, FALSE, nullptr); }
}  // namespace

// The events live as long as the writer: a claim resets them, and a thread never meets a handle
// that a release has closed.
OutputWriter::OutputWriter(Host& host, printer_core::PrinterProperties& props,
                           const opos_runtime::WorkerSet& workers, build::Port& port,
                           opos_runtime::CDebugLog& log, printer_core::BitmapSlotTable& bitmaps,
                           const printer_core::CommInfo& settings)
    : host_(host),
      m_Props(props),
      m_Workers(workers),
      m_pp(port),
      m_Log(log),
      m_Bitmaps(bitmaps),
      CommInfo(settings) {
  m_hJobAdded = ManualResetEvent();
  m_hErrorHandled = ManualResetEvent();
}

OutputWriter::~OutputWriter() {
  for (HANDLE h : {m_hJobAdded, m_hErrorHandled})
    if (h) CloseHandle(h);
}

void OutputWriter::ResetForClaim() {
  ResetEvent(m_hErrorHandled);
  ResetEvent(m_hJobAdded);
  m_bReleasing = 0;
  m_bInTransaction = 0;
  m_bWaitingForAnswer = false;
  m_KeptAnswers.clear();
  m_bClearOnError = m_bClearAfterJob = m_bErrorPending = 0;
  m_bBusy = 0;
  m_dwLastSyncWrite = m_dwLastAsyncWrite = 0;
  m_dwJobPauseMs =
      ports::GetOSKind() == ports::kNt5OrLater ? 0 : build::Differences::kJobPauseOnOldWindowsMs;
}

bool OutputWriter::StartWriter(DWORD startLimitMs) {
  m_Log.Detail("Start Async Handler \r\n");
  return m_AsyncThread.Start(&OutputWriter::AsyncPrintHandler, this, startLimitMs);
}

void OutputWriter::AwaitDrain(DWORD limitMs, DWORD pollMs) {
  const DWORD drainStart = GetTickCount();
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(m_JobMutex);
      if (m_JobList.Empty()) break;
    }
    if (GetTickCount() - drainStart >= limitMs) break;
    Sleep(pollMs);
  }
}

void OutputWriter::DropAll() {
  std::lock_guard<std::mutex> transaction(m_TransactionMutex);
  std::lock_guard<std::mutex> jobs(m_JobMutex);
  ClearQueue(m_JobList);
  m_JobList.DropUnconfirmed();
  m_TransactionList.clear();
}

// Expands the stored-picture escapes of a job, downloads the pictures the printer lacks, and
// writes the job. Answers 0, or 111 (a failed download or write) or 106 (too long).
long OutputWriter::WriteJob(const std::string& bytes, bool textJob) {
  long accepted = 0;
  const LONG reconnections = m_pp.m_nWriteReconnections;
  const long result = WriteJobFrom(bytes, textJob, std::string(), 0, &accepted);
  if (result == OPOS_SUCCESS || m_pp.m_nWriteReconnections == reconnections) return result;
  // The connection failed under the job and was made again at once: the printer may have lost
  // any part of it, and its pictures. The whole job goes again, after the pictures it uses.
  return WriteJobFrom(bytes, textJob, std::string(), 0, &accepted);
}

long OutputWriter::WriteJobFrom(const std::string& bytes, bool textJob, const std::string& trailer,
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
  Scope lock(*this);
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

bool OutputWriter::WouldOvertakeQueuedOutput() {
  if (Prop(PIDXPtr_AsyncMode) != 0) return false;
  std::lock_guard<std::mutex> lock(m_JobMutex);
  return m_JobList.HoldsGroup();
}

long OutputWriter::Submit(const std::string& bytes, bool noOutputId, bool textJob) {
  if (m_bInTransaction) {
    std::lock_guard<std::mutex> lock(m_TransactionMutex);
    // Re-checked under the lock: an end that ran meanwhile has flushed the list already.
    if (m_bInTransaction) {
      m_TransactionList.push_back({bytes, 0, textJob});
      return OPOS_SUCCESS;
    }
  }
  return DeliverOutput(bytes, noOutputId, textJob);
}

// The receipt station's output only: the caller checked the station.
long OutputWriter::DeliverOutput(const std::string& bytes, bool noOutputId, bool textJob) {
  SetProp(PIDX_ResultCodeExtended, 0);
  if (!Claimed()) return OPOS_E_NOTCLAIMED;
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
    if (build::Differences::kThermalSyncOutputPauseMs != 0 && host_.Thermal())
      Sleep(build::Differences::kThermalSyncOutputPauseMs);
    return WriteNow(bytes, textJob);
  }
  const long refusal = SyncStatusRefusal();
  if (refusal != OPOS_SUCCESS) return refusal;
  return WriteNow(bytes, textJob);
}

long OutputWriter::SyncStatusRefusal() {
  const long status = host_.ReceiptStatus();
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
long OutputWriter::WriteNow(const std::string& bytes, bool textJob) {
  long result = OPOS_SUCCESS;
  const DWORD now = GetTickCount();
  if (!host_.Thermal() && now - m_dwLastSyncWrite > kImpactQuietMs) {
    Scope lock(*this);
    if (!m_pp.Write(&kWakeLineFeed, 1)) result = OPOS_E_FAILURE;
  }
  m_dwLastSyncWrite = now;
  const long written = WriteJob(bytes, textJob);
  if (written != OPOS_SUCCESS) result = written;
  if (result == OPOS_E_FAILURE) SetProp(PIDX_ResultCodeExtended, EXT_UNRECOVERABLE);
  return result;
}

void OutputWriter::ClearQueue(printer_core::OutputJobList& jobs) {
  m_Log.Start("ClearQueue: Start \r\n");
  jobs.Clear();
}

void OutputWriter::Clear() {
  std::lock_guard<std::mutex> lock(m_JobMutex);
  m_bClearOnError = m_bErrorPending ? 1 : 0;
  m_bClearAfterJob = 0;
  if (m_bWaitingForAnswer) {
    // The queue goes now, so that output queued once ClearOutput returned stays; the writer
    // gives up what the printer has not confirmed when it wakes. Only the wait of the current
    // Error ends.
    ClearQueue(m_JobList);
    SetEvent(m_hErrorHandled);
  } else if (m_JobList.PassActive()) {
    m_bClearAfterJob = 1;
  } else {
    ClearQueue(m_JobList);
  }
}

void OutputWriter::ErrorAnswered(long response, long ticket) {
  std::lock_guard<std::mutex> lock(m_JobMutex);
  // An Error whose wait ClearOutput ended may be answered while a later one waits.
  if (!m_bWaitingForAnswer || ticket != m_nErrorTicket) return;
  m_nErrorResponse = response;
  SetEvent(m_hErrorHandled);
}

void OutputWriter::ShowDeliveredError(long result, long extended) {
  std::lock_guard<std::mutex> lock(m_ErrorPropsMutex);
  SetProp(PIDX_ResultCode, result);
  SetProp(PIDX_ResultCodeExtended, extended);
}

// The application reads these while it handles the Error: a status change meanwhile leaves them
// alone (UnlessErrorHeld).
void OutputWriter::HoldError(long result, long extended, long level, printer_core::ErrorText text) {
  std::lock_guard<std::mutex> lock(m_ErrorPropsMutex);
  m_bErrorHeld = true;
  SetProp(PIDX_ResultCode, result);
  SetProp(PIDX_ResultCodeExtended, extended);
  SetProp(PIDXPtr_ErrorStation, PTR_S_RECEIPT);
  SetProp(PIDXPtr_ErrorLevel, level);
  host_.ShowErrorText(text);
}

void OutputWriter::ClearHeldError() {
  std::lock_guard<std::mutex> lock(m_ErrorPropsMutex);
  SetProp(PIDXPtr_ErrorLevel, PTR_EL_NONE);
  host_.ShowErrorText(printer_core::ErrorText::None);
  m_bErrorHeld = false;
}

// The release ended the wait: the properties stay as the Error left them.
void OutputWriter::LetGoOfError() {
  std::lock_guard<std::mutex> lock(m_ErrorPropsMutex);
  m_bErrorHeld = false;
}

// The drawer on the same port pulses only while the printer is idle and has been quiet for a
// while: the later of the two writers' last writes counts.
unsigned long OutputWriter::LastWriteTick() const {
  const DWORD sync = m_dwLastSyncWrite, async = m_dwLastAsyncWrite;
  return static_cast<LONG>(async - sync) > 0 ? async : sync;  // wrap-safe "later of"
}

}  // namespace printer_core
