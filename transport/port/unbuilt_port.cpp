/*
 * Explicitly instantiates the port template that the header declares extern.
 */
#include "transport/port/unbuilt_port.h"

#include "transport/port/port_claim.h"
#include "transport/port/port_io.h"
#include "transport/port/port_open.h"
#include "transport/port/port_status.h"

template class CPort<UnbuiltLine>;
