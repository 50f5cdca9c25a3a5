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
#include "service/output_writer.h"
#include "service/power_state_guard.h"
#include "service/printer_properties.h"
#include "service/printer_settings.h"
#include "service/status_rules.h"
#include "service/status_watcher.h"
#include "service/text_state.h"

class CPOSPrinter : public platform::AutomationObject, private printer_core::OutputWriter::Host {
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
  void StopWorkers();
  void DoDeviceEnabled(long Number);
  bool IsThermalPrinter() const;

  // Events (pos_printer_events.cpp).
  void QueueEvent(std::unique_ptr<opos_runtime::COPOSEvent> record);
  void DoFreezeEvents(long Number);
  static void DeliverEvent(void* self, opos_runtime::COPOSEvent& record);
  void SetState(long state);

  // Status (pos_printer_status.cpp; the status watch is service/status_watcher.h).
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
  opos_runtime::CDebugLog m_Log;

  // Event delivery: the queue, its gates, the event thread and the window (runtime/).
  opos_runtime::EventRuntime m_Events{"THREAD : Exit PrinterEventFiredTerminated"};
  opos_runtime::CControlObjectProxy m_CO;
  CRITICAL_SECTION m_StateLock;  // State changes around SOError

  // Worker threads and their stop (runtime/); a thread that never confirms its start within
  // 10 s fails the claim.
  static constexpr DWORD kThreadStartLimitMs = 10000;
  opos_runtime::WorkerSet m_Workers{kThreadStartLimitMs};
  platform::WorkerThread m_EventThread;

  // The status watch: its threads poll the port and turn changes into status properties and
  // StatusUpdate events; what it needs of the printer goes through StatusLink.
  using StatusRules = build::Differences::StatusRules;  // the build's status rules
  struct StatusLink : printer_core::StatusWatcher::Owner {
    explicit StatusLink(CPOSPrinter* p) : printer(p) {}
    void ClearDownloadedImages() override;
    void ShowStatusError(const printer_core::StatusEffect& effect) override;
    void QueueStatusUpdate(long data) override;
    CPOSPrinter* printer;
  };
  StatusLink m_StatusLink{this};
  printer_core::StatusWatcher m_Status{m_pp, m_Props, m_Workers, m_StatusLink};

  // Output: submission and the output writer below it (pos_printer_output.cpp,
  // output_writer*.cpp), transactions, DirectIO, CheckHealth.
  printer_core::OutputWriter m_Output{*this, m_Props, m_Workers, m_pp, m_Log, m_Bitmaps, CommInfo};
  // OutputWriter::Host: what the writer asks of the printer (pos_printer_output.cpp).
  long ReceiptStatus() override;
  bool Thermal() const override;
  void SetOutputState(long state) override;
  void RaiseEvent(std::unique_ptr<opos_runtime::COPOSEvent> record) override;
  void PurgeOutputEvents() override;
  void ShowErrorText(printer_core::ErrorText text) override;

  // CheckHealth (pos_printer_checkhealth.cpp).
  long DoCheckHealthInternal();
  long DoCheckHealthExternal();
  long DoCheckHealthInteractive();
  // The external check's test print (level 2), or the interactive check's Start button's.
  long WriteTestPrint(bool external);
  void CheckHealthStart();
  void RunCheckHealthStart();  // the status query and the test print of one Start
  struct CheckTarget : opos_runtime::CheckHealthTarget {
    CPOSPrinter* printer = nullptr;
    void OnCheckHealthStart() override { printer->CheckHealthStart(); }
  };
  CheckTarget m_CheckTarget;

  // Text printing, logos, cut, page mode and rotation (pos_printer_text.cpp and its
  // neighbours); the text state and the setters that send commands are TextState's.
  // Decodes Data by BinaryConversion; false (the caller answers 106) when it does not fit.
  bool DecodePrintData(const char* Data, std::string* decoded) const;
  // Sends a plan's steps through SubmitOutput on the receipt station; the plan's answer.
  // `textJob` as SubmitOutput takes it: fixed commands are not searched for picture escapes.
  long RunPlan(const escpos::SubmissionPlan& plan, bool textJob = false);

  // The text state (service/text_state.h); what it needs of the printer goes through TextLink.
  struct TextLink : printer_core::TextState::Owner {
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
  printer_core::TextState m_Text{CommInfo, m_Props, m_Log, m_TextLink};

  // Barcodes, bitmaps and pictures (pos_printer_graphics.cpp and its neighbours): their shared
  // steps (printer values in dots, submitting commands, storing a slot) live in PrinterGraphics.
  friend struct PrinterGraphics;

  printer_core::BitmapSlotTable m_Bitmaps;
};
