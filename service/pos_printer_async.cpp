// The asynchronous writer: takes the queued jobs group by group, writes them, and ends each group
// with an OutputComplete event, or with an Error event whose answer (retry, clear, or go on with
// the next group) it waits for.
#include "service/opos_codes.h"
#include "service/pos_printer.h"

namespace {
constexpr unsigned char kWakeLineFeed = 0x0A;
constexpr DWORD kImpactQuietMs = 1000;
constexpr DWORD kImpactSettleMs = 100;  // before an impact printer's closing status check
constexpr DWORD kUnclaimedPauseMs = 10;
// A retry looks at the printer again only once the status thread has read it anew.
constexpr DWORD kFreshStatusLimitMs = 3000;
}  // namespace

// Under the job mutex: the next job of the group in progress (a new pass starts when none is in
// progress), the printer's status before it is written, or idle when nothing can be written.
// The wake-up is reset only here, after the queue was seen without a complete group under the
// same lock that SubmitOutput appends under, so no job is left waiting.
std::shared_ptr<const printer_core::OutputJob> CPOSPrinter::TakeNextJob(long* status, bool* idle) {
  std::lock_guard<std::mutex> lock(m_JobMutex);
  std::shared_ptr<const printer_core::OutputJob> job;
  if (m_JobList.PassActive()) job = m_JobList.NextJob();
  if (!job) {
    m_JobList.EndPass();
    m_bClearOnError = 0;
    if (m_JobList.BeginPass()) job = m_JobList.NextJob();
  }
  if (!job) {
    m_JobList.EndPass();
    ResetEvent(m_hJobAdded);
    SetState(OPOS_S_IDLE);
    m_bBusy = 0;
    *idle = true;
    return nullptr;
  }
  *idle = false;
  SetState(OPOS_S_BUSY);
  m_bBusy = 1;
  *status = GetPrinterStatus(PTR_S_RECEIPT);
  return job;
}

// Writes one job; an impact printer quiet for a second gets a line feed first. 0 or the pass
// error: 106, or where the build says so, for a failed write, the printer's status.
long CPOSPrinter::WriteAsyncJob(const printer_core::OutputJob& job) {
  const DWORD now = GetTickCount();
  if (!IsThermalPrinter() && now - m_dwLastAsyncWrite > kImpactQuietMs) {
    std::lock_guard<std::mutex> lock(m_WriteLock);
    if (!m_pp.Write(&kWakeLineFeed, 1)) return OPOS_E_ILLEGAL;
  }
  m_dwLastAsyncWrite = now;
  if (WriteJob(job.bytes, job.textJob) == OPOS_SUCCESS) return OPOS_SUCCESS;
  if (!build::Differences::kAsyncWriteFailureFromStatus) return OPOS_E_ILLEGAL;
  // The printer says why: a cover or paper fault is the recoverable error, anything else fails.
  const long status = GetPrinterStatus(PTR_S_RECEIPT);
  if (status == OPOS_EPTR_COVER_OPEN || status == OPOS_EPTR_REC_EMPTY) return status;
  return OPOS_E_FAILURE;
}

void CPOSPrinter::FinishAsyncGroup(long outputId) {
  m_bErrorPending = 0;
  {
    std::lock_guard<std::mutex> lock(m_JobMutex);
    if (m_bClearAfterJob) {
      m_bClearAfterJob = 0;
      ClearQueue(m_JobList);
    } else {
      m_JobList.FinishGroup();
    }
  }
  QueueEvent(std::make_unique<COutputCompleteEvent>(outputId));
}

