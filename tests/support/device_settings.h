#pragma once
// A device entry's values that let a library's OpenService read its configuration: the port of
// the library's transport, the serial line settings (required by the serial build, ignored by the
// others) and the configured device name.
#include <vector>

#include "tests/support/opos_method_names.h"
#include "tests/support/opos_registry.h"
#include "tests/support/service_libraries.h"

namespace testco {

std::vector<RegistryValue> StandardDeviceValues(const ServiceLibrary& library, DeviceClass cls);

}  // namespace testco
