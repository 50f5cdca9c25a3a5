#pragma once
// The printer's output path below its OPOS methods: synchronous writes, the output a transaction
// keeps until its end, and the asynchronous writer that takes the queue group by group and ends
// each group with an OutputComplete or an Error event (the confirmation window, the resumption of
// a torn write, the rewind after the printer lost what it took).
//
// Locks: the transaction mutex before the job mutex; under the job mutex only locks whose
// holders never take either of them: the printer's state (through the host), the picture
// slots', the log's and the port's. The error properties' lock is taken alone. The write lock
// (Scope) keeps one job's bytes together on the port: a transaction's end takes it under the
// transaction mutex, nothing takes it under the job mutex.
#include <windows.h>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "build_traits.h"
#include "platform/worker_thread.h"
#include "runtime/debug_log.h"
#include "runtime/opos_codes.h"
#include "runtime/opos_event.h"
#include "runtime/worker_set.h"
#include "service/bitmap_slots.h"
#include "service/output_job_list.h"
#include "service/printer_properties.h"
#include "service/printer_settings.h"
#include "service/status_rules.h"

namespace printer_core {

class OutputWriter {
 public:
  // What the writer asks of the printer it writes for; the properties, the worker threads'
  // stop, the port and the rest it reaches itself.
  class Host {
   public:
    // The receipt station's status as output sees it: 0, 201, 203, 2004 (power off reported
    // under PowerNotify) or another failure.
    virtual long ReceiptStatus() = 0;
    virtual bool Thermal() const = 0;
    // The State property; the printer orders its changes with an Error's delivery.
    virtual void SetOutputState(long state) = 0;
    virtual void RaiseEvent(std::unique_ptr<opos_runtime::COPOSEvent> record) = 0;
    // ClearOutput answered the writer's Error while events are frozen: the Error and
    // OutputComplete records still queued go.
    virtual void PurgeOutputEvents() = 0;
    // The error text (ErrorString) the writer's Error shows, None once it was answered.
    virtual void ShowErrorText(printer_core::ErrorText text) = 0;

   protected:
    ~Host() = default;
  };

  // Holds the write lock and tells the port that an output is being written.
  class Scope {
   public:
    explicit Scope(OutputWriter& w) : lock_(w.m_WriteLock), port_(w.m_pp) { port_.m_bWriting = 1; }
    ~Scope() { port_.m_bWriting = 0; }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    std::lock_guard<std::mutex> lock_;
    build::Port& port_;
  };

  // The printer's properties, worker threads (whose stop ends every wait of the writer), port,
  // log, picture slots and settings (the logo mode, the device name) are the printer's; the
  // writer keeps references to them.
  OutputWriter(Host& host, printer_core::PrinterProperties& props,
               const opos_runtime::WorkerSet& workers, build::Port& port,
               opos_runtime::CDebugLog& log, printer_core::BitmapSlotTable& bitmaps,
               const printer_core::CommInfo& settings);
  ~OutputWriter();
  OutputWriter(const OutputWriter&) = delete;
  OutputWriter& operator=(const OutputWriter&) = delete;

  // The claim: everything starts afresh, then the writer's thread starts (false when it did not
  // confirm its start). The printer joins it after setting its stop.
  void ResetForClaim();
  bool StartWriter(DWORD startLimitMs);
  void JoinWriter() { m_AsyncThread.Join(INFINITE); }
  // The release: a transaction's wait for the printer's reply ends; queued output gets up to
  // `limitMs` to go; then all of it goes, including the transaction's.
  void BeginRelease() { m_bReleasing = 1; }
  void AwaitDrain(DWORD limitMs, DWORD pollMs);
  void DropAll();

  // SubmitOutput after its checks: kept while a transaction is open, else delivered.
  long Submit(const std::string& bytes, bool noOutputId, bool textJob);
  // True while synchronous output (AsyncMode 0) would reach the printer before queued
  // asynchronous output.
  bool WouldOvertakeQueuedOutput();
  // TransactionPrint's begin and end, after the printer's checks.
  long BeginTransaction();
  long EndTransaction();
  // ClearOutput after its checks: at once when the writer is between groups, at the end of the
  // group it is writing, or as the answer to the Error event it waits on.
  void Clear();

