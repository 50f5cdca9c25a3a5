#pragma once
// Splits the byte stream a host sends to an ESC/POS printer into whole commands. Every command's
// length is known from its header (fixed forms, counted pL pH forms, image sizes, NUL-terminated
// and length-byte barcode data), so bytes inside image or barcode data are never mistaken for a
// command, real-time requests (DLE EOT, DLE ENQ, DLE DC4) included.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace escpos {
namespace sim {

struct CommandShape {
  enum Status { NeedMore, Complete } status = NeedMore;
  size_t length = 0;      // bytes of the whole command, when Complete
  const char* name = "";  // e.g. "ESC p", "GS v 0", "TEXT"
  bool realTime = false;  // executed on arrival, even while the printer is offline
};

// Looks at the front of `bytes` (at least one byte) and tells how long the command there is.
CommandShape MeasureCommand(const uint8_t* bytes, size_t count);

struct ParsedCommand {
  std::string name;
  std::vector<uint8_t> bytes;  // the whole command; consecutive text bytes form one "TEXT"
  bool realTime = false;
};

class CommandParser {
 public:
  using Sink = std::function<void(ParsedCommand&&)>;
  // Takes the next bytes of the stream; calls `sink` for every command completed by them.
  void Feed(const uint8_t* data, size_t count, const Sink& sink);
  // Forgets a partly received command (the printer was switched off).
  void Reset();
  // Bytes of a command whose end has not arrived yet.
  size_t PendingBytes() const { return buffer_.size() - start_; }

 private:
  std::vector<uint8_t> buffer_;
  size_t start_ = 0;
};

}  // namespace sim
}  // namespace escpos
