/*
 * Splits "HOST:PORT" at the last colon and checks that the port has 1 to 5 digits and is at most
 * 65535. An empty host or "localhost" becomes 127.0.0.1.
 */
#include "sim/net_address.h"

#include <cstdlib>

namespace escpos {
namespace sim {

bool ParseNetAddress(const std::string& text, NetAddress* out) {
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos) return false;
  const std::string port = text.substr(colon + 1);
  if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
    return false;
  const unsigned long p = std::strtoul(port.c_str(), nullptr, 10);
  if (p > 65535) return false;
  out->host = colon == 0 ? "127.0.0.1" : text.substr(0, colon);
  if (out->host == "localhost") out->host = "127.0.0.1";
  out->port = static_cast<uint16_t>(p);
  return true;
}

}  // namespace sim
}  // namespace escpos
