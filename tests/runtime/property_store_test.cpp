// The property store both service objects hold: the common numbers every object answers, with
// their values after construction, and a device's own ranges, each index its own value.
#include <gtest/gtest.h>

#include "runtime/opos_codes.h"
#include "runtime/property_store.h"

namespace {

using opos_runtime::PropertyLayout;
using opos_runtime::PropertyRange;
using opos_runtime::PropertyStore;

bool NotTheThird(long index) { return index != 102; }

const PropertyRange kRanges[] = {{100, 104, &NotTheThird}, {200, 202}};
const PropertyLayout kTwoRanges = {kRanges, 2};
const PropertyLayout kCommonOnly = {nullptr, 0};

TEST(PropertyStore, CommonNumbersAndTheirValuesAfterConstruction) {
  const struct {
    long index;
    bool held;
    long value;
  } cases[] = {
      {PIDX_Claimed, true, 0},
      {PIDX_DataEventEnabled, false, 0},
      {PIDX_DeviceEnabled, true, 0},
      {PIDX_OutputID, true, 0},
      {PIDX_ResultCode, true, 1},
      {PIDX_ServiceObjectVersion, true, kServiceObjectVersion},
      {PIDX_State, true, OPOS_S_CLOSED},
      {PIDX_AutoDisable, false, 0},
      {PIDX_DataCount, false, 0},
      {PIDX_PowerState, true, 0},
      {PIDX_CapPowerReporting, true, 0},
      {PIDX_CapStatisticsReporting, false, 0},
      {0, false, 0},
      {15, false, 0},
      {200, false, 0},  // held only where the device's layout has it
  };
  for (const PropertyLayout* layout : {&kCommonOnly, &kTwoRanges}) {
    PropertyStore store(*layout);
    for (const auto& c : cases) {
      if (c.index == 200 && layout == &kTwoRanges) continue;
      EXPECT_EQ(c.held, PropertyStore::Holds(*layout, c.index)) << c.index;
      EXPECT_EQ(c.value, store.Get(c.index)) << c.index;
    }
  }
}

TEST(PropertyStore, EveryHeldIndexKeepsItsOwnValue) {
  PropertyStore store(kTwoRanges);
  const long held[] = {PIDX_Claimed,
                       PIDX_DeviceEnabled,
                       PIDX_PowerState,
                       PIDX_CapPowerReporting,
                       100,
                       101,
                       103,
                       104,
                       200,
                       201,
                       202};
  for (long index : held) store.Set(index, 7000 + index);
  for (long index : held) EXPECT_EQ(7000 + index, store.Get(index)) << index;
  // Indexes the layout leaves out, inside and around its ranges, read 0 after a write.
  for (long index : {99L, 102L, 105L, 199L, 203L, long{PIDX_DataCount}}) {
    EXPECT_FALSE(PropertyStore::Holds(kTwoRanges, index)) << index;
    store.Set(index, 1);
    EXPECT_EQ(0, store.Get(index)) << index;
  }
}

}  // namespace
