// The asynchronous writer: takes the queued jobs group by group, writes them, and ends each group
// with an OutputComplete event, or with an Error event whose answer (retry, clear, or go on with
// the next group) it waits for.
//
// OutputComplete means the printer has the group. A thermal printer confirms it: a confirmation
// request (an in-order process-identifier request) follows the group, or a run of groups, and
// those groups complete when the printer answers that request. Written groups wait for that among
// the unconfirmed groups of the queue, while the writer goes on with the next ones. The printer
// answers in order, so an answer to a later request while an earlier one is unanswered means it
// lost what lay between (it went deaf while its link stayed): an Error, whose retry writes the
// unconfirmed groups again and whose other answers give up those up to the answered request.
// When the printer lost what it had taken in a way the port sees (it went off, or its
// connection was made anew), the groups it has not confirmed are written again without an
// Error. A write that fails keeps what the line took: the retry goes on after those bytes. An
// impact printer confirms nothing: its group completes once the line took all of it and the
// printer's status after it shows no fault.
#include <string>

#include "runtime/opos_codes.h"
#include "service/output_writer.h"
#include "transport/protocol/status_read.h"

namespace printer_core {

namespace {
// The writer's steps on the debugger output, where the build traces them.
void TraceAsyncWriter(const char* text) {
  if (build::Differences::kAsyncWriterDebugTexts) OutputDebugStringA(text);
}
}  // namespace

namespace {
constexpr unsigned char kWakeLineFeed = 0x0A;
constexpr DWORD kImpactQuietMs = 1000;
constexpr DWORD kImpactSettleMs = 100;  // before an impact printer's closing status check
constexpr DWORD kUnclaimedPauseMs = 10;
// A retry looks at the printer again only once the status thread has read it anew.
constexpr DWORD kFreshStatusLimitMs = 3000;
// A confirmation request follows a group when this much output went since the last one, when no
// further group is queued, or when the unconfirmed groups reach their limit. Fewer requests cost
// fewer bytes on the line; more of them leave less to write again after a power loss.
constexpr size_t kConfirmEveryBytes = 512;
constexpr int kConfirmEveryGroups = 8;
// Two batches of groups, as for the bytes below: what a lost answer makes print again.
constexpr size_t kMaxUnconfirmedGroups = 2 * kConfirmEveryGroups;
// What may be written ahead of the printer's last answer. A line faster than the printer reads
// (a serial port at 115200 against a printer at 9600, a socket's buffers) would otherwise hold
// kilobytes that a power loss makes print twice, or print after the groups written again; this
// bounds both, and keeps a status check from waiting behind much output. Two batches, so the
// next one is on its way while the printer answers the last. A single group larger than this is
// still written, alone.
constexpr size_t kMaxUnconfirmedBytes = 2 * kConfirmEveryBytes;
// How often the writer looks for confirmations while it has nothing else to do.
constexpr DWORD kConfirmPollMs = 10;
// The printer neither confirmed nor took output for this long: asked once more, then an Error.
constexpr DWORD kConfirmLimitMs = 3000;
// New connections in a row that the writer goes on after without an Error.
constexpr int kQuietReconnections = 2;
}  // namespace

bool OutputWriter::ConfirmsOutput() { return host_.Thermal(); }

// Under the job mutex: the next job of the group in progress (a new pass starts when none is in
// progress), the printer's status before it is written; or a wait for confirmations, or idle.
// The wake-up is reset only here, after the queue was seen without a complete group under the
// same lock that new output is appended under, so no job is left waiting.
OutputWriter::WriterTurn OutputWriter::TakeNextJob() {
  WriterTurn turn;
  std::lock_guard<std::mutex> lock(m_JobMutex);
  const bool confirming = ConfirmsOutput();
  const long resets = m_nPrinterResets;
  if (resets != m_nResetsSeen) {
    // The printer lost what it had taken since: back already (a connection made again at once),
    // what it has not confirmed goes again, and the group in progress from its first job; still
    // away, the Error's answer decides whether it goes again or is given up.
    if (confirming) {
      turn.status = host_.ReceiptStatus();
      if (turn.status != OPOS_SUCCESS) {
        // The group at the head is the one this Error stops from being written.
        if (!m_JobList.PassActive()) m_JobList.BeginPass();
        host_.SetOutputState(OPOS_S_BUSY);
        m_bBusy = 1;
        turn.step = WriterStep::Fault;
        return turn;
      }
      m_JobList.Rewind();
    } else {
      m_JobList.EndPass();
    }
    m_nResetsSeen = resets;
    m_pResumeJob.reset();
    m_nResumeSkip = 0;
  }
  if (m_JobList.PassActive()) turn.job = m_JobList.NextJob();
  if (!turn.job) {
    // A new pass: no job in progress.
    TraceAsyncWriter("AsyncPrintHandler:pos == NULL(1)");
    m_JobList.EndPass();
    m_bClearOnError = 0;
    const bool windowFull = confirming && (m_JobList.Unconfirmed() >= kMaxUnconfirmedGroups ||
                                           m_JobList.UnconfirmedBytes() >= kMaxUnconfirmedBytes);
    if (!windowFull && m_JobList.BeginPass()) turn.job = m_JobList.NextJob();
  }
  if (!turn.job) {
    // Nothing to write in this pass.
    TraceAsyncWriter("AsyncPrintHandler:pos == NULL(2)");
    m_JobList.EndPass();
    ResetEvent(m_hJobAdded);
    if (m_JobList.Unconfirmed() > 0) {
      turn.step = WriterStep::AwaitConfirmation;
      return turn;
    }
    host_.SetOutputState(OPOS_S_IDLE);
    m_bBusy = 0;
    turn.step = WriterStep::Idle;
    return turn;
  }
  turn.step = WriterStep::Write;
  if (confirming && turn.job->outputId != 0) {
    turn.confirmAfter =
        m_nBytesSinceRequest + turn.job->bytes.size() >= kConfirmEveryBytes ||
        m_nGroupsSinceRequest + 1 >= kConfirmEveryGroups || !m_JobList.GroupFollows() ||
        m_JobList.Unconfirmed() + 1 >= kMaxUnconfirmedGroups ||
        m_JobList.UnconfirmedBytes() + m_nBytesSinceRequest + turn.job->bytes.size() >=
            kMaxUnconfirmedBytes;
  }
  host_.SetOutputState(OPOS_S_BUSY);
  m_bBusy = 1;
  turn.status = host_.ReceiptStatus();
  return turn;
}

// Writes one job, after the first `skip` bytes that the line took at an earlier try; an impact
// printer quiet for a second gets a line feed first. 0 or the pass error: 106, or where the build
// says so, for a failed write, the printer's status.
long OutputWriter::WriteAsyncJob(const printer_core::OutputJob& job, const std::string& trailer,
                                 long skip, long* accepted) {
  *accepted = skip;
  const DWORD now = GetTickCount();
  if (skip == 0 && !host_.Thermal() && now - m_dwLastAsyncWrite > kImpactQuietMs) {
    Scope lock(*this);
    if (!m_pp.Write(&kWakeLineFeed, 1)) return OPOS_E_ILLEGAL;
  }
  m_dwLastAsyncWrite = now;
  if (WriteJobFrom(job.bytes, job.textJob, trailer, skip, accepted, true) == OPOS_SUCCESS)
    return OPOS_SUCCESS;
  if (!build::Differences::kAsyncWriteFailureFromStatus) return OPOS_E_ILLEGAL;
  // The printer says why: a cover or paper fault is the recoverable error, anything else fails.
  const long status = host_.ReceiptStatus();
  if (status == OPOS_EPTR_COVER_OPEN || status == OPOS_EPTR_REC_EMPTY) return status;
  return OPOS_E_FAILURE;
}

void OutputWriter::FinishAsyncGroup(long outputId) {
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
  host_.RaiseEvent(std::make_unique<opos_runtime::COutputCompleteEvent>(outputId));
}

// The group of the pass went out whole: it waits for confirmation `confirmation`.
void OutputWriter::GroupWritten(long confirmation) {
  std::lock_guard<std::mutex> lock(m_JobMutex);
  if (m_JobList.Unconfirmed() == 0) {
    m_dwConfirmProgress = GetTickCount();
    m_bConfirmAskedAgain = false;
  }
  m_JobList.GroupWritten(confirmation);
  if (m_bClearAfterJob) {
    m_bClearAfterJob = 0;
    ClearQueue(m_JobList);
  }
}

// Reads what the printer sent and completes the groups it confirmed, in order. -1, or the
// answer that skipped a request still unanswered: the printer lost what it took in between (it
// went deaf while its link stayed). The groups up to that answer's stay unconfirmed for the
// Error's answer: written again on a retry, given up otherwise.
long OutputWriter::CollectConfirmations() {
  m_pp.TakeIncoming();
  long answers[256];
  const int count = m_pp.TakeConfirmations(answers, 256);
  m_KeptAnswers.insert(m_KeptAnswers.end(), answers, answers + count);
  return ApplyKeptAnswers();
}

long OutputWriter::ApplyKeptAnswers() {
  std::vector<long> ids;
  bool lost = false;
  long skipping = -1;
  {
    std::lock_guard<std::mutex> lock(m_JobMutex);
    // Nothing waits: the answers are to output given up or cleared.
    if (m_JobList.Unconfirmed() == 0) m_KeptAnswers.clear();
    while (!m_KeptAnswers.empty() && !lost) {
      const long answer = m_KeptAnswers.front();
      m_KeptAnswers.pop_front();
      const std::vector<long> some = m_JobList.Confirm(answer, escpos::kConfirmationNumbers, &lost);
      ids.insert(ids.end(), some.begin(), some.end());
      if (lost) skipping = answer;
    }
    // What the printer lost may hold a picture download.
    if (lost) m_Bitmaps.ClearAllDownloaded();
    const DWORD now = GetTickCount();
    // Output the line still holds that is going out is progress too (a slow printer).
    const unsigned long queued = m_pp.OutputQueued();
    if (!ids.empty() || queued < m_nQueuedSeen) {
      m_dwConfirmProgress = now;
      m_bConfirmAskedAgain = false;
    }
    m_nQueuedSeen = queued;
    if (!ids.empty()) m_bErrorPending = 0;
  }
  for (long id : ids) host_.RaiseEvent(std::make_unique<opos_runtime::COutputCompleteEvent>(id));
  return skipping;
}

void OutputWriter::SendConfirmationRequest(long number) {
  uint8_t request[sizeof escpos::kProcessIdRequest];
  escpos::ConfirmationRequest(number, request);
  std::lock_guard<std::mutex> lock(m_WriteLock);
  m_pp.Write(request, sizeof request);
}

bool OutputWriter::AwaitConfirmations() {
  long newest = -1;
  {
    std::lock_guard<std::mutex> lock(m_JobMutex);
    newest = m_JobList.NewestConfirmation();
  }
  if (newest < 0) return true;
  if (newest >= m_nNextConfirmation) {
    // The groups queued behind the last one went (ClearOutput): its request is sent now.
    SendConfirmationRequest(newest);
    m_nNextConfirmation = newest + 1;
    m_nBytesSinceRequest = 0;
    m_nGroupsSinceRequest = 0;
  }
  // A printer that shows a fault holds or lost what it did not confirm: the application hears of
  // it now, not when the wait runs out.
  const long status = host_.ReceiptStatus();
  if (status == OPOS_SUCCESS && GetTickCount() - m_dwConfirmProgress < kConfirmLimitMs) {
    WaitForSingleObject(StopEvent(), kConfirmPollMs);
    return true;
  }
  if (status == OPOS_SUCCESS && !m_bConfirmAskedAgain) {
    // The answer may have been lost on the line, or the printer lost what it took: it is asked
    // again under a number of its own. A slow printer answers the older request first, and
    // then the new one completes nothing more; one that lost the older request answers only the
    // new one, an answer that skips it (CollectConfirmations): nothing completes unprinted.
    const long again = m_nNextConfirmation++;
    SendConfirmationRequest(again);
    {
      std::lock_guard<std::mutex> lock(m_JobMutex);
      m_JobList.AskedAgain(again);
    }
    m_bConfirmAskedAgain = true;
    m_dwConfirmProgress = GetTickCount();
    return true;
  }
  const bool goOn = status == OPOS_SUCCESS
                        ? RaiseAsyncError(OPOS_E_ILLEGAL, ErrorCause::Unconfirmed)
                        : RaiseAsyncError(status);
  m_dwConfirmProgress = GetTickCount();
  m_bConfirmAskedAgain = false;
  return goOn;
}

bool OutputWriter::RaiseAsyncError(long passError, ErrorCause cause, long skippingAnswer) {
  long ticket = 0;
  {
    std::lock_guard<std::mutex> lock(m_JobMutex);
    if (m_bClearAfterJob) {
      // ClearOutput came while this error was being found: the output it concerns is gone, so
      // there is nothing to ask the application about.
      m_bClearAfterJob = 0;
      m_bClearOnError = 0;
      m_bErrorPending = 0;
      m_JobList.ClearAll();
      m_Log.Start("ClearQueue: Start \r\n");
      return true;
    }
    if (build::Differences::kAsyncErrorYieldsToRelease &&
        WaitForSingleObject(StopEvent(), 0) == WAIT_OBJECT_0) {
      // The release has begun: nobody is left to answer, and the queue is the release's.
      m_bErrorPending = 0;
      m_JobList.ClearAll();
      return false;
    }
    // Only a ClearOutput during this Error's wait clears what it is about.
    m_bClearOnError = 0;
    m_bErrorPending = 1;
    // Reset under the lock that announces the wait: a ClearOutput or an answer that sees the
    // wait sets the event after this reset, so its wake-up is not lost (an application may call
    // ClearOutput as soon as the error properties below show).
    ResetEvent(m_hErrorHandled);
    m_bWaitingForAnswer = true;
    ticket = ++m_nErrorTicket;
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
  HoldError(result, extended, level, text);

  m_nErrorResponse = OPOS_ER_RETRY;
  auto event =
      std::make_unique<opos_runtime::CErrorEvent>(result, extended, OPOS_EL_OUTPUT, OPOS_ER_RETRY);
  event->Ticket = ticket;
  host_.RaiseEvent(std::move(event));
  const HANDLE wake[] = {m_hErrorHandled, StopEvent()};
  WaitForMultipleObjects(2, wake, FALSE, INFINITE);
  // A release ends the wait: the response is not the application's, and the queue is the
  // release's to empty.
  if (Stopping()) {
    LetGoOfError();
    return false;
  }
  ClearHeldError();

  bool purge = false;
  bool retry = false;
  std::shared_ptr<const printer_core::OutputJob> torn;
  {
    std::lock_guard<std::mutex> lock(m_JobMutex);
    m_bWaitingForAnswer = false;
    if (m_bClearOnError || m_bClearAfterJob) {
      m_bClearOnError = 0;
      m_bClearAfterJob = 0;
      m_bErrorPending = 0;
      // The output the Error was about goes, also what the printer has not confirmed (ClearOutput
      // emptied the queue itself: output queued since stays).
      m_JobList.DropUnconfirmed();
      m_pResumeJob.reset();
      m_nResumeSkip = 0;
      purge = Prop(PIDX_FreezeEvents) == 1;
    } else {
      retry = SettleAnsweredError(cause, skippingAnswer, m_nErrorResponse, &torn);
    }
  }
  if (purge) host_.PurgeOutputEvents();  // armed only when output records are queued
  if (torn) FinishTornJob(*torn);
  if (build::Differences::kAsyncPauseAfterErrorMs != 0) {
    WaitForSingleObject(StopEvent(), build::Differences::kAsyncPauseAfterErrorMs);
    if (Stopping()) return false;
  }
  // The fault that raised this Error is judged again from what the printer says now, not from
  // the state that raised it: a retry into a fault that lasts gives one Error, not one per pass.
  if (retry) m_pp.AwaitStatusPass(kFreshStatusLimitMs);
  return true;
}

// One meaning for each answer after every Error: retry writes again what the printer did not
// confirm (or goes on where the writer stopped, while the printer holds it), clear and continue
// give it up (no OutputComplete, nothing written again); later output goes on either way.
bool OutputWriter::SettleAnsweredError(ErrorCause cause, long skippingAnswer, long response,
                                       std::shared_ptr<const printer_core::OutputJob>* torn) {
  const bool retry = response == OPOS_ER_RETRY;
  // The printer lost what it took (it went off) before or while the Error waited: every
  // unconfirmed group is what the Error is about.
  const long resets = m_nPrinterResets;
  if (resets != m_nResetsSeen) {
    m_nResetsSeen = resets;
    cause = ErrorCause::Unconfirmed;
    // An impact printer's group in progress starts again from its first job.
    if (!ConfirmsOutput() && retry) m_JobList.EndPass();
  }
  const bool lostAll = cause == ErrorCause::Unconfirmed && ConfirmsOutput();
  if (lostAll || cause == ErrorCause::SkippedAnswer) {
    m_pResumeJob.reset();
    m_nResumeSkip = 0;
    m_dwConfirmProgress = GetTickCount();
    m_bConfirmAskedAgain = false;
  }
  if (cause == ErrorCause::SkippedAnswer) {
    // The groups up to the skipping answer's; those behind it wait for their own answers, which
    // the ones kept behind the skipping answer may be. A group in progress goes on.
    if (retry) m_JobList.RewindThrough(skippingAnswer, escpos::kConfirmationNumbers);
    else m_JobList.DropUnconfirmedThrough(skippingAnswer, escpos::kConfirmationNumbers);
    return retry;
  }
  if (lostAll) {
    // What waits unconfirmed, and the group in progress from its first job, behind it.
    if (retry) {
      m_JobList.Rewind();
    } else {
      if (m_JobList.PassActive()) m_JobList.FinishGroup();
      m_JobList.DropUnconfirmed();
    }
    return retry;
  }
  if (retry) return true;  // the pass goes on where the writer left it
  // The failed group is dropped; later groups follow. Without a group in progress the failed
  // output is what the printer has not confirmed.
  if (m_JobList.PassActive()) {
    if (m_pResumeJob && m_nResumeSkip > 0) *torn = m_pResumeJob;
    m_JobList.FinishGroup();
  } else {
    m_JobList.DropUnconfirmed();
  }
  return false;
}

void OutputWriter::FinishTornJob(const printer_core::OutputJob& job) {
  long accepted = 0;
  WriteAsyncJob(job, m_ResumeTrailer, m_nResumeSkip, &accepted);
  if (!m_ResumeTrailer.empty()) {
    // Its confirmation request went too: the groups written before it, which wait for that
    // number, complete on its answer, and the next group has a number of its own.
    ++m_nNextConfirmation;
    m_nBytesSinceRequest = 0;
    m_nGroupsSinceRequest = 0;
  }
  m_pResumeJob.reset();
  m_nResumeSkip = 0;
}

void OutputWriter::AsyncPrintHandler(void* param, platform::WorkerThread& thread) {
  auto* self = static_cast<OutputWriter*>(param);
  thread.ConfirmStarted();
  self->m_nResetsSeen = self->m_nPrinterResets;
  int quietReconnections = 0;
  const HANDLE wake[] = {self->m_hJobAdded, self->StopEvent()};
  for (;;) {
    TraceAsyncWriter("AsyncPrintHandler:Wait");
    WaitForMultipleObjects(2, wake, FALSE, INFINITE);
    if (self->Stopping()) break;
    if (!self->Claimed()) {
      WaitForSingleObject(self->StopEvent(), kUnclaimedPauseMs);
      continue;
    }
    const long skipping = self->ConfirmsOutput() ? self->CollectConfirmations() : -1;
    if (skipping >= 0) {
      if (!self->RaiseAsyncError(OPOS_E_FAILURE, ErrorCause::SkippedAnswer, skipping)) break;
      SetEvent(self->m_hJobAdded);
      continue;
    }
    const WriterTurn turn = self->TakeNextJob();
    if (turn.step == WriterStep::AwaitConfirmation) {
      // Wakes itself until the printer confirmed what it has.
      SetEvent(self->m_hJobAdded);
      if (!self->AwaitConfirmations()) break;
      continue;
    }
    if (turn.step == WriterStep::Fault) {
      if (!self->RaiseAsyncError(turn.status)) break;
      continue;
    }
    if (turn.step == WriterStep::Idle) {
      if (self->Prop(PIDXPtr_FlagWhenIdle) == 1) {
        self->SetProp(PIDXPtr_FlagWhenIdle, 0);
        self->host_.RaiseEvent(std::make_unique<opos_runtime::CStatusUpdateEvent>(PTR_SUE_IDLE));
      }
      continue;
    }
    const std::shared_ptr<const printer_core::OutputJob>& job = turn.job;
    long passError = turn.status;
    const long confirmation = self->m_nNextConfirmation;
    std::string trailer;
    if (turn.confirmAfter) {
      uint8_t request[sizeof escpos::kProcessIdRequest];
      escpos::ConfirmationRequest(confirmation, request);
      trailer.assign(reinterpret_cast<const char*>(request), sizeof request);
    }
    long accepted = 0;
    const long skip = self->m_pResumeJob == job ? self->m_nResumeSkip : 0;
    const LONG reconnections = self->m_pp.m_nWriteReconnections;
    if (passError == OPOS_SUCCESS) passError = self->WriteAsyncJob(*job, trailer, skip, &accepted);
    // The connection failed under the job and the port made it again at once: the printer lost
    // what it had not printed, and the queue writes again what it did not confirm, from the next
    // turn on, without an Error. A connection that keeps failing so is an Error after all.
    const bool madeAgain = passError != OPOS_SUCCESS && self->ConfirmsOutput() &&
                           self->m_pp.m_nWriteReconnections != reconnections;
    quietReconnections = madeAgain ? quietReconnections + 1 : 0;
    if (madeAgain && quietReconnections <= kQuietReconnections) {
      std::lock_guard<std::mutex> lock(self->m_JobMutex);
      self->m_JobList.ResumeAtLastJob();
      continue;
    }
    if (passError != OPOS_SUCCESS) {
      // Not all of this job reached the line: a retry starts with it, after what the line took
      // (that still goes out).
      if (turn.status == OPOS_SUCCESS) {
        self->m_pResumeJob = job;
        self->m_nResumeSkip = accepted;
        self->m_ResumeTrailer = trailer;
      }
      {
        std::lock_guard<std::mutex> lock(self->m_JobMutex);
        self->m_JobList.ResumeAtLastJob();
      }
      if (!self->RaiseAsyncError(passError)) break;
      continue;
    }
    self->m_pResumeJob.reset();
    self->m_nResumeSkip = 0;
    self->m_nBytesSinceRequest += job->bytes.size();
    if (job->outputId == 0) continue;  // the rest of the group follows
    if (self->ConfirmsOutput()) {
      ++self->m_nGroupsSinceRequest;
      if (turn.confirmAfter) {
        ++self->m_nNextConfirmation;
        self->m_nBytesSinceRequest = 0;
        self->m_nGroupsSinceRequest = 0;
      }
      self->GroupWritten(confirmation);
      continue;
    }
    // The printer may have lost the group it reported a fault after: a retry writes it again.
    Sleep(kImpactSettleMs);
    const long status = self->host_.ReceiptStatus();
    if (status != OPOS_SUCCESS) {
      {
        std::lock_guard<std::mutex> lock(self->m_JobMutex);
        self->m_JobList.ResumeAtGroupHead();
      }
      if (!self->RaiseAsyncError(status)) break;
      continue;
    }
    self->FinishAsyncGroup(job->outputId);
  }
}

}  // namespace printer_core
