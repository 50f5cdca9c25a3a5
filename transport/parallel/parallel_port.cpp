// The parallel library's port object: the shared machinery instantiated once for its line.
#include "transport/parallel/parallel_port.h"

#include "transport/port/port_claim.h"
#include "transport/port/port_io.h"
#include "transport/port/port_open.h"
#include "transport/port/port_status.h"

template class CPort<ParallelLine>;
