// The first debug-log line of the property setters that store their value and do nothing more
// (AsyncMode, the journal and receipt line settings, RotateSpecial):
//   "[9-5-7]DoAsyncMode: Start Number = 1 m_DeviceEnabled = 1 \r\n"
// written before the value is stored. Setters that send commands, enable the device or raise
// events write their own lines; the slip values and BinaryConversion are stored without one.
// Portable: no Windows header.
#pragma once

#include "runtime/debug_log.h"

namespace printer_core {

// The setter's name for a property index whose setter writes this line; nullptr for any other.
const char* StoringSetterName(long propIndex);

// Writes the line when `propIndex` has such a setter (and the log is on).
void LogStoringSetter(opos_runtime::CDebugLog& log, long propIndex, long number,
                      long deviceEnabled);

}  // namespace printer_core
