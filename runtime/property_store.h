// The numeric properties of a service object by OPOS index. Worker threads write status
// properties while the caller's thread reads them, so every value is a single atomic long.
// Every object holds the common properties (Claimed to PowerState, less DataEventEnabled,
// AutoDisable and DataCount, and CapPowerReporting), with ResultCode 1, the service object's
// version and State closed after construction; a device adds the index ranges of its own. An
// index the store does not hold reads 0 and ignores writes. Portable: no Windows header.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>

namespace opos_runtime {

// Indexes first to last of a device's own properties; `held` (when given) leaves out the
// indexes of the range that the device does not answer.
struct PropertyRange {
  long first;
  long last;
  bool (*held)(long index) = nullptr;
};

// A device's own ranges, beyond the common properties.
struct PropertyLayout {
  const PropertyRange* ranges;
  size_t count;
};

class PropertyStore {
 public:
  explicit PropertyStore(const PropertyLayout& layout);
  PropertyStore(const PropertyStore&) = delete;
  PropertyStore& operator=(const PropertyStore&) = delete;

  // Whether a store of this layout holds the index.
  static bool Holds(const PropertyLayout& layout, long index) { return Slot(layout, index) >= 0; }

  long Get(long index) const;        // 0 for an index that is not held
  void Set(long index, long value);  // ignored for an index that is not held

 private:
  static int Slot(const PropertyLayout& layout, long index);  // -1 when the index is not held
  static size_t SlotCount(const PropertyLayout& layout);

  const PropertyLayout layout_;
  std::unique_ptr<std::atomic<long>[]> values_;
};

}  // namespace opos_runtime
