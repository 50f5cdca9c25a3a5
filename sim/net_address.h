#pragma once
// "HOST:PORT" for the simulator's listening sockets and its clients.
#include <cstdint>
#include <string>

namespace escpos {
namespace sim {

struct NetAddress {
  std::string host;
  uint16_t port = 0;
  std::string ToString() const { return host + ":" + std::to_string(port); }
};

// Accepts "HOST:PORT" and ":PORT" (host 127.0.0.1); port 0 lets the system choose.
bool ParseNetAddress(const std::string& text, NetAddress* out);

}  // namespace sim
}  // namespace escpos
