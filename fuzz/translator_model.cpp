#include "fuzz/translator_model.h"

#include <algorithm>
#include <initializer_list>

#include "output/line_settings.h"

namespace translator_model {
namespace {

const std::string kEscBar = "\x1B|";

std::string Bytes(std::initializer_list<unsigned char> b) {
  return std::string(b.begin(), b.end());
}

class Builder {
 public:
  explicit Builder(const escpos::TranslationSettings& s)
      : s_(s), start_(escpos::StartModeByte(s.fontType, s.recLineChars)), mode_(start_) {}

  void Token(unsigned char kind, unsigned char arg, const std::string& tokens, size_t& next) {
    switch (kind % 13) {
      case 0: Text(std::string(1, static_cast<char>(0x20 + arg % 95))); break;
      case 1:
        Add("\n", "\n" + escpos::LineResetString(s_.fontType, s_.recLineChars));
        lineStart_ = true;
        break;
      case 2:
        Add("\r", "\r");
        lineStart_ = true;
        break;
      case 3: {
        // ESC|#lF: n line feeds, none written meaning one, at most 255.
        static const char* const kCounts[] = {"", "0", "1", "2", "7", "255", "256", "99999"};
        const std::string count = arg & 8 ? std::to_string(arg) : kCounts[arg % 8];
        long n = count.empty() ? 0 : std::stol(count);
        if (n == 0) n = 1;
        if (n > 255) n = 255;
        Add(kEscBar + count + "lF", std::string(static_cast<size_t>(n), '\n'));
        break;
      }
      case 4: {
        // ESC|#E: the next n bytes go out as they are, whatever they hold.
        const size_t n = std::min<size_t>(arg % 8, tokens.size() - next);
        const std::string embedded = tokens.substr(next, n);
        next += n;
        Add(kEscBar + std::to_string(n) + "E" + embedded, embedded);
        break;
      }
      case 5:
        if (arg & 1) {
          Add(kEscBar + "!bC", Bytes({0x1B, 0x45, 0x30}));
          mode_ &= static_cast<unsigned char>(~0x08);
        } else {
          Add(kEscBar + "bC", Bytes({0x1B, 0x45, 0x31}));
          mode_ |= 0x08;
        }
        break;
      case 6: {
        static const char* const kUnderline[] = {"!uC", "uC", "2uC"};
        underline_ = arg % 3;
        Add(kEscBar + kUnderline[underline_],
            Bytes({0x1B, 0x2D, static_cast<unsigned char>(0x30 + underline_)}));
        break;
      }
      case 7: {
        // Alignment only at the beginning of a line, and only once there.
        static const char kWhich[] = {'l', 'c', 'r'};
        const int which = arg % 3;
        std::string out;
        if (lineStart_) out = Bytes({0x1B, 0x61, static_cast<unsigned char>(0x30 + which)});
        Add(kEscBar + kWhich[which] + "A", out);
        lineStart_ = false;
        break;
      }
      case 8: {
        static const char* const kSilent[] = {"rF", "sL", "sP", "fT", "iC", "sC"};
        Add(kEscBar + kSilent[arg % 6], "");
        break;
      }
      case 9: {
        // ESC|N: left justification at a line's beginning, then every character setting back.
        std::string out;
        if (lineStart_) out = Bytes({0x1B, 0x61, 0x30});
        mode_ = start_;
        underline_ = 0;
        out += Bytes({0x1B, 0x45, 0x30, 0x1B, 0x2D, 0x30, 0x1B, 0x21, mode_});
        if (!s_.thermal) out += Bytes({0x1B, 0x72, 0x30});
        Add(kEscBar + "N", out);
        break;
      }
      case 10: {
        // ESC|#C: 1 normal, 2 double width, 3 double height, 4 both; ESC ! keeps the rest of
        // the mode and the underline is sent again.
        const int n = 1 + arg % 4;
        mode_ &= static_cast<unsigned char>(~0x30);
        if (n == 2 || n == 4) mode_ |= 0x20;
        if (n == 3 || n == 4) mode_ |= 0x10;
        std::string out = Bytes({0x1B, 0x21, mode_});
        if (underline_ != 0)
          out += Bytes({0x1B, 0x2D, static_cast<unsigned char>(0x30 + underline_)});
        Add(kEscBar + std::to_string(n) + "C", out);
        break;
      }
      case 11: {
        // A final letter no sequence has: ESC | goes out, and the rest is text.
        static const char kUnknown[] = "DGHIJKMOQSUVWXYZ";
        const std::string rest = std::to_string(arg % 100) + kUnknown[arg % 16];
        Add(kEscBar, kEscBar);
        Text(rest);
        break;
      }
      case 12: {
        // ESC|#B: the printer's stored image n (2 to 9, anything else 1), unless a picture
        // stored by SetBitmap takes the escape later; then it stays as it is, as text.
        const int n = arg % 12;
        const std::string rest = std::to_string(n) + "B";
        if (s_.bitmapStored) {
          Add(kEscBar, kEscBar);
          Text(rest);
        } else {
          Add(kEscBar + rest,
              Bytes({0x1C, 0x70, static_cast<unsigned char>(n >= 2 && n <= 9 ? n : 1), 0x30}));
        }
        break;
      }
    }
  }

  ModelCase Take() { return std::move(case_); }

 private:
  void Add(const std::string& data, const std::string& expected) {
    case_.data += data;
    case_.expected += expected;
  }
  void Text(const std::string& text) {
    Add(text, text);
    lineStart_ = false;
  }

  const escpos::TranslationSettings& s_;
  const unsigned char start_;
  unsigned char mode_;
  int underline_ = 0;
  bool lineStart_ = true;
  ModelCase case_;
};

}  // namespace

ModelCase Build(const std::string& tokens, const escpos::TranslationSettings& settings) {
  Builder b(settings);
  size_t next = 0;
  while (next + 2 <= tokens.size()) {
    const unsigned char kind = static_cast<unsigned char>(tokens[next]);
    const unsigned char arg = static_cast<unsigned char>(tokens[next + 1]);
    next += 2;
    b.Token(kind, arg, tokens, next);
  }
  return b.Take();
}

}  // namespace translator_model
