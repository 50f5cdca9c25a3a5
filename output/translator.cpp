#include "output/translator.h"

#include "output/line_settings.h"
#include "output/translation_buffer.h"
#include "output/translator_inline_barcode.h"
#include "output/translator_numbers.h"
#include "output/translator_paper_motion.h"

namespace escpos {
namespace {

constexpr unsigned char kEsc = 0x1B;
constexpr unsigned char kBar = 0x7C;
constexpr unsigned char kModeFontB = 0x01;
constexpr unsigned char kModeEmphasis = 0x08;
constexpr unsigned char kModeDoubleHeight = 0x10;
constexpr unsigned char kModeDoubleWidth = 0x20;

// One parsed ESC|... sequence: ESC | [!] [*] [digits] [selector] final.
struct Sequence {
  bool off = false;
  long number = 0;
  unsigned char selector = 0;  // 0: none
  bool reverseVideo = false;   // the selector was r followed by v (ESC|rvC)
  unsigned char finalLetter = 0;
  std::size_t end = 0;  // index after the final letter
};

bool IsLowerCaseLetter(unsigned char c) { return c >= 'a' && c <= 'z'; }

// `pos` is the index after the bar. False when the data end inside the sequence.
bool ParseSequence(const unsigned char* src, std::size_t length, std::size_t pos, Sequence& seq) {
  if (pos < length && src[pos] == '!') {
    seq.off = true;
    ++pos;
  }
  if (pos < length && src[pos] == '*') ++pos;
  seq.number = ReadSaturatedDecimal(src, length, pos);
  if (pos < length && IsLowerCaseLetter(src[pos])) {
    seq.selector = src[pos++];
    if (seq.selector == 'r' && pos + 1 < length && src[pos] == 'v' && src[pos + 1] == 'C') {
      seq.reverseVideo = true;
      ++pos;
    }
  }
  if (pos >= length) return false;
  seq.finalLetter = src[pos];
  seq.end = pos + 1;
  return true;
}

class Translation {
 public:
  Translation(const unsigned char* src, std::size_t length, const TranslationSettings& settings,
              const TranslatorState& state, const InlineBarcodeBuilder& makePrintBarCode,
              std::size_t cap)
      : src_(src),
        length_(length),
        settings_(settings),
        state_(state),
        makePrintBarCode_(makePrintBarCode),
        out_(cap),
        mode_(StartModeByte(settings.fontType, settings.recLineChars)),
        reset_(LineResetString(settings.fontType, settings.recLineChars)) {}

  TranslationResult Run() {
    if (state_.lineInProgress) column_ = state_.carriedColumns;
    state_.lineInProgress = true;

    std::size_t pos = 0;
    while (pos < length_ && !out_.overflowed()) {
      const unsigned char c = src_[pos];
      if (c == kEsc && pos + 1 < length_ && src_[pos + 1] == kBar) {
        pos = TranslateSequence(pos + 2);
      } else if (c == 0x0D || c == 0x0A) {
        EndLine();
        out_.Append(c);
        if (c == 0x0A) out_.Append(reset_);
        ++pos;
      } else {
        // Carried across calls without a line end, so it saturates.
        column_ = column_ > kMaxEscapeNumber - 1 - columnWidth_ ? kMaxEscapeNumber
                                                                : column_ + 1 + columnWidth_;
        lineStart_ = false;
        out_.Append(c);
        ++pos;
      }
    }

    TranslationResult result;
    if (out_.overflowed()) {
      result.overflowed = true;
      result.resultCode = kResultIllegal;
      return result;
    }
    // A call that ends inside a line carries its columns into the next
    // call, also after earlier line ends in this call, so the width of a
    // line printed over several calls is counted whole.
    state_.lineInProgress = !lineStart_ || column_ != 0;
    state_.carriedColumns = state_.lineInProgress ? column_ : 0;
    result.barcodeRejected = barcodeRejected_;
    result.resultCode = barcodeRejected_ ? kResultIllegal : kResultSuccess;
    result.bytes = out_.Take();
    return result;
  }

  const TranslatorState& state() const { return state_; }

 private:
  void EndLine() {
    lineStart_ = true;
    if (column_ >= state_.sidewaysMaxColumns) state_.sidewaysMaxColumns = column_;
    state_.carriedColumns = 0;
    state_.lineInProgress = false;
    column_ = 0;
    columnWidth_ = 0;
  }

  // Returns where translation resumes. `afterBar` is the index after ESC |.
  std::size_t TranslateSequence(std::size_t afterBar) {
    Sequence seq;
    std::size_t resume = 0;
    if (ParseSequence(src_, length_, afterBar, seq) && Apply(seq, resume)) return resume;
    // Not translated: ESC | goes out as it is and the rest of the sequence
    // is read again as text.
    out_.Append(kEsc);
    out_.Append(kBar);
    return afterBar;
  }

