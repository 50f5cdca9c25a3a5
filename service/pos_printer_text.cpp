// Text printing: PrintNormal and its kin, ValidateData and SetLogo. The translation and the
// composition of the block are portable (output/text_preparation.h) and run on the text state
// (service/text_state.h); here the object's checks are made and the result goes to the output
// routine.
#include <cstring>

#include "output/barcode.h"
#include "output/binary_conversion.h"
#include "runtime/opos_codes.h"
#include "service/pos_printer.h"

namespace {

constexpr size_t kLoggedDataLimit = 2000;  // longer print data is not copied into the log

size_t Length(const char* text) { return text ? std::strlen(text) : 0; }
const char* Text(const char* text) { return text ? text : ""; }

}  // namespace

bool CPOSPrinter::DecodePrintData(const char* Data, std::string* decoded) const {
  const auto bytes = escpos::DecodeBinaryConversion(Text(Data), Prop(PIDX_BinaryConversion));
  if (!bytes) return false;
  decoded->assign(bytes->begin(), bytes->end());
  return true;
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
  m_Events.CancelGateOpening();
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

  const escpos::PreparedOutput prepared = m_Text.PrepareNormal(decoded);
  if (!prepared.submit) return Result(prepared.resultCode);
  return Result(SubmitOutput(Station, prepared.bytes, false, prepared.textJob, overtake));
}

long CPOSPrinter::PrintImmediate(long Station, const char* Data) {
  m_Log.Start("PrintImmediate: Start Length = %d m_DeviceEnabled = %d \r\n",
              static_cast<int>(Length(Data)), static_cast<int>(Prop(PIDX_DeviceEnabled)));
  m_Log.Detail("PrintImmediate: Data = %s \r\n", Text(Data));
  m_Events.CancelGateOpening();
  // Printed at once even while asynchronous output waits: that is what it is for (an error
  // handler's note while the queue holds).
  return PrintText(Station, Data, Overtake::Allowed);
}

long CPOSPrinter::PrintTwoNormal(long Stations, const char* Data1, const char*) {
  (void)Stations;
  m_Log.Start("PrintTwoNormal: Start Length = %d m_DeviceEnabled = %d \r\n",
              static_cast<int>(Length(Data1)), static_cast<int>(Prop(PIDX_DeviceEnabled)));
  m_Events.CancelGateOpening();
  return Result(OPOS_E_ILLEGAL);  // one station: there is no second to print on
}

long CPOSPrinter::ValidateData(long Station, const char* Data) {
  (void)Station;
  SetProp(PIDX_ResultCodeExtended, 0);
  const size_t length = Length(Data);
  m_Log.Start("ValidateData: Start Length = %d DeviceEnabled = %d \r\n", static_cast<int>(length),
              static_cast<int>(Prop(PIDX_DeviceEnabled)));
  if (length < kLoggedDataLimit) m_Log.Detail("ValidateData: Data = %s \r\n", Text(Data));
  m_Events.CancelGateOpening();
  if (!Claimed()) return Result(OPOS_E_NOTCLAIMED);
  if (!Enabled()) return Result(OPOS_E_DISABLED);
  if (PowerStateGuard()) return Result(OPOS_E_NOHARDWARE);
  std::string decoded;
  if (!DecodePrintData(Data, &decoded)) return Result(OPOS_E_ILLEGAL);
  return Result(m_Text.Validate(decoded));
}

long CPOSPrinter::SetLogo(long Location, const char* Data) {
  SetProp(PIDX_ResultCodeExtended, 0);
  m_Events.CancelGateOpening();
  m_Log.Start("SetLogo: Start Length = %d m_DeviceEnabled = %d \r\n",
              static_cast<int>(Length(Data)), static_cast<int>(Prop(PIDX_DeviceEnabled)));
  m_Log.Detail("SetLogo: Data = %s \r\n", Text(Data));
  if (!Claimed()) return Result(OPOS_E_NOTCLAIMED);
  if (!Enabled()) return Result(OPOS_E_DISABLED);
  return Result(m_Text.SetLogo(Location, Text(Data)));
}
