#pragma once
// CSerialPort: the port object of the serial library, the shared port machinery over a COM
// port. The one instantiation is in serial_port.cpp.
#include "transport/port/port.h"
#include "transport/serial/serial_line.h"

using CSerialPort = CPort<SerialLine>;
extern template class CPort<SerialLine>;
