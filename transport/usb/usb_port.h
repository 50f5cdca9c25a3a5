#pragma once
// CUSBPort: the port object of the USB library, the shared port machinery over the USB line.
// The one instantiation is in usb_port.cpp.
#include "transport/port/port.h"
#include "transport/usb/usb_line.h"

using CUSBPort = CPort<UsbLine>;
extern template class CPort<UsbLine>;
