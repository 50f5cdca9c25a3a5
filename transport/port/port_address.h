#pragma once
// Where a service object's printer is, as its registry settings say: each line takes the fields
// of its own transport (a COM or LPT name with the serial line codes, an IP address and TCP
// port, a USB serial tag) and ignores the rest.
#include <string>

struct PortAddress {
  std::string name;    // "COM1", "LPT1", "USB" ...: the registry value "Port"
  int baudCode = 0;    // serial: 3..10
  int parity = 0;      // serial: 0 none, 1 even, 2 odd
  int stop = 1;        // serial: 1 or 2
  std::string ip;      // Ethernet: dotted IPv4 text
  long tcpPort = 0;    // Ethernet
  long usbSerial = 0;  // USB: the serial tag to look for
};
