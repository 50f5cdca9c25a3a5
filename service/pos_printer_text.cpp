// Text printing: PrintNormal and its kin, ValidateData and SetLogo. The translation and the
// composition of the block are portable (output/text_preparation.h); here the object's state
// and settings go in and the result goes to the output routine.
#include <cstring>

#include "output/barcode.h"
#include "output/binary_conversion.h"
#include "output/translator_barcode_link.h"
#include "runtime/opos_codes.h"
#include "service/pos_printer.h"

namespace {

constexpr size_t kLoggedDataLimit = 2000;  // longer print data is not copied into the log

size_t Length(const char* text) { return text ? std::strlen(text) : 0; }
const char* Text(const char* text) { return text ? text : ""; }

}  // namespace

escpos::TranslationSettings CPOSPrinter::TextSettings() const {
  escpos::TranslationSettings s;
  s.fontType = static_cast<int>(CommInfo.FontType);
  s.recLineChars = Prop(PIDXPtr_RecLineChars);
  s.recLineSpacing = Prop(PIDXPtr_RecLineSpacing);
  s.recLinesToPaperCut = Prop(PIDXPtr_RecLinesToPaperCut);
  s.mapMode = Prop(PIDXPtr_MapMode);
  s.thermal = IsThermalPrinter();
  s.drawerOpen = CommInfo.DrawerOpen;
  s.cutMethod = static_cast<int>(CommInfo.CutMethod);
  s.topLogo = static_cast<int>(CommInfo.TopLogo);
  s.topLogoAlign = static_cast<int>(CommInfo.TopLogoAlign);
  s.drawerClosed = m_pp.m_DrawerState == 0;
  s.sidewaysMode = m_nSidewaysMode;
  s.bitmapStored = m_Bitmaps.StoredFlag();
  return s;
}

escpos::InlineBarcodeBuilder CPOSPrinter::InlineBarcode() const {
  return escpos::InlineBarcodeBuilderFor(CurrentBarcodeSettings());
}

bool CPOSPrinter::DecodePrintData(const char* Data, std::string* decoded) const {
  const auto bytes = escpos::DecodeBinaryConversion(Text(Data), Prop(PIDX_BinaryConversion));
  if (!bytes) return false;
  decoded->assign(bytes->begin(), bytes->end());
  return true;
}

void CPOSPrinter::ResetTextStateForClaim() {
  std::lock_guard<std::mutex> lock(m_TextStateLock);
  m_nSidewaysMode = 0;
  m_Sideways.pending.clear();
  m_Translator.lineInProgress = false;
  m_Translator.carriedColumns = 0;
}

long CPOSPrinter::PrintNormal(long Station, const char* Data) {
  return PrintText(Station, Data, Overtake::Refused);
}

long CPOSPrinter::PrintText(long Station, const char* Data, Overtake overtake) {
  SetProp(PIDX_ResultCodeExtended, 0);
  const size_t length = Length(Data);
  m_Log.Start("PrintNormal: Start Length = %d m_DeviceEnabled = %d \r\n", static_cast<int>(length),
              static_cast<int>(Prop(PIDX_DeviceEnabled)));
  if (length < kLoggedDataLimit) m_Log.Detail("PrintNormal: Data = %s \r\n", Text(Data));
  m_bQuietSinceEnable = 0;
  if (!Claimed()) {
    m_Log.Detail("Not claimed \r\n");
    return Result(OPOS_E_NOTCLAIMED);
  }
  if (!Enabled()) return Result(OPOS_E_DISABLED);
  if (PowerStateGuard()) return Result(OPOS_E_NOHARDWARE);

  std::string decoded;
  if (!DecodePrintData(Data, &decoded)) return Result(OPOS_E_ILLEGAL);
  // Refused before the translation, so that a call that cannot print leaves no trace in the
  // column counting or in rotated text waiting for a line end.
  if (Station != PTR_S_RECEIPT) return Result(OPOS_E_ILLEGAL);
  if (overtake == Overtake::Refused && WouldOvertakeQueuedOutput()) return Result(OPOS_E_BUSY);

  escpos::PreparedOutput prepared;
  {
    std::lock_guard<std::mutex> lock(m_TextStateLock);
    prepared = escpos::PrepareNormalText(decoded, TextSettings(), m_Translator, m_Sideways,
                                         InlineBarcode());
  }
  if (!prepared.submit) return Result(prepared.resultCode);
  return Result(SubmitOutput(Station, prepared.bytes, false, prepared.textJob, overtake));
}

long CPOSPrinter::PrintImmediate(long Station, const char* Data) {
  m_Log.Start("PrintImmediate: Start Length = %d m_DeviceEnabled = %d \r\n",
              static_cast<int>(Length(Data)), static_cast<int>(Prop(PIDX_DeviceEnabled)));
  m_Log.Detail("PrintImmediate: Data = %s \r\n", Text(Data));
  m_bQuietSinceEnable = 0;
  // Printed at once even while asynchronous output waits: that is what it is for (an error
  // handler's note while the queue holds).
  return PrintText(Station, Data, Overtake::Allowed);
}

long CPOSPrinter::PrintTwoNormal(long Stations, const char* Data1, const char*) {
  (void)Stations;
  m_Log.Start("PrintTwoNormal: Start Length = %d m_DeviceEnabled = %d \r\n",
              static_cast<int>(Length(Data1)), static_cast<int>(Prop(PIDX_DeviceEnabled)));
  m_bQuietSinceEnable = 0;
  return Result(OPOS_E_ILLEGAL);  // one station: there is no second to print on
}

long CPOSPrinter::ValidateData(long Station, const char* Data) {
  (void)Station;
  SetProp(PIDX_ResultCodeExtended, 0);
  const size_t length = Length(Data);
  m_Log.Start("ValidateData: Start Length = %d DeviceEnabled = %d \r\n", static_cast<int>(length),
              static_cast<int>(Prop(PIDX_DeviceEnabled)));
  if (length < kLoggedDataLimit) m_Log.Detail("ValidateData: Data = %s \r\n", Text(Data));
  m_bQuietSinceEnable = 0;
  if (!Claimed()) return Result(OPOS_E_NOTCLAIMED);
  if (!Enabled()) return Result(OPOS_E_DISABLED);
  if (PowerStateGuard()) return Result(OPOS_E_NOHARDWARE);
  std::string decoded;
  if (!DecodePrintData(Data, &decoded)) return Result(OPOS_E_ILLEGAL);
  std::lock_guard<std::mutex> lock(m_TextStateLock);
  return Result(escpos::ValidateText(decoded, TextSettings(), m_Translator, InlineBarcode()));
}

long CPOSPrinter::SetLogo(long Location, const char* Data) {
  SetProp(PIDX_ResultCodeExtended, 0);
  m_bQuietSinceEnable = 0;
  m_Log.Start("SetLogo: Start Length = %d m_DeviceEnabled = %d \r\n",
              static_cast<int>(Length(Data)), static_cast<int>(Prop(PIDX_DeviceEnabled)));
  m_Log.Detail("SetLogo: Data = %s \r\n", Text(Data));
  if (!Claimed()) return Result(OPOS_E_NOTCLAIMED);
  if (!Enabled()) return Result(OPOS_E_DISABLED);
  std::lock_guard<std::mutex> lock(m_TextStateLock);
  return Result(
      escpos::SetLogoText(Location, Text(Data), TextSettings(), m_Translator, InlineBarcode()));
}
