#pragma once
// Values that every deliverable shares; each builds/<name>/build_traits.h includes this and adds
// its own identity.
#include "builds/build_guid.h"

class CSerivoApp;
class CParivoApp;

namespace build {

constexpr long kServiceObjectVersion = 1014001;
constexpr int kPrinterDispatchEntriesMax = 41;
constexpr int kDrawerDispatchEntriesMax = 21;

}  // namespace build
