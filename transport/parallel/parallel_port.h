#pragma once
// CParallelPort: the port object of the parallel library, the shared port machinery over a
// parallel port. The one instantiation is in parallel_port.cpp.
#include "transport/parallel/parallel_line.h"
#include "transport/port/port.h"

using CParallelPort = CPort<ParallelLine>;
extern template class CPort<ParallelLine>;
