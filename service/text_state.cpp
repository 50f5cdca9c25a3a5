/*
 * Holds the text-translation state (translator_, sideways_, sidewaysMode_) under mutex_ and builds
 * each translation call's settings from the registry settings, the property store and the owner.
 * PrepareNormal, Validate, SetLogo and Rotate lock, assemble their settings and call escpos
 * functions that update the translator state in place. The setters that send commands get a plan
 * and new property values from escpos builders. They answer OPOS_E_BUSY when the plan would
 * overtake queued asynchronous output; otherwise they store the values, run the plan through the
 * owner and record its result with Result.
 */
#include "service/text_state.h"

#include "output/page_mode.h"
#include "output/rotate_print.h"
#include "build_traits.h"
#include "output/translator_barcode_link.h"
#include "runtime/opos_codes.h"

namespace printer_core {

namespace {

// A snapshot of the six properties the number setters read or change. It reads only the property
// store, so it needs no mutex_.
escpos::SetterProperties ReadSetterProperties(const printer_core::PrinterProperties& props) {
  escpos::SetterProperties p;
  p.characterSet = props.Get(PIDXPtr_CharacterSet);
  p.mapMode = props.Get(PIDXPtr_MapMode);
  p.recLineChars = props.Get(PIDXPtr_RecLineChars);
  p.recLineHeight = props.Get(PIDXPtr_RecLineHeight);
  p.recLineSpacing = props.Get(PIDXPtr_RecLineSpacing);
  p.recLineWidth = props.Get(PIDXPtr_RecLineWidth);
  return p;
}

}  // namespace

// ---- Translation -------------------------------------------------------------------------------

escpos::TranslationSettings TextState::TextSettings() const {
  // Reads sidewaysMode_ and the translator settings, so the caller must hold mutex_, as
  // PrepareNormal, Validate and SetLogo do.
  escpos::TranslationSettings s;
  s.fontType = static_cast<int>(settings_.FontType);
  s.recLineChars = Prop(PIDXPtr_RecLineChars);
  s.recLineSpacing = Prop(PIDXPtr_RecLineSpacing);
  s.recLinesToPaperCut = Prop(PIDXPtr_RecLinesToPaperCut);
  s.mapMode = Prop(PIDXPtr_MapMode);
  s.thermal = owner_.Thermal();
  s.drawerOpen = settings_.DrawerOpen;
  s.cutMethod = static_cast<int>(settings_.CutMethod);
  s.topLogo = static_cast<int>(settings_.TopLogo);
  s.topLogoAlign = static_cast<int>(settings_.TopLogoAlign);
  s.drawerClosed = owner_.DrawerClosed();
  s.sidewaysMode = sidewaysMode_;
  s.bitmapStored = owner_.BitmapStored();
  return s;
}

escpos::InlineBarcodeBuilder TextState::InlineBarcode() const {
  return escpos::InlineBarcodeBuilderFor(BarcodeSettings());
}

escpos::BarcodeSettings TextState::BarcodeSettings() const {
  escpos::BarcodeSettings settings;
  settings.mapMode = Prop(PIDXPtr_MapMode);
  settings.recLineChars = Prop(PIDXPtr_RecLineChars);
  settings.cellSize1D = settings_.OneDBarCellSize;
  settings.cellSize2D = settings_.TwoDBarCellSize;
  settings.qrCodeSymbology = settings_.QRCode;
  // The narrow fallback module is a per-build constant, not a registry value.
  settings.narrowFallbackModule = build::Differences::kNarrowBarcodeFallbackModule;
  return settings;
}

void TextState::ResetForClaim() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Drops the sideways mode, pending sideways text and any half-translated line with its carried
  // columns, so text after a new claim starts from a clean line.
  sidewaysMode_ = 0;
  sideways_.pending.clear();
  translator_.lineInProgress = false;
  translator_.carriedColumns = 0;
}

escpos::PreparedOutput TextState::PrepareNormal(const std::string& decoded) {
  std::lock_guard<std::mutex> lock(mutex_);
  return escpos::PrepareNormalText(decoded, TextSettings(), translator_, sideways_,
                                   InlineBarcode());
}

long TextState::Validate(const std::string& decoded) {
  std::lock_guard<std::mutex> lock(mutex_);
  return escpos::ValidateText(decoded, TextSettings(), translator_, InlineBarcode());
}

