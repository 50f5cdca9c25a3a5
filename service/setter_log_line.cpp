/*
 * Writes the first debug-log line for the property setters that only store their value.
 * StoringSetterName maps a property index to that setter's name, and LogStoringSetter writes a
 * line only when a name comes back.
 */
#include "service/setter_log_line.h"

#include "runtime/opos_codes.h"

namespace printer_core {

const char* StoringSetterName(long propIndex) {
  switch (propIndex) {
    case PIDXPtr_AsyncMode: return "DoAsyncMode";
    case PIDXPtr_JrnLetterQuality: return "DoJrnLetterQuality";
    case PIDXPtr_JrnLineChars: return "DoJrnLineChars";
    case PIDXPtr_JrnLineHeight: return "DoJrnLineHeight";
    case PIDXPtr_JrnLineSpacing: return "DoJrnLineSpacing";
    case PIDXPtr_JrnLineWidth: return "DoJrnLineWidth";
    case PIDXPtr_RecLetterQuality: return "DoRecLetterQuality";
    case PIDXPtr_RecLineChars: return "DoRecLineChars";
    case PIDXPtr_RecLineHeight: return "DoRecLineHeight";
    case PIDXPtr_RecLineWidth: return "DoRecLineWidth";
    case PIDXPtr_RotateSpecial: return "DoRotateSpecial";
    default: return nullptr;
  }
}

void LogStoringSetter(opos_runtime::CDebugLog& log, long propIndex, long number,
                      long deviceEnabled) {
  // A nullptr name means the index has no such setter and nothing is logged. For example,
  // PIDXPtr_AsyncMode with Number 1 while enabled logs "DoAsyncMode: Start Number = 1
  // m_DeviceEnabled = 1".
  const char* name = StoringSetterName(propIndex);
  if (name)
    log.Start("%s: Start Number = %ld m_DeviceEnabled = %ld \r\n", name, number, deviceEnabled);
}

}  // namespace printer_core