  bool Apply(const Sequence& seq, std::size_t& resume) {
    resume = seq.end;
    switch (seq.finalLetter) {
      case 'P': return ApplyCut(seq);
      case 'L': return ApplyLogo(seq);
      case 'F': return ApplyFeed(seq);
      case 'T': return seq.selector == 'f';
      case 'C': return ApplyCharacter(seq);
      case 'E': return ApplyEmbedded(seq, resume);
      case 'B': return ApplyStoredBitmap(seq);
      case 'A': return ApplyAlignment(seq);
      case 'N': ApplyNormal(); return true;
      case 'R': return ApplyInlineBarcode(seq, resume);
      default: return false;
    }
  }

  bool ApplyCut(const Sequence& seq) {
    if (seq.selector == 0) AppendPaperCut(out_, settings_);
    else if (seq.selector == 'f') AppendFeedAndCut(out_, settings_);
    else if (seq.selector != 's') return false;
    return true;
  }

  bool ApplyLogo(const Sequence& seq) {
    if (seq.selector == 't') out_.Append(state_.topLogo);
    else if (seq.selector == 'b') out_.Append(state_.bottomLogo);
    else if (seq.selector != 's') return false;
    return true;
  }

  bool ApplyFeed(const Sequence& seq) {
    if (seq.selector == 'l') {
      long feeds = seq.number == 0 ? 1 : seq.number;
      out_.AppendRepeated(0x0A, feeds > kMaxLineFeeds ? kMaxLineFeeds : feeds);
    } else if (seq.selector == 'u') {
      AppendUnitFeed(out_, settings_, seq.number);
    } else if (seq.selector != 'r') {
      return false;
    }
    return true;
  }

  void SendModeAndUnderline() {
    const unsigned char mode[] = {kEsc, 0x21, mode_};
    out_.Append(mode);
    if (underline_ == 1 || underline_ == 2) {
      const unsigned char ul[] = {kEsc, 0x2D, static_cast<unsigned char>(0x30 + underline_)};
      out_.Append(ul);
    }
  }

  void SendSize() {
    const unsigned char size[] = {0x1D, 0x21, size_};
    out_.Append(size);
  }

  // GS ! takes widths and heights 1..8 only: keep each half of the size
  // byte within 0..7.
  static unsigned char ClampSize(int width, int height) {
    if (width > 7) width = 7;
    if (height > 7) height = 7;
    return static_cast<unsigned char>(width << 4 | height);
  }

  // ESC ! double height or width moves into the size byte when GS ! takes
  // over. While the mode bit is set, ESC ! was the last command to set that
  // dimension, so it is 2 whatever the size byte held before.
  int FoldDoubleHeight() {
    if (!(mode_ & kModeDoubleHeight)) return size_ & 0x0F;
    mode_ &= static_cast<unsigned char>(~kModeDoubleHeight);
    return 1;
  }

  int FoldDoubleWidth() {
    if (!(mode_ & kModeDoubleWidth)) return size_ >> 4;
    mode_ &= static_cast<unsigned char>(~kModeDoubleWidth);
    return 1;
  }

  bool ApplyCharacter(const Sequence& seq) {
    const long n = seq.number;
    switch (seq.selector) {
      case 0:
        if (n < 1 || n > 4) return false;
        mode_ &= static_cast<unsigned char>(~(kModeDoubleHeight | kModeDoubleWidth));
        if (n == 2 || n == 4) mode_ |= kModeDoubleWidth;
        if (n == 3 || n == 4) mode_ |= kModeDoubleHeight;
        columnWidth_ = (n == 2 || n == 4) ? 1 : 0;
        SendModeAndUnderline();
        return true;
      case 'b': {
        const unsigned char cmd[] = {kEsc, 0x45, static_cast<unsigned char>(seq.off ? 0x30 : 0x31)};
        out_.Append(cmd);
        if (seq.off) mode_ &= static_cast<unsigned char>(~kModeEmphasis);
        else mode_ |= kModeEmphasis;
        return true;
      }
      case 'u':
        underline_ = seq.off ? 0 : (n == 2 ? 2 : 1);
        {
          const unsigned char cmd[] = {kEsc, 0x2D, static_cast<unsigned char>(0x30 + underline_)};
          out_.Append(cmd);
        }
        return true;
      case 'r':
        if (seq.reverseVideo) {
          if (settings_.thermal) {
            const unsigned char cmd[] = {0x1D, 0x42,
                                         static_cast<unsigned char>(seq.off ? 0x30 : 0x01)};
            out_.Append(cmd);
          }
        } else if (!settings_.thermal) {
          const unsigned char cmd[] = {kEsc, 0x72,
                                       static_cast<unsigned char>(seq.off ? 0x30 : 0x01)};
          out_.Append(cmd);
        }
        return true;
      case 'h': ApplyWidth(n); return true;
      case 'v': ApplyHeight(n); return true;
      case 'i':
      case 's': return true;
      default: return false;
    }
  }

