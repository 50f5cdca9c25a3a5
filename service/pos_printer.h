#pragma once
// The POSPrinter service object. Its OPOS methods are reached through the dispatch map in
// pos_printer_dispatch.cpp; DISPIDs are the positions in that map.
#include <windows.h>
#include <oleauto.h>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "build_traits.h"
#include "output/barcode.h"
#include "output/setter_properties.h"
#include "output/text_preparation.h"
#include "output/translator.h"
#include "platform/automation_object.h"
#include "platform/module_state.h"
#include "platform/worker_thread.h"
#include "service/bitmap_slots.h"
#include "runtime/check_dialog.h"
#include "runtime/debug_log.h"
#include "runtime/event_runtime.h"
#include "runtime/worker_set.h"
#include "service/output_job_list.h"
#include "service/power_state_guard.h"
#include "service/printer_properties.h"
#include "service/printer_settings.h"
#include "service/status_rules.h"
#include "service/status_watcher.h"
#include "service/text_state.h"

class CPOSPrinter : public platform::AutomationObject {
 public:
  // Synchronous output waits its turn: while asynchronous output is queued or being written,
  // it is refused with 113 and leaves nothing behind. PrintImmediate's text and a picture
  // stored by SetBitmap are written at once by design.
  enum class Overtake { Refused, Allowed };

  CPOSPrinter();
  ~CPOSPrinter() override;

  // The factory's creator: one new object with one reference for the caller.
  static IUnknown* CreateObject();

  long COFreezeEvents(long Freeze);
  long GetPropertyNumber(long PropIndex);
  void SetPropertyNumber(long PropIndex, long Number);
  std::string GetPropertyString(long PropIndex);
  void SetPropertyString(long PropIndex, const char* String);
  long OpenService(const char* DeviceClass, const char* DeviceName, IDispatch* pDispatch);
  long CheckHealth(long Level);
  long ClaimDevice(long Timeout);
  long ClearOutput();
  long CloseService();
  long DirectIO(long Command, long* pData, std::string* pString);
  long ReleaseDevice();
  long BeginInsertion(long Timeout);
  long BeginRemoval(long Timeout);
  long CutPaper(long Percentage);
  long EndInsertion();
  long EndRemoval();
  long PrintBarCode(long Station, const char* Data, long Symbology, long Height, long Width,
                    long Alignment, long TextPosition);
  long PrintBitmap(long Station, const char* FileName, long Width, long Alignment);
  long PrintImmediate(long Station, const char* Data);
  long PrintNormal(long Station, const char* Data);
  long PrintText(long Station, const char* Data, Overtake overtake);
  long PrintTwoNormal(long Stations, const char* Data1, const char* Data2);
  long RotatePrint(long Station, long Rotation);
  long SetBitmap(long BitmapNumber, long Station, const char* FileName, long Width, long Alignment);
  long SetLogo(long Location, const char* Data);
  long TransactionPrint(long Station, long Control);
  long ValidateData(long Station, const char* Data);
  long ChangePrintSide(long Side);
  long MarkFeed(long Type);
  long ResetStatistics(const char* StatisticsBuffer);
  long RetrieveStatistics(std::string* pStatisticsBuffer);
  long UpdateStatistics(const char* StatisticsBuffer);
  long CompareFirmwareVersion(const char* FirmwareFileName, long* pResult);
  long UpdateFirmware(const char* FirmwareFileName);
  long ClearPrintArea();
  long PageModePrint(long Control);
  long PrintMemoryBitmap(long Station, const char* Data, long Type, long Width, long Alignment);
  long DrawRuledLine(long Station, const char* PositionList, long LineDirection, long LineWidth,
                     long LineStyle, long LineColor);
  // Aliases some control objects call instead of ClaimDevice, ReleaseDevice and CloseService.
  long Claim(long Timeout);
  long Release();
  long Close();

  // The one output routine of every printing method and of DirectIO (pos_printer_output.cpp).
  // `noOutputId` marks a job that does not end an output (positions, preambles): it waits
  // for the next job that carries an OutputID. `textJob` is false for binary commands
  // (pictures, barcodes, raw data), whose bytes are never searched for picture escapes.
  long SubmitOutput(long Station, const std::string& bytes, bool noOutputId, bool textJob = true,
                    Overtake overtake = Overtake::Refused);
  // True while synchronous output (AsyncMode 0) would reach the printer before queued
  // asynchronous output; the methods that keep state check it before they change any.
  bool WouldOvertakeQueuedOutput();
  // The receipt status as the output paths see it: 0, 201, 203, 2004 (power off reported
  // under PowerNotify) or 106 for another station.
  long GetPrinterStatus(long Station);

 private:
  friend void PortOutputComplete(CPOSPrinter* printer);
  friend void PortClearDownloadMarks(CPOSPrinter* printer);
  friend void PortClearImageMarks(CPOSPrinter* printer);
  friend int PortPrinterBusy(CPOSPrinter* printer);
  friend unsigned long PortPrinterLastWriteTick(CPOSPrinter* printer);

