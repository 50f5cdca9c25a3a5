// The printer's automation interface: DISPID = position in this map. Every deliverable has the
// first 38 entries; the aliases at the end are exposed only where the deliverable's record says.
#include "build_traits.h"
#include "service/pos_printer.h"

using platform::DispatchEntry;
using platform::DispatchTo;

namespace {

// Maps each automation method name to the CPOSPrinter member that serves it, and hands the table
// to the platform's dispatch layer cut to the build's entry count. Each entry's DISPID comes from
// where it sits in the array, so the trailing numbers record those positions and are not read by
// the code. The 38 standard POSPrinter methods come first. The three aliases (Claim, Release,
// Close) sit after them, so a build whose count is 38 drops exactly those three, and a count of 41
// keeps them. Inserting, removing or reordering an entry changes the DISPIDs callers rely on and
// which entries a shorter count leaves out.
const DispatchEntry kPrinterMap[] = {
    {"COFreezeEvents", DispatchTo<&CPOSPrinter::COFreezeEvents>},                  // 1
    {"GetPropertyNumber", DispatchTo<&CPOSPrinter::GetPropertyNumber>},            // 2
    {"SetPropertyNumber", DispatchTo<&CPOSPrinter::SetPropertyNumber>},            // 3
    {"GetPropertyString", DispatchTo<&CPOSPrinter::GetPropertyString>},            // 4
    {"SetPropertyString", DispatchTo<&CPOSPrinter::SetPropertyString>},            // 5
    {"OpenService", DispatchTo<&CPOSPrinter::OpenService>},                        // 6
    {"CheckHealth", DispatchTo<&CPOSPrinter::CheckHealth>},                        // 7
    {"ClaimDevice", DispatchTo<&CPOSPrinter::ClaimDevice>},                        // 8
    {"ClearOutput", DispatchTo<&CPOSPrinter::ClearOutput>},                        // 9
    {"CloseService", DispatchTo<&CPOSPrinter::CloseService>},                      // 10
    {"DirectIO", DispatchTo<&CPOSPrinter::DirectIO>},                              // 11
    {"ReleaseDevice", DispatchTo<&CPOSPrinter::ReleaseDevice>},                    // 12
    {"BeginInsertion", DispatchTo<&CPOSPrinter::BeginInsertion>},                  // 13
    {"BeginRemoval", DispatchTo<&CPOSPrinter::BeginRemoval>},                      // 14
    {"CutPaper", DispatchTo<&CPOSPrinter::CutPaper>},                              // 15
    {"EndInsertion", DispatchTo<&CPOSPrinter::EndInsertion>},                      // 16
    {"EndRemoval", DispatchTo<&CPOSPrinter::EndRemoval>},                          // 17
    {"PrintBarCode", DispatchTo<&CPOSPrinter::PrintBarCode>},                      // 18
    {"PrintBitmap", DispatchTo<&CPOSPrinter::PrintBitmap>},                        // 19
    {"PrintImmediate", DispatchTo<&CPOSPrinter::PrintImmediate>},                  // 20
    {"PrintNormal", DispatchTo<&CPOSPrinter::PrintNormal>},                        // 21
    {"PrintTwoNormal", DispatchTo<&CPOSPrinter::PrintTwoNormal>},                  // 22
    {"RotatePrint", DispatchTo<&CPOSPrinter::RotatePrint>},                        // 23
    {"SetBitmap", DispatchTo<&CPOSPrinter::SetBitmap>},                            // 24
    {"SetLogo", DispatchTo<&CPOSPrinter::SetLogo>},                                // 25
    {"TransactionPrint", DispatchTo<&CPOSPrinter::TransactionPrint>},              // 26
    {"ValidateData", DispatchTo<&CPOSPrinter::ValidateData>},                      // 27
    {"ChangePrintSide", DispatchTo<&CPOSPrinter::ChangePrintSide>},                // 28
    {"MarkFeed", DispatchTo<&CPOSPrinter::MarkFeed>},                              // 29
    {"ResetStatistics", DispatchTo<&CPOSPrinter::ResetStatistics>},                // 30
    {"RetrieveStatistics", DispatchTo<&CPOSPrinter::RetrieveStatistics>},          // 31
    {"UpdateStatistics", DispatchTo<&CPOSPrinter::UpdateStatistics>},              // 32
    {"CompareFirmwareVersion", DispatchTo<&CPOSPrinter::CompareFirmwareVersion>},  // 33
    {"UpdateFirmware", DispatchTo<&CPOSPrinter::UpdateFirmware>},                  // 34
    {"ClearPrintArea", DispatchTo<&CPOSPrinter::ClearPrintArea>},                  // 35
    {"PageModePrint", DispatchTo<&CPOSPrinter::PageModePrint>},                    // 36
    {"PrintMemoryBitmap", DispatchTo<&CPOSPrinter::PrintMemoryBitmap>},            // 37
    {"DrawRuledLine", DispatchTo<&CPOSPrinter::DrawRuledLine>},                    // 38
    {"Claim", DispatchTo<&CPOSPrinter::Claim>},                                    // 39
    {"Release", DispatchTo<&CPOSPrinter::Release>},                                // 40
    {"Close", DispatchTo<&CPOSPrinter::Close>},                                    // 41
};
// Ties the array's length to the build's maximum at compile time. Adding an entry without raising
// kPrinterDispatchEntriesMax, or raising it without adding one, stops the build. This keeps the
// count passed below within the array.
static_assert(sizeof(kPrinterMap) / sizeof(kPrinterMap[0]) == build::kPrinterDispatchEntriesMax,
              "the full printer map");
// The count a build exposes must fit the array. Otherwise MakeDispatchTable would be asked for
// more entries than kPrinterMap holds.
static_assert(build::kPrinterDispatchEntries <= build::kPrinterDispatchEntriesMax,
              "a build exposes at most the full printer map");

}  // namespace

platform::DispatchTable CPOSPrinter::DispatchMap() {
  // The build's count decides how many entries the interface offers. The full array is passed with
  // it, so whether the aliases appear depends only on kPrinterDispatchEntries and not on a second
  // table.
  return platform::MakeDispatchTable(kPrinterMap, build::kPrinterDispatchEntries);
}