long TextState::SetLogo(long location, const std::string& data) {
  std::lock_guard<std::mutex> lock(mutex_);
  return escpos::SetLogoText(location, data, TextSettings(), translator_, InlineBarcode());
}

escpos::SubmissionPlan TextState::Rotate(long station, long rotation, bool rotateOnImpact) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A thermal printer can always rotate; an impact printer only when rotateOnImpact is set.
  escpos::RotatePrintOutcome outcome = escpos::BuildRotatePrint(
      station, rotation, owner_.Thermal() || rotateOnImpact, Prop(PIDXPtr_RecSidewaysMaxChars),
      sidewaysMode_, translator_, sideways_);
  // The builder's sideways mode is stored back, so the next Rotate, translation or RecLineSpacing
  // setter sees it.
  sidewaysMode_ = outcome.sidewaysMode;
  return std::move(outcome.plan);
}

// ---- The setters that send commands -----------------------------------------------------------
// Their rules are portable (output/setter_properties.h, output/page_mode.h); SetPropertyNumber
// and SetPropertyString have made the claim check before any of these runs.

// Synchronous output while asynchronous output waits would overtake it: such a setter is
// refused whole (113), nothing stored, nothing sent.
bool TextState::MustWaitForQueuedOutput(const escpos::SubmissionPlan& plan) {
  // Only a successful plan with at least one step can overtake queued output; a failed or empty
  // plan goes on to its own answer.
  return plan.resultCode == OPOS_SUCCESS && !plan.steps.empty() &&
         owner_.WouldOvertakeQueuedOutput();
}

void TextState::DoOutputSetter(long PropIndex, long Number) {
  // Any other index is ignored here.
  switch (PropIndex) {
    case PIDXPtr_CharacterSet: DoCharacterSet(Number); return;
    case PIDXPtr_MapMode: DoMapMode(Number); return;
    case PIDXPtr_RecLineSpacing: DoRecLineSpacing(Number); return;
    case PIDXPtr_PageModeHorizontalPosition: DoPageModeHorizontalPosition(Number); return;
    case PIDXPtr_PageModeVerticalPosition: DoPageModeVerticalPosition(Number); return;
    case PIDXPtr_PageModePrintDirection: DoPageModePrintDirection(Number); return;
    case PIDXPtr_PageModeStation: DoPageModeStation(Number); return;
    default: return;
  }
}

// A refusal changes nothing; otherwise the new values are stored before the command goes out,
// and the command's result (when it has one that counts) is the answer.
long TextState::ApplySetterOutcome(const escpos::SetterOutcome& outcome) {
  // The builder's refusal is checked before the busy check, so a rejected value gets its own code
  // rather than 113, and nothing is stored or sent.
  if (outcome.plan.resultCode != OPOS_SUCCESS) return Result(outcome.plan.resultCode);
  if (MustWaitForQueuedOutput(outcome.plan)) return Result(OPOS_E_BUSY);
  const escpos::SetterProperties& p = outcome.properties;
  // All five are written back with whatever the outcome carries, changed or not. RecLineChars is
  // read into the snapshot but never stored back.
  StoreProp(PIDXPtr_CharacterSet, p.characterSet);
  StoreProp(PIDXPtr_MapMode, p.mapMode);
  StoreProp(PIDXPtr_RecLineHeight, p.recLineHeight);
  StoreProp(PIDXPtr_RecLineSpacing, p.recLineSpacing);
  StoreProp(PIDXPtr_RecLineWidth, p.recLineWidth);
  return Result(owner_.RunPlan(outcome.plan, false));
}

void TextState::DoCharacterSet(long Number) {
  log_.Start("DoCharacterSet: Start Number = %d m_DeviceEnabled = %d \r\n",
             static_cast<int>(Number), static_cast<int>(Prop(PIDX_DeviceEnabled)));
  escpos::SetterContext context;
  context.enabled = Enabled();
  // The returned code is dropped here; the answer the application sees is the one recorded through
  // Result.
  ApplySetterOutcome(escpos::ApplyNumberSetter(PIDXPtr_CharacterSet, Number,
                                               ReadSetterProperties(props_), context));
}

