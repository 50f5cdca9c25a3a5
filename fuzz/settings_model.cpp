/*
 * Builds, for each transport kind, an ordered table of rows saying how one registry value is read,
 * what a missing or bad value becomes, and which CommInfo field receives it. Compare replays the
 * reader's raw answers against that table in order, building the expected record, result code and
 * failing value name. The first row that cannot be satisfied stops the walk with result 104.
 * Afterwards it checks that the reader asked for exactly as many values, then compares every field
 * the table names.
 */
#include "fuzz/settings_model.h"

#include <climits>
#include <cstring>

namespace settings_model {
namespace {

using opos_runtime::TransportKind;
using printer_core::CommInfo;

// Exact: a number whose wrong value would reach another device (the TCP port).
enum class Type { Number, Text, Exact };

// One row of a deliverable's table: a required value has no default; `low`..`high` is the
// accepted range, anything else (also a missing value) becomes `otherwise`.
struct Row {
  const char* name;
  Type type;
  bool required;
  // For optional numbers, `missing` replaces an absent or malformed value and `otherwise` replaces
  // one outside `low`..`high`.
  long missing;
  long low, high, otherwise;
  // Only one of `number` and `text` is set, chosen by `type`; Compare's last loop skips the null
  // one.
  long CommInfo::*number;
  std::string CommInfo::*text;
  // How many times in a row the reader asks for this name before the row counts as not found; only
  // the USB DeviceName row uses 2.
  int reads = 1;
};

// With these bounds any 32-bit value passes, since long holds at least that range.
constexpr long kMin = LONG_MIN, kMax = LONG_MAX;

// Compare also treats a stored -1 as absent for these rows, so -1 fails the read with 104.
Row Required(const char* name, long CommInfo::*f) {
  return {name, Type::Number, true, 0, kMin, kMax, 0, f, nullptr};
}
Row Str(const char* name, std::string CommInfo::*f, int reads = 1) {
  return {name, Type::Text, true, 0, 0, 0, 0, nullptr, f, reads};
}
Row Any(const char* name, long missing, long CommInfo::*f) {
  return {name, Type::Number, false, missing, kMin, kMax, 0, f, nullptr};
}
// `otherwise` equals `missing`, so out-of-range and absent read alike: TopLogoAlign stored as 5
// reads as 1.
Row Range(const char* name, long missing, long low, long high, long CommInfo::*f) {
  return {name, Type::Number, false, missing, low, high, missing, f, nullptr};
}
// Missing or longer than four bytes: `missing`; another type or a value outside the range: 104.
Row Exact(const char* name, long missing, long low, long high, long CommInfo::*f) {
  return {name, Type::Exact, false, missing, low, high, 0, f, nullptr};
}

const Row kFontType = Range("FontType", 0, 0, 2, &CommInfo::FontType);
const Row kLogo = Range("Logo", 0, 0, 1, &CommInfo::Logo);
// Any value other than 204, or none at all, becomes 204, so a reached QRCode is always 204.
const Row kQRCode = Range("QRCode", 204, 204, 204, &CommInfo::QRCode);
const Row kTopLogo = Range("TopLogo", 0, 0, 6, &CommInfo::TopLogo);
const Row kTopLogoAlign = Range("TopLogoAlign", 1, 0, 2, &CommInfo::TopLogoAlign);
const Row k2D = Range("2DBarCellSize", 4, 0, 10, &CommInfo::TwoDBarCellSize);
const Row kCutMethod = Range("CutMethod", 0, 0, 2, &CommInfo::CutMethod);
const Row kLineFeed = Range("LineFeed", 5, 0, 9, &CommInfo::LineFeed);
const Row kResolution = Range("Resolution", 0, 0, 2, &CommInfo::Resolution);
// Zero or a negative width becomes 512.
const Row kCustomWidth = Range("CustomWidth", 512, 1, kMax, &CommInfo::CustomWidth);
const Row k1D = Range("1DBarCellSize", 2, 0, 6, &CommInfo::OneDBarCellSize);
const Row kOutputBuf = Any("OutputBuf", 1024, &CommInfo::OutputBuf);
const Row kInputSleep = Any("InputSleep", 24, &CommInfo::InputSleep);
const Row kDrawerOpen = Any("DrawerOpen", 1024, &CommInfo::DrawerOpen);

// Compare consumes the reads in this order, so a row out of place shows up as a wrong value asked
// for.
std::vector<Row> Table(TransportKind kind) {
  switch (kind) {
    case TransportKind::Serial:
      return {Required("Baudrate", &CommInfo::Baudrate),
              Required("BitLength", &CommInfo::BitLength),
              Required("HandShake", &CommInfo::HandShake),
              Required("Parity", &CommInfo::Parity),
              Required("Stop", &CommInfo::Stop),
              Required("XonXoff", &CommInfo::XonXoff),
              Str("Port", &CommInfo::Port),
              Any("InputBuf", 1024, &CommInfo::InputBuf),
              kOutputBuf,
              kInputSleep,
              kDrawerOpen,
              kFontType,
              kLogo,
              kQRCode,
              kTopLogo,
              kTopLogoAlign,
              k2D,
              kCutMethod,
              kLineFeed,
              kResolution,
              kCustomWidth,
              k1D,
              Str("DeviceName", &CommInfo::DeviceName)};
    case TransportKind::Usb:
      return {Str("Port", &CommInfo::Port),
              kOutputBuf,
              kInputSleep,
              kDrawerOpen,
              Any("USBSerialNumber", 1024, &CommInfo::USBSerialNumber),
              kFontType,
              kLogo,
              kTopLogo,
              kTopLogoAlign,
              k2D,
              kCutMethod,
              kLineFeed,
              kResolution,
              kCustomWidth,
              k1D,
              kQRCode,
              Str("DeviceName", &CommInfo::DeviceName, 2)};
    case TransportKind::Network:
      // A missing Port or one over four bytes gives 9100, while 70000 or a REG_SZ answer fails
      // with 104.
      return {Str("IP", &CommInfo::IP),
              Exact("Port", 9100, 1, 65535, &CommInfo::TcpPort),
              kOutputBuf,
              kInputSleep,
              kDrawerOpen,
              kFontType,
              kLogo,
              kTopLogo,
              kTopLogoAlign,
              k2D,
              kCutMethod,
              kLineFeed,
              kResolution,
              kCustomWidth,
              k1D,
              kQRCode,
              Str("DeviceName", &CommInfo::DeviceName)};
    case TransportKind::Parallel:
      return {Str("Port", &CommInfo::Port),
              kOutputBuf,
              kInputSleep,
              kDrawerOpen,
              kFontType,
              kLogo,
              kTopLogo,
              kTopLogoAlign,
              k2D,
              kCutMethod,
              kLineFeed,
              kResolution,
              kCustomWidth,
              k1D,
              kQRCode,
              Str("DeviceName", &CommInfo::DeviceName)};
  }
  // With an empty table, Compare expects no reads and result 0.
  return {};
}

// REG_SZ or REG_EXPAND_SZ that fits the reader's 256-byte buffer, ending at its first NUL, at
// most 255 characters.
bool TextOf(const RawRead& r, std::string* out) {
  // Types 1 and 2 are REG_SZ and REG_EXPAND_SZ. Text of 256 bytes without a NUL yields 256
  // characters and is rejected; with a final NUL it yields 255 and is accepted.
  if (!r.present || (r.type != 1 && r.type != 2) || r.data.size() > 256) return false;
  std::string text;
  for (uint8_t b : r.data) {
    if (b == 0) break;
    text += static_cast<char>(b);
  }
  if (text.size() > 255) return false;
  *out = text;
  return true;
}

// REG_DWORD of exactly four bytes, little-endian, signed.
bool NumberOf(const RawRead& r, long* out) {
  if (!r.present || r.type != 4 || r.data.size() != 4) return false;
  int32_t v;
  // Built from bytes so the host's byte order does not matter; the copy reinterprets as signed, so
  // FF FF FF FF reads as -1.
  const uint32_t u = r.data[0] | r.data[1] << 8 | r.data[2] << 16 | uint32_t(r.data[3]) << 24;
  std::memcpy(&v, &u, 4);
  *out = v;
  return true;
}

std::string Differs(const char* what, const std::string& got, const std::string& want) {
  return std::string(what) + ": reader " + got + ", model " + want;
}

}  // namespace

std::string Compare(TransportKind kind, const std::vector<RawRead>& reads, long result,
                    const std::string& failed, const CommInfo& info) {
  // Value-initialised, so fields of rows never reached compare against CommInfo()'s defaults.
  CommInfo want = CommInfo();
  long wantResult = 0;
  std::string wantFailed;
  size_t next = 0;
  for (const Row& row : Table(kind)) {
    bool found = false;
    // A successful read ends the loop early, so a second ask happens only after a failed first
    // one.
    for (int i = 0; i < row.reads && !found; ++i) {
      if (next >= reads.size()) return std::string("the reader did not ask for ") + row.name;
      const RawRead& r = reads[next++];
      // A different name, or a number asked for as text, means the reader's order departs from the
      // table.
      if (r.name != row.name || r.dword != (row.type != Type::Text))
        return Differs("value asked for", r.name, row.name);
      if (row.type == Type::Text) {
        std::string text;
        if ((found = TextOf(r, &text))) want.*row.text = text;
      } else if (row.type == Type::Exact) {
        long v = row.missing;
        // Only a present value of at most four bytes with the wrong type or size fails here;
        // absence keeps `missing`.
        found = !r.present || r.data.size() > 4 || NumberOf(r, &v);
        if (found && (v < row.low || v > row.high)) found = false;
        if (found) want.*row.number = v;
      } else {
        long v = 0;
        // A required row fails on a malformed value or -1; an optional one falls back to `missing`
        // below.
        found = NumberOf(r, &v) && !(row.required && v == -1);
        if (!found && !row.required) {
          v = row.missing;
          found = true;
        } else if (found && (v < row.low || v > row.high)) {
          v = row.otherwise;
        }
        if (found) want.*row.number = v;
      }
    }
    // The reader must stop asking at the first failing row, so any later read is reported after
    // the loop.
    if (!found) {
      wantResult = 104;
      wantFailed = row.name;
      break;
    }
  }
  if (next != reads.size())
    return "the reader asked for " + reads[next].name + " after the model ended";
  if (result != wantResult)
    return Differs("result", std::to_string(result), std::to_string(wantResult));
  if (wantResult != 0 && failed != wantFailed) return Differs("missing value", failed, wantFailed);
  // Every field, also those of values never reached (they keep what the record held).
  for (const Row& row : Table(kind)) {
    // Each row checks only its own kind of field.
    if (row.text && info.*row.text != want.*row.text)
      return Differs(row.name, info.*row.text, want.*row.text);
    if (row.number && info.*row.number != want.*row.number)
      return Differs(row.name, std::to_string(info.*row.number), std::to_string(want.*row.number));
  }
  // Empty means the reader and the model agree.
  return std::string();
}

}  // namespace settings_model