  // The application answered the writer's Error event numbered `ticket`; an answer to an Error
  // that no longer waits (ClearOutput ended its wait) ends no other.
  void ErrorAnswered(long response, long ticket);
  // The error properties while the writer's Error waits for its answer: it shows its codes, and
  // a status change shows its ErrorLevel and error text through `show` only while no Error
  // holds them (under the same lock as the Error's own).
  template <class Show>
  void UnlessErrorHeld(Show show) {
    std::lock_guard<std::mutex> lock(m_ErrorPropsMutex);
    if (!m_bErrorHeld) show();
  }
  // An Error's delivery shows the Error's own codes: the method that queued the output may have
  // set its own ResultCode after the writer raised the Error.
  void ShowDeliveredError(long result, long extended);
  // The port's hooks: the process-identifier reply arrived; the printer lost what it had taken.
  void ProcessIdAnswered() { m_OutputComplemetFlag = 1; }
  void PrinterLostOutput() { ++m_nPrinterResets; }
  // Read for the drawer on the same port: output queued or being written, and the later of the
  // synchronous and asynchronous writes' last starts.
  bool Busy() const { return m_bBusy != 0; }
  unsigned long LastWriteTick() const;
  // A synchronous write outside this path (the health check's test print) counts as one.
  void NoteSyncWrite(DWORD tick) { m_dwLastSyncWrite = tick; }

 private:
  long Prop(long index) const { return m_Props.Get(index); }
  void SetProp(long index, long value) { m_Props.Set(index, value); }
  bool Stopping() const { return m_Workers.Stopping(); }
  HANDLE StopEvent() const { return m_Workers.StopEvent(); }
  bool Claimed() const { return Prop(PIDX_Claimed) != 0; }

  long WriteJob(const std::string& bytes, bool textJob);
  // WriteJob with `trailer` after the job's bytes, leaving out the first `skip` bytes of the
  // whole (a line took them already); *accepted: how many of the whole the line has taken.
  // `asyncWriter`: the asynchronous writer's job, whose write the build may trace.
  long WriteJobFrom(const std::string& bytes, bool textJob, const std::string& trailer, long skip,
                    long* accepted, bool asyncWriter = false);
  // Submit after the transaction test: queued in asynchronous mode, else written now.
  long DeliverOutput(const std::string& bytes, bool noOutputId, bool textJob);
  long WriteNow(const std::string& bytes, bool textJob);
  // The printer's status before a synchronous write, as the write's refusal: 0 to go on, else
  // 114 with the fault's extended code, or 111 (or the status itself where the build says so).
  long SyncStatusRefusal();
  void ClearQueue(printer_core::OutputJobList& jobs);

  // The asynchronous writer's steps (output_writer_async.cpp).
  static void AsyncPrintHandler(void* self, platform::WorkerThread& thread);
  // Fault: the printer lost what it took and is not back; the Error's answer decides what goes
  // again.
  enum class WriterStep { Write, Idle, AwaitConfirmation, Fault };
  struct WriterTurn {
    std::shared_ptr<const printer_core::OutputJob> job;
    WriterStep step = WriterStep::Idle;
    long status = 0;            // the printer's status before the job is written
    bool confirmAfter = false;  // a confirmation request follows the job
  };
  WriterTurn TakeNextJob();
  long WriteAsyncJob(const printer_core::OutputJob& job, const std::string& trailer, long skip,
                     long* accepted);
  void FinishAsyncGroup(long outputId);
  // Confirmed output (thermal printers): the printer's replies to the confirmation requests.
  bool ConfirmsOutput();
  // Reads the printer's answers and applies them with those kept from before. -1, or the answer
  // that skipped a request still unanswered; the answers behind it stay kept.
  long CollectConfirmations();
  long ApplyKeptAnswers();
  void SendConfirmationRequest(long number);
  // While written groups wait for their confirmation and nothing can be written: asks again,
  // or raises the Error. False when the release's stop ended an Error wait.
  bool AwaitConfirmations();
  void GroupWritten(long confirmation);
  // The writer's Error holds the error properties until the application answered it (cleared
  // then), or until the release ended the wait (let go, left as they are).
  void HoldError(long result, long extended, long level, printer_core::ErrorText text);
  void ClearHeldError();
  void LetGoOfError();
  // What an Error is about, which its answer settles: a fault while the printer holds what it
  // took (the group in progress); a printer that confirmed nothing although asked again, or
  // that lost what it took (every unconfirmed group); an answer that skipped a request (the
  // groups up to that answer's).
  enum class ErrorCause { Fault, Unconfirmed, SkippedAnswer };
  // False when the release's stop ended the wait for the application's answer.
  bool RaiseAsyncError(long passError, ErrorCause cause = ErrorCause::Fault,
                       long skippingAnswer = -1);
  // Under the job mutex: what the answer does to the output the Error is about. True for a
  // retry. *torn: a job given up of which the line took the first part only.
  bool SettleAnsweredError(ErrorCause cause, long skippingAnswer, long response,
                           std::shared_ptr<const printer_core::OutputJob>* torn);
  // The rest of a job given up after the line took its first part: the printer holds that part,
  // and a line cut short would run into the next output.
  void FinishTornJob(const printer_core::OutputJob& job);

