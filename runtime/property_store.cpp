/*
 * Maps each OPOS property index to one slot of a flat array of atomic longs. The common indexes
 * take the first slots in index order, and CapPowerReporting takes the last common slot. Each
 * device range then follows in layout order. Get and Set both go through Slot, so an index that
 * maps to -1 reads 0 and drops writes.
 */
#include "runtime/property_store.h"

#include "runtime/opos_codes.h"

namespace opos_runtime {

namespace {

constexpr long kCommonFirst = PIDX_Claimed, kCommonLast = PIDX_PowerState;
// There is one slot for each index from Claimed to PowerState, plus one for CapPowerReporting. The
// three indexes that CommonHeld refuses keep their slots unused, so a common slot is always index
// - kCommonFirst.
constexpr int kCommonSlots = kCommonLast - kCommonFirst + 1 + 1;  // and CapPowerReporting

bool CommonHeld(long index) {
  return index != PIDX_DataEventEnabled && index != PIDX_AutoDisable && index != PIDX_DataCount;
}

}  // namespace

int PropertyStore::Slot(const PropertyLayout& layout, long index) {
  if (index >= kCommonFirst && index <= kCommonLast)
    return CommonHeld(index) ? static_cast<int>(index - kCommonFirst) : -1;
  if (index == PIDX_CapPowerReporting) return kCommonSlots - 1;
  long base = kCommonSlots;
  for (size_t i = 0; i < layout.count; ++i) {
    const PropertyRange& r = layout.ranges[i];
    if (index >= r.first && index <= r.last)
      return r.held == nullptr || r.held(index) ? static_cast<int>(base + index - r.first) : -1;
    base += r.last - r.first + 1;
  }
  return -1;
}

size_t PropertyStore::SlotCount(const PropertyLayout& layout) {
  size_t count = kCommonSlots;
  for (size_t i = 0; i < layout.count; ++i)
    count += static_cast<size_t>(layout.ranges[i].last - layout.ranges[i].first + 1);
  return count;
}

PropertyStore::PropertyStore(const PropertyLayout& layout)
    : layout_(layout), values_(new std::atomic<long>[SlotCount(layout)]) {
  // Before C++20, atomics made by new[] have no defined value, so each one is zeroed before the
  // defaults below are set.
  for (size_t i = 0, n = SlotCount(layout); i < n; ++i) values_[i].store(0);
  Set(PIDX_ResultCode, 1);  // as the objects have always answered before their first call
  Set(PIDX_ServiceObjectVersion, kServiceObjectVersion);
  Set(PIDX_State, OPOS_S_CLOSED);
}

long PropertyStore::Get(long index) const {
  const int slot = Slot(layout_, index);
  return slot < 0 ? 0 : values_[slot].load();
}

void PropertyStore::Set(long index, long value) {
  const int slot = Slot(layout_, index);
  if (slot >= 0) values_[slot].store(value);
}

}  // namespace opos_runtime
