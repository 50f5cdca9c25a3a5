#pragma once
// Portable rules of the serial line: COM names, the configured line codes, and how long a
// reply may take at a given speed.
#include <string>

namespace serial {

// "COM3" -> 3, "COM12" -> 12 (1..255, "com" in any case); any other name -> 0.
int ComNumberOf(const std::string& name);
// The name to open: COM10 and up need the device namespace prefix; other names stay as given.
std::string OpenPathOf(const std::string& name);

// Baudrate code 3..10 -> 1200..115200; 0 for any other code.
unsigned long BaudFromCode(int code);
inline bool ParityCodeValid(int parity) { return parity >= 0 && parity <= 2; }
inline bool StopCodeValid(int stop) { return stop == 1 || stop == 2; }
// Write total timeout multiplier, ms per byte: 19200 / baud (0 from 38400 up).
unsigned long WriteMultiplierMs(unsigned long baud);
// How long to wait for a reply of `bytesIn` bytes to a request of `bytesOut` bytes, with
// `queuedAhead` bytes of output still in front of the request: a fixed 100 ms for the printer
// plus ten bit-times per byte on the line.
unsigned long ReplyDeadlineMs(unsigned long baud, unsigned long bytesOut, unsigned long bytesIn,
                              unsigned long queuedAhead = 0);

}  // namespace serial
