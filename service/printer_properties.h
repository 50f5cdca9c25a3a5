// The POSPrinter's numeric properties by OPOS index: which indexes the object answers, their
// values after construction, and what a write through SetPropertyNumber does with each index.
// Worker threads write status properties while the caller's thread reads them, so every value
// is a single atomic long. Portable: no Windows header.
#pragma once

#include <array>
#include <atomic>

namespace printer_core {

class PrinterProperties {
 public:
  PrinterProperties();  // the values after construction

  // Whether GetPropertyNumber answers this index from a member (others read as 0).
  static bool IsHandled(long index);

  long Get(long index) const;        // 0 for an index that is not handled
  void Set(long index, long value);  // ignored for an index that is not handled

 private:
  static int Slot(long index);  // -1 when the index is not handled
  static constexpr int kSlots = 14 + 1 + 50 + 63;
  std::array<std::atomic<long>, kSlots> values_;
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
