#pragma once
// The port object of a deliverable whose transport is not built yet.
#include "transport/port/port.h"
#include "transport/port/unbuilt_line.h"

using CUnbuiltPort = CPort<UnbuiltLine>;
extern template class CPort<UnbuiltLine>;
