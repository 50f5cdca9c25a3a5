#pragma once
// CNetworkPort: the port object of the Ethernet library, the shared port machinery over one
// TCP connection per process. The one instantiation is in network_port.cpp.
#include "transport/network/network_line.h"
#include "transport/port/port.h"

using CNetworkPort = CPort<NetworkLine>;
extern template class CPort<NetworkLine>;