  static platform::DispatchTable DispatchMap();

  // Lifecycle (pos_printer_lifecycle.cpp).
  long FailClaim(long result, long extended);
  bool StartWorker(platform::WorkerThread& thread, platform::WorkerThread::Body body,
                   const char* logLine);
  void StopWorkers();
  void DoDeviceEnabled(long Number);
  static void PrinterEventFired(void* self, platform::WorkerThread& thread);
  bool IsThermalPrinter() const;

  // Events (pos_printer_events.cpp).
  void QueueEvent(std::unique_ptr<COPOSEvent> record);
  void DoFreezeEvents(long Number);
  static void DeliverEvent(void* self, COPOSEvent& record);
  void SetState(long state);

  // Status (pos_printer_status.cpp; the status watch is service/status_watcher.h).
  static void AsyncPrintHandler(void* self, platform::WorkerThread& thread);
  void DoFlagWhenIdle(long Number);

  // Properties (pos_printer_properties.cpp).
  bool CheckClaimed(const char* propertyName);
  long Prop(long index) const { return m_Props.Get(index); }
  void SetProp(long index, long value) { m_Props.Set(index, value); }
  long Result(long code) {
    SetProp(PIDX_ResultCode, code);
    return code;
  }
  bool Claimed() const { return Prop(PIDX_Claimed) != 0; }
  bool Enabled() const { return Prop(PIDX_DeviceEnabled) != 0; }
  // The output methods' power test (power_state_guard.h): true when the call is refused.
  bool PowerStateGuard() const {
    return printer_core::PowerGuardRefuses(build::kOutputNeedsPower, Prop(PIDX_PowerNotify),
                                           Prop(PIDX_PowerState));
  }

  platform::ModuleLock m_AppLock;  // the library stays loaded while the object lives

  // Properties: numbers by index; the texts that change under m_TextLock.
  printer_core::PrinterProperties m_Props;
  std::atomic<int> m_ErrorText{0};  // printer_core::ErrorText
  mutable std::mutex m_TextLock;
  std::string m_CheckHealthText;
  std::string m_PageModeArea = "512,832";
  std::string m_PageModePrintArea = "0,0,0,0";
  std::string m_DeviceName;  // the configured device name: the printer-type tests read it

  printer_core::CommInfo CommInfo;
  build::Port m_pp;
  CDebugLog m_Log;

  // Event delivery: the queue, its gates, the event thread and the window (runtime/).
  EventRuntime m_Events;
  CControlObjectProxy m_CO;
  CRITICAL_SECTION m_StateLock;  // State changes around SOError
  std::atomic<long> m_nErrorResponse{0};
  HANDLE m_hErrorHandled = nullptr;

  // Worker threads and their stop (runtime/); a thread that never confirms its start within
  // 10 s fails the claim.
  opos_runtime::WorkerSet m_Workers{10000};
  std::atomic<long> m_bQuietSinceEnable{0};
  platform::WorkerThread m_EventThread;
  platform::WorkerThread m_AsyncThread;

  // The status watch: its threads poll the port and turn changes into status properties and
  // StatusUpdate events; what it needs of the printer goes through StatusLink.
  using StatusRules = build::Differences::StatusRules;  // the build's status rules
  struct StatusLink : StatusWatcher::Owner {
    explicit StatusLink(CPOSPrinter* p) : printer(p) {}
    void ClearDownloadedImages() override;
    void ShowStatusError(const printer_core::StatusEffect& effect) override;
    void QueueStatusUpdate(long data) override;
    CPOSPrinter* printer;
  };
  StatusLink m_StatusLink{this};
  StatusWatcher m_Status{m_pp, m_Props, m_Workers, m_StatusLink};

