#pragma once
// The printer's text state: the translator's state across calls (column counting, logos),
// rotated text waiting for a line end and the rotation, the settings a translation reads, and
// the property setters that send commands (CharacterSet, MapMode, RecLineSpacing, the page-mode
// properties). Touched only on callers' threads; a translation holds the state's lock from the
// settings it reads to the state it leaves. What it needs of the printer goes through Owner.
#include <mutex>
#include <string>

#include "output/barcode.h"
#include "output/setter_properties.h"
#include "output/text_preparation.h"
#include "output/translator.h"
#include "runtime/debug_log.h"
#include "runtime/opos_codes.h"
#include "service/printer_properties.h"
#include "service/printer_settings.h"

namespace printer_core {

class TextState {
 public:
  struct Owner {
    virtual bool Thermal() const = 0;
    virtual bool DrawerClosed() const = 0;  // as the port last saw the drawer
    virtual bool BitmapStored() const = 0;
    // True while synchronous output would reach the printer before queued asynchronous output.
    virtual bool WouldOvertakeQueuedOutput() = 0;
    // Sends a plan's steps through the output routine on the receipt station; the plan's
    // answer. `textJob`: whether the bytes are searched for picture escapes.
    virtual long RunPlan(const escpos::SubmissionPlan& plan, bool textJob) = 0;

   protected:
    ~Owner() = default;
  };

  // `settings`: the device's, as OpenService read them.
  TextState(const printer_core::CommInfo& settings, printer_core::PrinterProperties& props,
            opos_runtime::CDebugLog& log, Owner& owner)
      : settings_(settings), props_(props), log_(log), owner_(owner) {}
  TextState(const TextState&) = delete;
  TextState& operator=(const TextState&) = delete;

  // ClaimDevice: rotation ends, rotated text still waiting is dropped, no line is in progress.
  void ResetForClaim();

  // The translations, each under the state's lock.
  escpos::PreparedOutput PrepareNormal(const std::string& decoded);
  long Validate(const std::string& decoded);
  long SetLogo(long location, const std::string& data);
  // RotatePrint once its checks passed: the plan that starts or ends the rotation.
  escpos::SubmissionPlan Rotate(long station, long rotation, bool rotateOnImpact);

  // The barcode builder's settings as they stand (PrintBarCode and the translator's inline
  // barcodes).
  escpos::BarcodeSettings BarcodeSettings() const;

  // SetPropertyNumber and SetPropertyString for the setters that send commands, once the claim
  // check passed; each sets ResultCode.
  void DoOutputSetter(long PropIndex, long Number);
  void DoPageModePrintArea(const char* String);

 private:
  // Under mutex_.
  escpos::TranslationSettings TextSettings() const;
  escpos::InlineBarcodeBuilder InlineBarcode() const;

  void DoCharacterSet(long Number);
  void DoMapMode(long Number);
  void DoRecLineSpacing(long Number);
  void DoPageModeHorizontalPosition(long Number);
  void DoPageModeVerticalPosition(long Number);
  void DoPageModePrintDirection(long Number);
  void DoPageModeStation(long Number);
  long ApplySetterOutcome(const escpos::SetterOutcome& outcome);
  bool MustWaitForQueuedOutput(const escpos::SubmissionPlan& plan);

  long Prop(long index) const { return props_.Get(index); }
  void StoreProp(long index, long value) { props_.Set(index, value); }
  long Result(long code) {
    StoreProp(PIDX_ResultCode, code);
    return code;
  }
  bool Enabled() const { return Prop(PIDX_DeviceEnabled) != 0; }

  const printer_core::CommInfo& settings_;
  printer_core::PrinterProperties& props_;
  opos_runtime::CDebugLog& log_;
  Owner& owner_;

  std::mutex mutex_;
  escpos::TranslatorState translator_;
  escpos::SidewaysText sideways_;
  int sidewaysMode_ = 0;  // 0 normal, 1 rotated left, 2 rotated right
};

}  // namespace printer_core
