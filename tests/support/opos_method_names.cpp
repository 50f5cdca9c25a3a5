/*
 * Lists the method names a service object may export, per device class, in the order they are
 * resolved. For each OPOS minor release it gives how many of those names, counted from the start,
 * the release must have. The count tables are cumulative prefixes of the name lists, so a new
 * release means appending names to the end of a list and adding a count. FallbackMethodName
 * supplies the older names for three methods.
 */
#include "tests/support/opos_method_names.h"

#include <cstring>

namespace testco {
namespace {

const char* const kPrinterMethods[] = {
    "COFreezeEvents",
    "GetPropertyNumber",
    "SetPropertyNumber",
    "GetPropertyString",
    "SetPropertyString",
    "OpenService",
    "CheckHealth",
    "ClaimDevice",
    "ClearOutput",
    "CloseService",
    "DirectIO",
    "ReleaseDevice",
    "BeginInsertion",
    "BeginRemoval",
    "CutPaper",
    "EndInsertion",
    "EndRemoval",
    "PrintBarCode",
    "PrintBitmap",
    "PrintImmediate",
    "PrintNormal",
    "PrintTwoNormal",
    "RotatePrint",
    "SetBitmap",
    "SetLogo",
    "TransactionPrint",
    "ValidateData",
    "ChangePrintSide",
    "MarkFeed",
    "ResetStatistics",
    "RetrieveStatistics",
    "UpdateStatistics",
    "CompareFirmwareVersion",
    "UpdateFirmware",
    "ClearPrintArea",
    "PageModePrint",
    "PrintMemoryBitmap",
    "DrawRuledLine",
};

const char* const kDrawerMethods[] = {
    "COFreezeEvents",         "GetPropertyNumber", "SetPropertyNumber",  "GetPropertyString",
    "SetPropertyString",      "OpenService",       "CheckHealth",        "ClaimDevice",
    "CloseService",           "DirectIO",          "ReleaseDevice",      "OpenDrawer",
    "WaitForDrawerClose",     "ResetStatistics",   "RetrieveStatistics", "UpdateStatistics",
    "CompareFirmwareVersion", "UpdateFirmware",
};

// Methods each release added, in table order: index = minor release (1.0, 1.1, ...).
const std::size_t kPrinterRequired[] = {25, 27, 27, 27, 27, 29, 29, 29, 32, 36, 37, 37, 37, 38};
// Drawer counts: 13 names through WaitForDrawerClose from 1.0, the three statistics methods from
// 1.8, and the firmware pair from 1.9.
const std::size_t kDrawerRequired[] = {13, 13, 13, 13, 13, 13, 13, 13, 16, 18};

}  // namespace

// Any value other than POSPrinter gives "CashDrawer".
const char* DeviceClassName(DeviceClass cls) {
  return cls == DeviceClass::POSPrinter ? "POSPrinter" : "CashDrawer";
}

MethodNameList ServiceObjectMethods(DeviceClass cls) {
  if (cls == DeviceClass::POSPrinter) {
    return {kPrinterMethods, sizeof(kPrinterMethods) / sizeof(kPrinterMethods[0])};
  }
  return {kDrawerMethods, sizeof(kDrawerMethods) / sizeof(kDrawerMethods[0])};
}

// Clamps minor to the table. Printer minor -1 reads entry 0 (25), minor 8 gives 32, and minor 20
// reads the last entry (38). The drawer's last entry is 18.
std::size_t RequiredMethodCount(DeviceClass cls, long minor) {
  const std::size_t* table = cls == DeviceClass::POSPrinter ? kPrinterRequired : kDrawerRequired;
  const long entries =
      cls == DeviceClass::POSPrinter
          ? static_cast<long>(sizeof(kPrinterRequired) / sizeof(kPrinterRequired[0]))
          : static_cast<long>(sizeof(kDrawerRequired) / sizeof(kDrawerRequired[0]));
  if (minor < 0) minor = 0;
  if (minor >= entries) minor = entries - 1;
  return table[minor];
}

// The comparison is exact and case-sensitive, and name must not be null.
const char* FallbackMethodName(const char* name) {
  if (std::strcmp(name, "ClaimDevice") == 0) return "Claim";
  if (std::strcmp(name, "CloseService") == 0) return "Close";
  if (std::strcmp(name, "ReleaseDevice") == 0) return "Release";
  return nullptr;
}

}  // namespace testco