  // Output engine: submission, the asynchronous writer, transactions, DirectIO, CheckHealth
  // (pos_printer_output.cpp, pos_printer_async.cpp, pos_printer_transaction.cpp,
  // pos_printer_directio.cpp, pos_printer_checkhealth.cpp).
  long WriteJob(const std::string& bytes, bool textJob);
  // WriteJob with `trailer` after the job's bytes, leaving out the first `skip` bytes of the
  // whole (a line took them already); *accepted: how many of the whole the line has taken.
  // `asyncWriter`: the asynchronous writer's job, whose write the build may trace.
  long WriteJobFrom(const std::string& bytes, bool textJob, const std::string& trailer, long skip,
                    long* accepted, bool asyncWriter = false);
  // SubmitOutput after the transaction test: queued in asynchronous mode, else written now.
  long DeliverOutput(long Station, const std::string& bytes, bool noOutputId, bool textJob);
  long WriteNow(const std::string& bytes, bool textJob);
  // The printer's status before a synchronous write, as the write's refusal: 0 to go on, else
  // 114 with the fault's extended code, or 111 (or the status itself where the build says so).
  long SyncStatusRefusal();
  void ClearQueue(printer_core::OutputJobList& jobs);
  // The asynchronous writer's steps (pos_printer_async.cpp).
  enum class WriterStep { Write, Idle, AwaitConfirmation };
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
  bool CollectConfirmations();
  void SendConfirmationRequest(long number);
  // While written groups wait for their confirmation and nothing can be written: asks again,
  // or raises the Error. False when the release's stop ended an Error wait.
  bool AwaitConfirmations();
  void GroupWritten(long confirmation);
  // False when the release's stop ended the wait for the application's answer.
  bool RaiseAsyncError(long passError);
  // Transactions (pos_printer_transaction.cpp).
  long FlushTransaction(bool begin);
  long AwaitProcessIdReply();
  long MapFlushStatus(long status);
  bool LineLostSinceClaim();
  // CheckHealth (pos_printer_checkhealth.cpp).
  long DoCheckHealthInternal();
  long DoCheckHealthExternal();
  long DoCheckHealthInteractive();
  // The external check's test print (level 2), or the interactive check's Start button's.
  long WriteTestPrint(bool external);
  void CheckHealthStart();
  void RunCheckHealthStart();  // the status query and the test print of one Start
  struct CheckTarget : CheckHealthTarget {
    CPOSPrinter* printer = nullptr;
    void OnCheckHealthStart() override { printer->CheckHealthStart(); }
  };
  CheckTarget m_CheckTarget;

  HANDLE m_hJobAdded = nullptr;
  std::mutex m_TransactionMutex;  // taken before m_JobMutex when both are needed
  std::mutex m_JobMutex;
  std::mutex m_WriteLock;  // one job's bytes reach the port together
  // Holds m_WriteLock and tells the port that an output is being written.
  class OutputScope {
   public:
    explicit OutputScope(CPOSPrinter& p) : lock_(p.m_WriteLock), port_(p.m_pp) {
      port_.m_bWriting = 1;
    }
    ~OutputScope() { port_.m_bWriting = 0; }
    OutputScope(const OutputScope&) = delete;
    OutputScope& operator=(const OutputScope&) = delete;

   private:
    std::lock_guard<std::mutex> lock_;
    build::Port& port_;
  };
  printer_core::OutputJobList m_JobList;                  // under m_JobMutex
  std::deque<printer_core::OutputJob> m_TransactionList;  // under m_TransactionMutex
  bool m_bWaitingForAnswer = false;                       // under m_JobMutex
  // The writer's Error event set the error properties and waits for its answer.
  std::atomic<bool> m_bAsyncErrorShown{false};
  std::mutex m_ErrorPropsMutex;  // the flag above with the properties it guards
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
  long m_nResetsSeen = 0;
  DWORD m_dwConfirmProgress = 0;
  unsigned long m_nQueuedSeen = 0;
  bool m_bConfirmAskedAgain = false;
  // The printer lost what it had taken (power, a new connection): counted by the port's hook.
  std::atomic<long> m_nPrinterResets{0};

  // Text printing, logos, cut, page mode and rotation (pos_printer_text.cpp and its
  // neighbours); the text state and the setters that send commands are TextState's.
  // Decodes Data by BinaryConversion; false (the caller answers 106) when it does not fit.
  bool DecodePrintData(const char* Data, std::string* decoded) const;
  // Sends a plan's steps through SubmitOutput on the receipt station; the plan's answer.
  // `textJob` as SubmitOutput takes it: fixed commands are not searched for picture escapes.
  long RunPlan(const escpos::SubmissionPlan& plan, bool textJob = false);

  // The text state (service/text_state.h); what it needs of the printer goes through TextLink.
  struct TextLink : TextState::Owner {
    explicit TextLink(CPOSPrinter* p) : printer(p) {}
    bool Thermal() const override { return printer->IsThermalPrinter(); }
    bool DrawerClosed() const override { return printer->m_pp.m_DrawerState == 0; }
    bool BitmapStored() const override { return printer->m_Bitmaps.StoredFlag(); }
    bool WouldOvertakeQueuedOutput() override { return printer->WouldOvertakeQueuedOutput(); }
    long RunPlan(const escpos::SubmissionPlan& plan, bool textJob) override {
      return printer->RunPlan(plan, textJob);
    }
    CPOSPrinter* printer;
  };
  TextLink m_TextLink{this};
  TextState m_Text{CommInfo, m_Props, m_Log, m_TextLink};

  // Barcodes, bitmaps and pictures (pos_printer_graphics.cpp and its neighbours): their shared
  // steps (printer values in dots, submitting commands, storing a slot) live in PrinterGraphics.
  friend struct PrinterGraphics;

  printer_core::BitmapSlotTable m_Bitmaps;
};
