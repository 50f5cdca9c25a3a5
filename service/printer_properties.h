// The POSPrinter's numeric properties by OPOS index: which indexes the object answers beyond
// the common ones, their values after construction, and what a write through
// SetPropertyNumber does with each index. The values are held in the runtime's property store.
// Portable: no Windows header.
#pragma once

#include "runtime/property_store.h"

namespace printer_core {

class PrinterProperties : public opos_runtime::PropertyStore {
 public:
  PrinterProperties();  // the values after construction

  // Whether GetPropertyNumber answers this index from the store (others read as 0).
  static bool IsHandled(long index);
};

// What SetPropertyNumber does with an index.
enum class SetRule {
  Ignore,            // not handled: nothing changes, ResultCode included
  DeviceEnabled,     // claim check, then enable or disable
  FreezeEvents,      // no claim check; the event gate follows the value
  BinaryConversion,  // no claim check; 0..2 stored, others refused
  PowerNotify,       // no claim check; refused while enabled
  AsyncMode,         // claim check (103), stored
  FlagWhenIdle,      // claim check; may raise the idle event at once
  Store,             // claim check, stored, ResultCode 0
  RecLineChars,      // claim check, stored after mapping to a supported width
  Cartridge,         // claim check; refused while enabled; never stored
  MapCharacterSet,   // claim check; accepted but not stored
  Output,            // claim check, then a setter that sends commands to the printer
};

SetRule SetRuleFor(long index);

// RecLineChars takes one of the printer's widths: 33, 40, 42 and 56 as given, others up to 42
// become 42 and wider ones 56.
long MapRecLineChars(long requested);

// The result of a cartridge setter on a claimed, disabled device: 0 for cartridge 0, else 2000.
long CartridgeResult(long value);

}  // namespace printer_core
