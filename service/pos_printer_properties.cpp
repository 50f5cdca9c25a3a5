// Property access by OPOS index: GetPropertyNumber, SetPropertyNumber, GetPropertyString,
// SetPropertyString.
#include "runtime/opos_codes.h"
#include "service/pos_printer.h"
#include "service/setter_log_line.h"

using printer_core::SetRule;

// Stores OPOS_E_NOTCLAIMED as ResultCode but leaves ResultCodeExtended as it was; callers return
// at once, so nothing else changes.
bool CPOSPrinter::CheckClaimed(const char*) {
  if (Claimed()) return true;
  SetProp(PIDX_ResultCode, OPOS_E_NOTCLAIMED);
  return false;
}

// Answers the stored value for any index, with no claim check and no change to ResultCode.
long CPOSPrinter::GetPropertyNumber(long PropIndex) {
  m_Log.Start("GetPropertyNumber:  PropIndex = %ld \r\n", PropIndex);
  return Prop(PropIndex);
}

// The setter answers nothing, so each outcome goes only through ResultCode. The first switch takes
// the rules that need no claim; SetRule::Ignore returns without touching ResultCode.
void CPOSPrinter::SetPropertyNumber(long PropIndex, long Number) {
  m_Log.Start("SetPropertyNumber:  PropIndex = %ld Number = %ld \r\n", PropIndex, Number);
  const SetRule rule = printer_core::SetRuleFor(PropIndex);
  switch (rule) {
    case SetRule::Ignore: return;
    case SetRule::FreezeEvents: DoFreezeEvents(Number); return;
    case SetRule::BinaryConversion:
      // Only the three known conversions: any other would make output send nothing and report
      // success.
      if (Number < OPOS_BC_NONE || Number > OPOS_BC_DECIMAL) {
        SetProp(PIDX_ResultCode, OPOS_E_ILLEGAL);
        return;
      }
      SetProp(PropIndex, Number);
      SetProp(PIDX_ResultCode, OPOS_SUCCESS);
      return;
    case SetRule::PowerNotify:
      // PowerNotify changes only while disabled. Turning it off also sets PowerState back to
      // unknown, so an older reported state is not read afterwards.
      if (Enabled()) {
        SetProp(PIDX_ResultCode, OPOS_E_ILLEGAL);
        return;
      }
      SetProp(PropIndex, Number);
      if (Number == 0) SetProp(PIDX_PowerState, OPOS_PS_UNKNOWN);
      SetProp(PIDX_ResultCode, OPOS_SUCCESS);
      return;
    default: break;
  }
  // Every other rule needs the claim. Refused here, the setter is not logged.
  if (!CheckClaimed("")) return;
  printer_core::LogStoringSetter(m_Log, PropIndex, Number, Prop(PIDX_DeviceEnabled));
  switch (rule) {
    case SetRule::DeviceEnabled: DoDeviceEnabled(Number); return;
    case SetRule::FlagWhenIdle: DoFlagWhenIdle(Number); return;
    // Stored as given, with no range check.
    case SetRule::AsyncMode:
    case SetRule::Store:
      SetProp(PropIndex, Number);
      SetProp(PIDX_ResultCode, OPOS_SUCCESS);
      return;
    case SetRule::RecLineChars:
      // The mapped value is stored, so reading RecLineChars back may not give the number written.
      SetProp(PropIndex, printer_core::MapRecLineChars(Number));
      SetProp(PIDX_ResultCode, OPOS_SUCCESS);
      return;
    case SetRule::Cartridge:
      // While enabled this is always illegal. Otherwise CartridgeResult decides ResultCode, and
      // the property itself is not stored.
      SetProp(PIDX_ResultCode,
              Enabled() ? long{OPOS_E_ILLEGAL} : printer_core::CartridgeResult(Number));
      return;
    // Reports success without storing the number.
    case SetRule::MapCharacterSet: SetProp(PIDX_ResultCode, OPOS_SUCCESS); return;
    case SetRule::Output:
      m_Text.DoOutputSetter(PropIndex, Number);  // service/text_state.cpp
      return;
    // Rules not handled here leave ResultCode as it was.
    default: return;
  }
}

std::string CPOSPrinter::GetPropertyString(long PropIndex) {
  m_Log.Start("GetPropertyString:  PropIndex = %ld \r\n", PropIndex);
  // m_TextLock also guards the names and areas that OpenService writes, so a string is never read
  // while it is being changed.
  std::lock_guard<std::mutex> lock(m_TextLock);
  switch (PropIndex) {
    case PIDX_CheckHealthText: return m_CheckHealthText;
    case PIDX_DeviceDescription: return build::kPrinterDeviceDescription;
    case PIDX_DeviceName:
      // A name fixed by the build wins over the one read from the device key at OpenService.
      return build::kPrinterDeviceName ? build::kPrinterDeviceName : m_DeviceName;
    case PIDX_ServiceObjectDescription: return build::kPrinterServiceObjectDescription;
    case PIDXPtr_CharacterSetList:
      return "255,437,737,775,850,852,857,858,860,863,864,865,866,874,1250,1251,1252,1253,"
             "1254,1256,1257,1258,28604";
    case PIDXPtr_RecLineCharsList: return build::Differences::kRecLineCharsList;
    case PIDXPtr_SlpLineCharsList: return "80";
    case PIDXPtr_ErrorString:
      // The output writer stores the error text as an int through ShowErrorText; here it becomes
      // the enum again.
      return printer_core::ErrorTextString(
          static_cast<printer_core::ErrorText>(m_ErrorText.load()));
    case PIDXPtr_RecBarCodeRotationList: return "0";
    case PIDXPtr_PageModeArea: return m_PageModeArea;
    case PIDXPtr_PageModePrintArea: return m_PageModePrintArea;
    default: return std::string();  // the other lists are empty; unknown indexes too
  }
}

void CPOSPrinter::SetPropertyString(long PropIndex, const char* String) {
  m_Log.Start("SetPropertyString:  PropIndex = %ld String = %s \r\n", PropIndex,
              String ? String : "");
  // Only PageModePrintArea is writable. Any other index returns without changing ResultCode.
  if (PropIndex != PIDXPtr_PageModePrintArea) return;
  if (!CheckClaimed("PageModePrintArea")) return;
  m_Text.DoPageModePrintArea(String);
}
