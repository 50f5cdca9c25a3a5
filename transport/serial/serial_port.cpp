// The serial library's port object: the shared machinery instantiated once for the COM line.
#include "transport/serial/serial_port.h"

#include "transport/port/port_claim.h"
#include "transport/port/port_io.h"
#include "transport/port/port_open.h"
#include "transport/port/port_status.h"

template class CPort<SerialLine>;