  void ApplyWidth(long n) {
    if (n == 1) {
      mode_ &= static_cast<unsigned char>(~kModeDoubleWidth);
      columnWidth_ = 0;
      SendModeAndUnderline();
    } else if (n == 2) {
      mode_ |= kModeDoubleWidth;
      columnWidth_ = 1;
      if (size_ != 0) {
        // GS ! is in force: width 2 is the width half set to 1.
        size_ = ClampSize(1, FoldDoubleHeight());
        SendSize();
      } else {
        SendModeAndUnderline();
      }
    } else if (n >= 3 && n <= 8) {
      columnWidth_ = n - 1;
      if (!settings_.thermal) return;
      mode_ &= static_cast<unsigned char>(~kModeDoubleWidth);
      size_ = ClampSize(static_cast<int>(n - 1), FoldDoubleHeight());
      SendSize();
    }
  }

  void ApplyHeight(long n) {
    if (n == 1 || n == 2) {
      if (n == 2) mode_ |= kModeDoubleHeight;
      else mode_ &= static_cast<unsigned char>(~kModeDoubleHeight);
      columnWidth_ = 0;
      SendModeAndUnderline();
    } else if (n >= 3 && n <= 8) {
      columnWidth_ = 0;
      if (!settings_.thermal) return;
      mode_ &= static_cast<unsigned char>(~kModeDoubleHeight);
      size_ = ClampSize(FoldDoubleWidth(), static_cast<int>(n - 1));
      SendSize();
    }
  }

  bool ApplyEmbedded(const Sequence& seq, std::size_t& resume) {
    const std::size_t count = static_cast<std::size_t>(seq.number);
    if (count > length_ - seq.end) return false;  // the count runs past the data: leave it as text
    out_.Append(src_ + seq.end, count);
    resume = seq.end + count;
    return true;
  }

  bool ApplyStoredBitmap(const Sequence& seq) {
    // A stored bitmap replaces the escape itself when the output is sent.
    if (settings_.bitmapStored) return false;
    const unsigned char image =
        seq.number >= 2 && seq.number <= 9 ? static_cast<unsigned char>(seq.number) : 0x01;
    const unsigned char cmd[] = {0x1C, 0x70, image, 0x30};
    out_.Append(cmd);
    return true;
  }

  bool ApplyAlignment(const Sequence& seq) {
    unsigned char justify;
    switch (seq.selector) {
      case 'c': justify = 0x31; break;
      case 'l': justify = 0x30; break;
      case 'r': justify = 0x32; break;
      default: return false;
    }
    if (lineStart_) {
      const unsigned char cmd[] = {kEsc, 0x61, justify};
      out_.Append(cmd);
      lineStart_ = false;
    }
    return true;
  }

  void ApplyNormal() {
    if (lineStart_) {
      const unsigned char left[] = {kEsc, 0x61, 0x30};
      out_.Append(left);
    }
    // Normal at every line width: no emphasis, underline, double or scaled size. ESC ! ends
    // a GS ! size on the printer, so the bytes need no GS ! of their own; the size kept here
    // goes too, or a later width or height would build on it.
    mode_ = StartModeByte(settings_.fontType, settings_.recLineChars);
    underline_ = 0;
    size_ = 0;
    columnWidth_ = 0;
    const unsigned char normal[] = {kEsc, 0x45, 0x30, kEsc, 0x2D, 0x30, kEsc, 0x21, mode_};
    out_.Append(normal);
    if (!settings_.thermal) {
      const unsigned char colour[] = {kEsc, 0x72, 0x30};
      out_.Append(colour);
    }
  }

  bool ApplyInlineBarcode(const Sequence& seq, std::size_t& resume) {
    const std::size_t count = static_cast<std::size_t>(seq.number);
    if (count > length_ - seq.end) return false;  // the block runs past the data: leave it as text
    for (const InlineBarcodeRequest& request : ParseInlineBarcodeBlock(src_ + seq.end, count)) {
      std::string code;
      if (makePrintBarCode_ && request.data.size() <= kMaxInlineBarcodeData)
        code = makePrintBarCode_(request);
      if (code.empty()) barcodeRejected_ = true;  // the rest of the data is still translated
      else out_.Append(code);
    }
    resume = seq.end + count;
    return true;
  }

  const unsigned char* src_;
  std::size_t length_;
  const TranslationSettings& settings_;
  TranslatorState state_;
  const InlineBarcodeBuilder& makePrintBarCode_;
  TranslationBuffer out_;
  unsigned char mode_;
  const std::string& reset_;
  int underline_ = 0;
  unsigned char size_ = 0;
  bool lineStart_ = true;
  long column_ = 0;
  long columnWidth_ = 0;
  bool barcodeRejected_ = false;
};

}  // namespace

TranslationResult TranslateEscapeSequences(const unsigned char* source, std::size_t length,
                                           const TranslationSettings& settings,
                                           TranslatorState& state,
                                           const InlineBarcodeBuilder& makePrintBarCode,
                                           std::size_t cap) {
  if (source == nullptr) length = 0;
  Translation translation(source, length, settings, state, makePrintBarCode, cap);
  TranslationResult result = translation.Run();
  if (!result.overflowed) state = translation.state();
  return result;
}

}  // namespace escpos