void TextState::DoMapMode(long Number) {
  log_.Start("DoMapMode: Start Number = %d m_DeviceEnabled = %d \r\n", static_cast<int>(Number),
             static_cast<int>(Prop(PIDX_DeviceEnabled)));
  escpos::SetterContext context;
  context.enabled = Enabled();
  ApplySetterOutcome(
      escpos::ApplyNumberSetter(PIDXPtr_MapMode, Number, ReadSetterProperties(props_), context));
}

void TextState::DoRecLineSpacing(long Number) {
  log_.Start("DoRecLineSpacing: Start Number = %d m_DeviceEnabled = %d \r\n",
             static_cast<int>(Number), static_cast<int>(Prop(PIDX_DeviceEnabled)));
  escpos::SetterContext context;
  context.enabled = Enabled();
  {
    // sidewaysMode_ is read under mutex_ because Rotate may change it. The lock is released before
    // the builder and RunPlan, so the plan never runs while mutex_ is held.
    std::lock_guard<std::mutex> lock(mutex_);
    context.sidewaysMode = sidewaysMode_;
  }
  ApplySetterOutcome(escpos::ApplyNumberSetter(PIDXPtr_RecLineSpacing, Number,
                                               ReadSetterProperties(props_), context));
}

// The page-mode setters take their value whether the device is enabled or not: an application
// enables the device first and then positions the page. A value they do not take is answered 0
// and neither stored nor sent.
void TextState::DoPageModeHorizontalPosition(long Number) {
  log_.Start("DoPageModeHorizontalPosition: Start Number = %d m_DeviceEnabled = %d\r\n",
             static_cast<int>(Number), static_cast<int>(Prop(PIDX_DeviceEnabled)));
  const escpos::PageModeSetterOutcome outcome = escpos::BuildPageModeHorizontalPosition(Number);
  if (MustWaitForQueuedOutput(outcome.plan)) {
    Result(OPOS_E_BUSY);
    return;
  }
  // When the builder does not take the value, nothing is stored, but the plan still runs and its
  // result becomes the answer.
  if (outcome.stored) StoreProp(PIDXPtr_PageModeHorizontalPosition, outcome.value);
  Result(owner_.RunPlan(outcome.plan, false));
}

void TextState::DoPageModeVerticalPosition(long Number) {
  log_.Start("DoPageModeVerticalPosition: Start Number = %d m_DeviceEnabled = %d\r\n",
             static_cast<int>(Number), static_cast<int>(Prop(PIDX_DeviceEnabled)));
  const escpos::PageModeSetterOutcome outcome = escpos::BuildPageModeVerticalPosition(Number);
  if (MustWaitForQueuedOutput(outcome.plan)) {
    Result(OPOS_E_BUSY);
    return;
  }
  if (outcome.stored) StoreProp(PIDXPtr_PageModeVerticalPosition, outcome.value);
  Result(owner_.RunPlan(outcome.plan, false));
}

void TextState::DoPageModePrintDirection(long Number) {
  log_.Start("DoPageModePrintDirection: Start Number = %d m_DeviceEnabled = %d\r\n",
             static_cast<int>(Number), static_cast<int>(Prop(PIDX_DeviceEnabled)));
  const escpos::PageModeSetterOutcome outcome = escpos::BuildPageModePrintDirection(Number);
  if (MustWaitForQueuedOutput(outcome.plan)) {
    Result(OPOS_E_BUSY);
    return;
  }
  if (outcome.stored) StoreProp(PIDXPtr_PageModePrintDirection, outcome.value);
  Result(owner_.RunPlan(outcome.plan, false));
}

void TextState::DoPageModeStation(long Number) {
  log_.Start("DoPageModeStation: Start Number = %d m_DeviceEnabled = %d\r\n",
             static_cast<int>(Number), static_cast<int>(Prop(PIDX_DeviceEnabled)));
  // The station setter stores nothing, skips the busy check and answers with whatever running its
  // plan returns.
  Result(owner_.RunPlan(escpos::BuildPageModeStation(Number).plan, false));
}

void TextState::DoPageModePrintArea(const char*) {
  log_.Start("DoPageModePrintArea: Start \r\n");
  // The area argument is not read; the plan comes from the builder alone.
  Result(owner_.RunPlan(escpos::BuildPageModePrintArea().plan, false));
}

}  // namespace printer_core
