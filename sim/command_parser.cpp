#include "sim/command_parser.h"

namespace escpos {
namespace sim {
namespace {

constexpr uint8_t kNul = 0x00, kDle = 0x10, kEsc = 0x1B, kFs = 0x1C, kGs = 0x1D;
// NUL-terminated parameter lists and barcode data end at the latest here, as on a printer
// whose buffers for them are this large.
constexpr size_t kTabStopsMax = 32;
constexpr size_t kBarcodeDataMax = 255;

struct Reader {
  const uint8_t* p;
  size_t n;

  CommandShape Need() const { return CommandShape{}; }
  CommandShape Done(size_t length, const char* name, bool realTime = false) const {
    if (n < length) return Need();
    CommandShape s;
    s.status = CommandShape::Complete;
    s.length = length;
    s.name = name;
    s.realTime = realTime;
    return s;
  }
  bool Has(size_t k) const { return n >= k; }
  size_t U16(size_t at) const { return p[at] | (size_t(p[at + 1]) << 8); }
  size_t U32(size_t at) const {
    return p[at] | (size_t(p[at + 1]) << 8) | (size_t(p[at + 2]) << 16) | (size_t(p[at + 3]) << 24);
  }
  // A command of `header` bytes whose last two give the count of data bytes that follow.
  CommandShape Counted16(size_t header, const char* name) const {
    if (!Has(header)) return Need();
    return Done(header + U16(header - 2), name);
  }
  // Data ends at the first NUL at or after `from`, or after `max` bytes.
  CommandShape NulTerminated(size_t from, size_t max, const char* name) const {
    for (size_t i = from; i < n; ++i) {
      if (p[i] == kNul) return Done(i + 1, name);
      if (i - from + 1 >= max + 1) return Done(i + 1, name);
    }
    return Need();
  }
};

CommandShape MeasureDle(const Reader& r) {
  if (!r.Has(2)) return r.Need();
  switch (r.p[1]) {
    case 0x04: {  // DLE EOT n [a]
      if (!r.Has(3)) return r.Need();
      const uint8_t n = r.p[2];
      return r.Done(n == 7 || n == 8 ? 4 : 3, "DLE EOT", true);
    }
    case 0x05:  // DLE ENQ n
      return r.Done(3, "DLE ENQ", true);
    case 0x14: {  // DLE DC4 fn ...
      if (!r.Has(3)) return r.Need();
      switch (r.p[2]) {
        case 1:
        case 2:
        case 3: return r.Done(5, "DLE DC4", true);
        case 7: return r.Done(4, "DLE DC4", true);
        case 8: return r.Done(10, "DLE DC4", true);
        default: return r.Done(3, "DLE DC4", true);
      }
    }
    default: return r.Done(1, "DLE");
  }
}

CommandShape MeasureEsc(const Reader& r) {
  if (!r.Has(2)) return r.Need();
  switch (r.p[1]) {
    case 0x0C: return r.Done(2, "ESC FF");
    case 0x20: return r.Done(3, "ESC SP");
    case 0x21: return r.Done(3, "ESC !");
    case 0x24: return r.Done(4, "ESC $");
    case 0x25: return r.Done(3, "ESC %");
    case 0x26: {  // ESC & y c1 c2 [x d1..d(y*x)] for each character c1..c2
      if (!r.Has(5)) return r.Need();
      const size_t y = r.p[2], c1 = r.p[3], c2 = r.p[4];
      size_t at = 5;
      for (size_t c = c1; c <= c2 && c2 >= c1; ++c) {
        if (!r.Has(at + 1)) return r.Need();
        at += 1 + y * r.p[at];
      }
      return r.Done(at, "ESC &");
    }
    case 0x28: return r.Has(3) ? r.Counted16(5, "ESC (") : r.Need();
    case 0x2A: {  // ESC * m nL nH d: one byte per column in 8-dot modes, three in 24-dot modes
      if (!r.Has(5)) return r.Need();
      const size_t columns = r.U16(3);
      const uint8_t m = r.p[2];
      return r.Done(5 + (m == 32 || m == 33 ? 3 : 1) * columns, "ESC *");
    }
    case 0x2D: return r.Done(3, "ESC -");
    case 0x32: return r.Done(2, "ESC 2");
    case 0x33: return r.Done(3, "ESC 3");
    case 0x3C: return r.Done(2, "ESC <");
    case 0x3D: return r.Done(3, "ESC =");
    case 0x3F: return r.Done(3, "ESC ?");
    case 0x40: return r.Done(2, "ESC @");
    case 0x44: return r.NulTerminated(2, kTabStopsMax, "ESC D");
    case 0x45: return r.Done(3, "ESC E");
    case 0x47: return r.Done(3, "ESC G");
    case 0x4A: return r.Done(3, "ESC J");
    case 0x4B: return r.Done(3, "ESC K");
    case 0x4C: return r.Done(2, "ESC L");
    case 0x4D: return r.Done(3, "ESC M");
    case 0x52: return r.Done(3, "ESC R");
    case 0x53: return r.Done(2, "ESC S");
    case 0x54: return r.Done(3, "ESC T");
    case 0x55: return r.Done(3, "ESC U");
    case 0x56: return r.Done(3, "ESC V");
    case 0x57: return r.Done(10, "ESC W");
    case 0x5C: return r.Done(4, "ESC \\");
    case 0x61: return r.Done(3, "ESC a");
    case 0x63: return r.Done(4, "ESC c");
    case 0x64: return r.Done(3, "ESC d");
    case 0x65: return r.Done(3, "ESC e");
    case 0x69: return r.Done(2, "ESC i");
    case 0x6D: return r.Done(2, "ESC m");
    case 0x70: return r.Done(5, "ESC p");
    case 0x72: return r.Done(3, "ESC r");
    case 0x74: return r.Done(3, "ESC t");
    case 0x75: return r.Done(3, "ESC u");
    case 0x76: return r.Done(2, "ESC v");
    case 0x7B: return r.Done(3, "ESC {");
    case 0x23: {  // ESC # LOGO W n xL xH yL yH d(8*x*y) | ESC # LOGO P n m | ESC # n
      static const uint8_t kLogo[4] = {'L', 'O', 'G', 'O'};
      for (size_t i = 0; i < 4; ++i) {
        if (!r.Has(3 + i)) return r.Need();
        if (r.p[2 + i] != kLogo[i]) return r.Done(3, "ESC #");
      }
      if (!r.Has(7)) return r.Need();
      if (r.p[6] == 'W') {
        if (!r.Has(12)) return r.Need();
        return r.Done(12 + 8 * r.U16(8) * r.U16(10), "ESC # LOGO W");
      }
      if (r.p[6] == 'P') return r.Done(9, "ESC # LOGO P");
      return r.Done(7, "ESC # LOGO");
    }
    default: return r.Done(2, "ESC");
  }
}

CommandShape MeasureGs(const Reader& r) {
  if (!r.Has(2)) return r.Need();
  switch (r.p[1]) {
    case 0x21: return r.Done(3, "GS !");
    case 0x24: return r.Done(4, "GS $");
    case 0x28: {  // GS ( x pL pH d1..dk
      if (!r.Has(3)) return r.Need();
      switch (r.p[2]) {
        case 'H': return r.Counted16(5, "GS ( H");
        case 'k': return r.Counted16(5, "GS ( k");
        case 'L': return r.Counted16(5, "GS ( L");
        case 'A': return r.Counted16(5, "GS ( A");
        case 'D': return r.Counted16(5, "GS ( D");
        case 'E': return r.Counted16(5, "GS ( E");
        case 'K': return r.Counted16(5, "GS ( K");
        default: return r.Counted16(5, "GS (");
      }
    }
    case 0x2A: {  // GS * x y d(8*x*y)
      if (!r.Has(4)) return r.Need();
      return r.Done(4 + size_t(8) * r.p[2] * r.p[3], "GS *");
    }
    case 0x2F: return r.Done(3, "GS /");
    case 0x38: {  // GS 8 x p1 p2 p3 p4 d: the 32-bit counted forms (GS 8 L)
      if (!r.Has(7)) return r.Need();
      return r.Done(7 + r.U32(3), r.p[2] == 'L' ? "GS 8 L" : "GS 8");
    }
    case 0x3A: return r.Done(2, "GS :");
    case 0x42: return r.Done(3, "GS B");
    case 0x43: {  // GS C 0 n m | GS C 1 aL aH bL bH n r | GS C 2 nL nH
      if (!r.Has(3)) return r.Need();
      if (r.p[2] == '0') return r.Done(5, "GS C");
      if (r.p[2] == '1') return r.Done(9, "GS C");
      if (r.p[2] == '2') return r.Done(5, "GS C");
      return r.Done(3, "GS C");
    }
    case 0x45: return r.Done(3, "GS E");
    case 0x48: return r.Done(3, "GS H");
    case 0x49: return r.Done(3, "GS I");
    case 0x4C: return r.Done(4, "GS L");
    case 0x50: return r.Done(4, "GS P");
    case 0x51: {  // GS Q 0 m xL xH yL yH d(x*y)
      if (!r.Has(8)) return r.Need();
      return r.Done(8 + r.U16(4) * r.U16(6), "GS Q 0");
    }
    case 0x54: return r.Done(3, "GS T");
    case 0x56: {  // GS V m [n]: the feed-and-cut forms carry n
      if (!r.Has(3)) return r.Need();
      const uint8_t m = r.p[2];
      const bool withFeed = m == 65 || m == 66 || m == 97 || m == 98 || m == 103 || m == 104;
      return r.Done(withFeed ? 4 : 3, "GS V");
    }
    case 0x57: return r.Done(4, "GS W");
    case 0x5C: return r.Done(4, "GS \\");
    case 0x5E: return r.Done(5, "GS ^");
    case 0x61: return r.Done(3, "GS a");
    case 0x62: return r.Done(3, "GS b");
    case 0x63: return r.Done(2, "GS c");
    case 0x66: return r.Done(3, "GS f");
    case 0x67: return r.Done(6, "GS g");
    case 0x68: return r.Done(3, "GS h");
    case 0x6B: {  // GS k m d1..dk NUL (m 0..6) | GS k m n d1..dn (m 65..)
      if (!r.Has(3)) return r.Need();
      const uint8_t m = r.p[2];
      if (m <= 6) return r.NulTerminated(3, kBarcodeDataMax, "GS k");
      if (!r.Has(4)) return r.Need();
      return r.Done(4 + r.p[3], "GS k");
    }
    case 0x72: return r.Done(3, "GS r");
    case 0x76: {  // GS v 0 m xL xH yL yH d(x*y)
      if (!r.Has(3)) return r.Need();
      if (r.p[2] != '0') return r.Done(3, "GS v");
      if (!r.Has(8)) return r.Need();
      return r.Done(8 + r.U16(4) * r.U16(6), "GS v 0");
    }
    case 0x77: return r.Done(3, "GS w");
    case 0x7A: return r.Done(4, "GS z");
    default: return r.Done(2, "GS");
  }
}

CommandShape MeasureFs(const Reader& r) {
  if (!r.Has(2)) return r.Need();
  switch (r.p[1]) {
    case 0x21: return r.Done(3, "FS !");
    case 0x26: return r.Done(2, "FS &");
    case 0x28: return r.Has(3) ? r.Counted16(5, "FS (") : r.Need();
    case 0x2D: return r.Done(3, "FS -");
    case 0x2E: return r.Done(2, "FS .");
    case 0x32: return r.Done(4 + 72, "FS 2");
    case 0x43: return r.Done(3, "FS C");
    case 0x53: return r.Done(4, "FS S");
    case 0x57: return r.Done(3, "FS W");
    case 0x67: {  // FS g 1 m a1..a4 nL nH d | FS g 2 m a1..a4 nL nH
      if (!r.Has(3)) return r.Need();
      if (r.p[2] == '1') return r.Counted16(10, "FS g 1");
      if (r.p[2] == '2') return r.Done(10, "FS g 2");
      return r.Done(3, "FS g");
    }
    case 0x70: return r.Done(4, "FS p");
    case 0x71: {  // FS q n [xL xH yL yH d(8*x*y)] for each of the n images
      if (!r.Has(3)) return r.Need();
      size_t at = 3;
      for (size_t i = 0; i < r.p[2]; ++i) {
        if (!r.Has(at + 4)) return r.Need();
        at += 4 + 8 * r.U16(at) * r.U16(at + 2);
      }
      return r.Done(at, "FS q");
    }
    default: return r.Done(2, "FS");
  }
}

const char* ControlName(uint8_t b) {
  switch (b) {
    case 0x00: return "NUL";
    case 0x09: return "HT";
    case 0x0A: return "LF";
    case 0x0C: return "FF";
    case 0x0D: return "CR";
    case 0x18: return "CAN";
    default: return "CTL";
  }
}

}  // namespace

CommandShape MeasureCommand(const uint8_t* bytes, size_t count) {
  if (count == 0) return CommandShape{};
  const Reader r{bytes, count};
  const uint8_t b = bytes[0];
  if (b == kDle) return MeasureDle(r);
  if (b == kEsc) return MeasureEsc(r);
  if (b == kGs) return MeasureGs(r);
  if (b == kFs) return MeasureFs(r);
  if (b >= 0x20) return r.Done(1, "TEXT");
  return r.Done(1, ControlName(b));
}

void CommandParser::Feed(const uint8_t* data, size_t count, const Sink& sink) {
  buffer_.insert(buffer_.end(), data, data + count);
  ParsedCommand text;
  auto flushText = [&] {
    if (!text.bytes.empty()) {
      text.name = "TEXT";
      sink(std::move(text));
      text = ParsedCommand{};
    }
  };
  while (start_ < buffer_.size()) {
    const CommandShape s = MeasureCommand(buffer_.data() + start_, buffer_.size() - start_);
    if (s.status != CommandShape::Complete) break;
    const uint8_t* begin = buffer_.data() + start_;
    if (s.name[0] == 'T' && s.name[1] == 'E') {  // "TEXT": gather the run
      text.bytes.push_back(*begin);
    } else {
      flushText();
      ParsedCommand c;
      c.name = s.name;
      c.bytes.assign(begin, begin + s.length);
      c.realTime = s.realTime;
      sink(std::move(c));
    }
    start_ += s.length;
  }
  flushText();
  // Keep only the unfinished command; compact when the consumed part dominates.
  if (start_ == buffer_.size()) {
    buffer_.clear();
    start_ = 0;
  } else if (start_ > 4096 && start_ * 2 > buffer_.size()) {
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
    start_ = 0;
  }
}

void CommandParser::Reset() {
  buffer_.clear();
  start_ = 0;
}

}  // namespace sim
}  // namespace escpos
