/*
 * Helpers for serial line settings: they check a port name, build its open path, map a baud code
 * to a rate, and derive write and reply timeouts from the rate.
 */
#include "transport/serial/line_settings.h"

#include <cctype>

namespace serial {

// Accepts "COM" in any letter case followed by 1 to 3 digits with no leading zero and a value from
// 1 to 255; any other name gives 0. For example "com12" gives 12, while "COM012" and "COM256" give
// 0.
int ComNumberOf(const std::string& name) {
  if (name.size() < 4 || name.size() > 6) return 0;
  for (int i = 0; i < 3; ++i)
    if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i]) return 0;
  int n = 0;
  for (size_t i = 3; i < name.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return 0;
    n = n * 10 + (name[i] - '0');
  }
  if (name[3] == '0' || n < 1 || n > 255) return 0;
  return n;
}

std::string OpenPathOf(const std::string& name) {
  // Only ports numbered 10 or higher get the device-namespace prefix.
  if (ComNumberOf(name) >= 10) return "\\\\.\\" + name;
  return name;
}

unsigned long BaudFromCode(int code) {
  static const unsigned long kBauds[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
  // Codes 3 to 10 map in order onto the table; for example code 6 gives 9600.
  if (code < 3 || code > 10) return 0;
  return kBauds[code - 3];
}

// Integer division: 9600 gives 2, 19200 gives 1, and 38400 and faster give 0.
unsigned long WriteMultiplierMs(unsigned long baud) { return baud ? 19200 / baud : 0; }

unsigned long ReplyDeadlineMs(unsigned long baud, unsigned long bytesOut, unsigned long bytesIn,
                              unsigned long queuedAhead) {
  if (baud == 0) baud = 9600;
  const unsigned long long bits = 10ull * (bytesOut + bytesIn + queuedAhead);
  // Ten bits per byte, rounded up to whole milliseconds, plus 100 ms. Example: 9600 baud with 9
  // bytes out and 3 in gives 120 bits, 12.5 ms rounded up to 13, so 113 ms.
  return 100 + static_cast<unsigned long>((bits * 1000 + baud - 1) / baud);
}

}  // namespace serial
