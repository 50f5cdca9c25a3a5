// The drawer's automation interface: DISPID = position in this map. Every deliverable has the
// first 18 entries; the aliases at the end are exposed only where the deliverable's record says.
#include "build_traits.h"
#include "drawer/cash_drawer.h"

using platform::DispatchEntry;
using platform::DispatchTo;

namespace {

// Each entry's position fixes its DISPID, counting from 1 as the trailing numbers show, so
// inserting or reordering entries changes the IDs control objects call; new entries belong at the
// end.
const DispatchEntry kDrawerMap[] = {
    {"COFreezeEvents", DispatchTo<&CCashDrawer::COFreezeEvents>},                  // 1
    {"GetPropertyNumber", DispatchTo<&CCashDrawer::GetPropertyNumber>},            // 2
    {"SetPropertyNumber", DispatchTo<&CCashDrawer::SetPropertyNumber>},            // 3
    {"GetPropertyString", DispatchTo<&CCashDrawer::GetPropertyString>},            // 4
    {"SetPropertyString", DispatchTo<&CCashDrawer::SetPropertyString>},            // 5
    {"OpenService", DispatchTo<&CCashDrawer::OpenService>},                        // 6
    {"CheckHealth", DispatchTo<&CCashDrawer::CheckHealth>},                        // 7
    {"ClaimDevice", DispatchTo<&CCashDrawer::ClaimDevice>},                        // 8
    {"CloseService", DispatchTo<&CCashDrawer::CloseService>},                      // 9
    {"DirectIO", DispatchTo<&CCashDrawer::DirectIO>},                              // 10
    {"ReleaseDevice", DispatchTo<&CCashDrawer::ReleaseDevice>},                    // 11
    {"OpenDrawer", DispatchTo<&CCashDrawer::OpenDrawer>},                          // 12
    {"WaitForDrawerClose", DispatchTo<&CCashDrawer::WaitForDrawerClose>},          // 13
    {"ResetStatistics", DispatchTo<&CCashDrawer::ResetStatistics>},                // 14
    {"RetrieveStatistics", DispatchTo<&CCashDrawer::RetrieveStatistics>},          // 15
    {"UpdateStatistics", DispatchTo<&CCashDrawer::UpdateStatistics>},              // 16
    {"CompareFirmwareVersion", DispatchTo<&CCashDrawer::CompareFirmwareVersion>},  // 17
    {"UpdateFirmware", DispatchTo<&CCashDrawer::UpdateFirmware>},                  // 18
    {"Claim", DispatchTo<&CCashDrawer::Claim>},                                    // 19
    {"Release", DispatchTo<&CCashDrawer::Release>},                                // 20
    {"Close", DispatchTo<&CCashDrawer::Close>},                                    // 21
};
// Fails the build when an entry is added or removed without updating kDrawerDispatchEntriesMax,
// keeping that constant equal to the array's length.
static_assert(sizeof(kDrawerMap) / sizeof(kDrawerMap[0]) == build::kDrawerDispatchEntriesMax,
              "the full drawer map");
// Keeps the count a build exposes within the array, so the prefix handed to MakeDispatchTable
// never names entries beyond kDrawerMap.
static_assert(build::kDrawerDispatchEntries <= build::kDrawerDispatchEntriesMax,
              "a build exposes at most the full drawer map");

}  // namespace

// Builds the table the automation layer dispatches through, exposing only a prefix of the full
// map.
platform::DispatchTable CCashDrawer::DispatchMap() {
  // The table takes the first kDrawerDispatchEntries entries: with 18, callers reach
  // COFreezeEvents through UpdateFirmware, while Claim, Release and Close stay hidden; with 21,
  // all three aliases appear.
  return platform::MakeDispatchTable(kDrawerMap, build::kDrawerDispatchEntries);
}