bool CPOSPrinter::RaiseAsyncError(long passError) {
  {
    std::lock_guard<std::mutex> lock(m_JobMutex);
    if (m_bClearAfterJob) {
      // ClearOutput came while this error was being found: the output it concerns is gone, so
      // there is nothing to ask the application about.
      m_bClearAfterJob = 0;
      m_bClearOnError = 0;
      m_bErrorPending = 0;
      ClearQueue(m_JobList);
      return true;
    }
    m_bErrorPending = 1;
    m_bWaitingForAnswer = true;
  }
  long result, extended, level;
  printer_core::ErrorText text;
  if (passError == OPOS_EPTR_COVER_OPEN || passError == OPOS_EPTR_REC_EMPTY) {
    result = OPOS_E_EXTENDED;
    extended = passError;
    level = PTR_EL_RECOVERABLE;
    text = passError == OPOS_EPTR_COVER_OPEN ? printer_core::ErrorText::CoverOpen
                                             : printer_core::ErrorText::PaperEmpty;
  } else {
    result = OPOS_E_FAILURE;
    extended = EXT_UNRECOVERABLE;
    level = PTR_EL_FATAL;
    text = printer_core::ErrorText::Unrecoverable;
  }
  SetProp(PIDX_ResultCode, result);
  SetProp(PIDX_ResultCodeExtended, extended);
  SetProp(PIDXPtr_ErrorStation, PTR_S_RECEIPT);
  SetProp(PIDXPtr_ErrorLevel, level);
  m_ErrorText = static_cast<int>(text);

  m_nErrorResponse = OPOS_ER_RETRY;
  ResetEvent(m_hErrorHandled);
  QueueEvent(std::make_unique<CErrorEvent>(result, extended, OPOS_EL_OUTPUT, OPOS_ER_RETRY));
  const HANDLE wake[] = {m_hErrorHandled, m_hStop};
  WaitForMultipleObjects(2, wake, FALSE, INFINITE);
  // A release ends the wait: the response is not the application's, and the queue is the
  // release's to empty.
  if (m_bStop) return false;
  SetProp(PIDXPtr_ErrorLevel, PTR_EL_NONE);
  m_ErrorText = static_cast<int>(printer_core::ErrorText::None);

  bool purge = false;
  bool retry = false;
  {
    std::lock_guard<std::mutex> lock(m_JobMutex);
    m_bWaitingForAnswer = false;
    if (m_bClearOnError || m_bClearAfterJob) {
      m_bClearOnError = 0;
      m_bClearAfterJob = 0;
      m_bErrorPending = 0;
      ClearQueue(m_JobList);
      purge = Prop(PIDX_FreezeEvents) == 1;
    } else if (m_nErrorResponse != OPOS_ER_RETRY) {
      m_JobList.FinishGroup();  // the failed group is dropped; later groups follow
    } else {
      retry = true;  // the pass goes on where the writer left it
    }
  }
  if (purge) m_EventList.ArmPurge();  // armed only when output records are queued
  // The fault that raised this Error is judged again from what the printer says now, not from
  // the state that raised it: a retry into a fault that lasts gives one Error, not one per pass.
  if (retry) m_pp.AwaitStatusPass(kFreshStatusLimitMs);
  return true;
}

void CPOSPrinter::AsyncPrintHandler(void* param, platform::WorkerThread& thread) {
  auto* self = static_cast<CPOSPrinter*>(param);
  thread.ConfirmStarted();
  const HANDLE wake[] = {self->m_hJobAdded, self->m_hStop};
  for (;;) {
    WaitForMultipleObjects(2, wake, FALSE, INFINITE);
    if (self->m_bStop) break;
    if (!self->Claimed()) {
      WaitForSingleObject(self->m_hStop, kUnclaimedPauseMs);
      continue;
    }
    long passError = OPOS_SUCCESS;
    bool idle = false;
    const std::shared_ptr<const printer_core::OutputJob> job = self->TakeNextJob(&passError, &idle);
    if (idle) {
      if (self->Prop(PIDXPtr_FlagWhenIdle) == 1) {
        self->SetProp(PIDXPtr_FlagWhenIdle, 0);
        self->QueueEvent(std::make_unique<CStatusUpdateEvent>(PTR_SUE_IDLE));
      }
      continue;
    }
    if (passError == OPOS_SUCCESS) passError = self->WriteAsyncJob(*job);
    if (passError != OPOS_SUCCESS) {
      // Nothing (or not all) of this job reached the printer: a retry starts with it.
      {
        std::lock_guard<std::mutex> lock(self->m_JobMutex);
        self->m_JobList.ResumeAtLastJob();
      }
      if (!self->RaiseAsyncError(passError)) break;
      continue;
    }
    if (job->outputId == 0) continue;  // the rest of the group follows
    if (!self->IsThermalPrinter()) {
      // The printer may have lost the group it reported a fault after: a retry writes it again.
      Sleep(kImpactSettleMs);
      const long status = self->GetPrinterStatus(PTR_S_RECEIPT);
      if (status != OPOS_SUCCESS) {
        {
          std::lock_guard<std::mutex> lock(self->m_JobMutex);
          self->m_JobList.ResumeAtGroupHead();
        }
        if (!self->RaiseAsyncError(status)) break;
        continue;
      }
    }
    self->FinishAsyncGroup(job->outputId);
  }
}