  // Transactions (output_writer_transaction.cpp).
  long FlushTransaction(bool begin);
  long AwaitProcessIdReply();
  long MapFlushStatus(long status);

  Host& host_;
  printer_core::PrinterProperties& m_Props;
  const opos_runtime::WorkerSet& m_Workers;
  build::Port& m_pp;
  opos_runtime::CDebugLog& m_Log;
  printer_core::BitmapSlotTable& m_Bitmaps;
  const printer_core::CommInfo& CommInfo;

  platform::WorkerThread m_AsyncThread;
  HANDLE m_hJobAdded = nullptr;
  HANDLE m_hErrorHandled = nullptr;
  std::atomic<long> m_nErrorResponse{0};
  std::mutex m_ErrorPropsMutex;   // the error properties with the hold below
  bool m_bErrorHeld = false;      // under m_ErrorPropsMutex
  std::mutex m_TransactionMutex;  // taken before m_JobMutex when both are needed
  std::mutex m_JobMutex;
  std::mutex m_WriteLock;                                 // one job's bytes reach the port together
  printer_core::OutputJobList m_JobList;                  // under m_JobMutex
  std::deque<printer_core::OutputJob> m_TransactionList;  // under m_TransactionMutex
  bool m_bWaitingForAnswer = false;                       // under m_JobMutex
  long m_nErrorTicket = 0;  // under m_JobMutex: the number of the Error raised last
  std::atomic<long> m_bInTransaction{0};
  std::atomic<long> m_bClearOnError{0};
  std::atomic<long> m_bClearAfterJob{0};
  std::atomic<long> m_bErrorPending{0};
  std::atomic<long> m_bReleasing{0};  // ends a transaction's wait for the printer's reply
  std::atomic<long> m_OutputComplemetFlag{0};
  std::atomic<long> m_bBusy{0};  // output queued or being written: the drawer waits for it
  std::atomic<DWORD> m_dwLastSyncWrite{0};
  std::atomic<DWORD> m_dwLastAsyncWrite{0};
  // The pause before each job on this Windows (the build's, on the 9x family and NT 4), set at
  // the claim.
  DWORD m_dwJobPauseMs = 0;
  // The asynchronous writer's own (its thread only): the next confirmation request's number, the
  // output since the last one, a job the line took only the first bytes of, the printer resets
  // it has dealt with, and when the printer last showed progress.
  long m_nNextConfirmation = 0;
  size_t m_nBytesSinceRequest = 0;
  int m_nGroupsSinceRequest = 0;
  std::shared_ptr<const printer_core::OutputJob> m_pResumeJob;
  long m_nResumeSkip = 0;
  std::string m_ResumeTrailer;  // the confirmation request that followed the resumed job
  long m_nResetsSeen = 0;
  DWORD m_dwConfirmProgress = 0;
  unsigned long m_nQueuedSeen = 0;
  bool m_bConfirmAskedAgain = false;
  // Answers read but not applied yet: those behind an answer that skipped a request wait for
  // the Error's answer.
  std::deque<long> m_KeptAnswers;
  // The printer lost what it had taken (power, a new connection): counted by the port's hook.
  std::atomic<long> m_nPrinterResets{0};
};

}  // namespace printer_core
