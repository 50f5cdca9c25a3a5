#pragma once
// The service-object methods an OPOS control object looks up by name, per device class, in the
// order the control objects resolve them. Portable: no Windows header.
#include <cstddef>

namespace testco {

enum class DeviceClass { POSPrinter, CashDrawer };

// "POSPrinter" / "CashDrawer": the registry class key and OpenService's first argument.
const char* DeviceClassName(DeviceClass cls);

struct MethodNameList {
  const char* const* names;
  std::size_t count;
};

// The methods a release 1.14 service object of the class has (38 printer, 18 drawer).
MethodNameList ServiceObjectMethods(DeviceClass cls);

// How many of the names, counted from the first, a service object of minor release `minor`
// (1.minor) must resolve; later releases need all of them.
std::size_t RequiredMethodCount(DeviceClass cls, long minor);

// Older service objects export "Claim", "Close" and "Release"; the control objects fall back to
// those when "ClaimDevice", "CloseService" or "ReleaseDevice" is missing. nullptr: no fallback.
const char* FallbackMethodName(const char* name);

}  // namespace testco
