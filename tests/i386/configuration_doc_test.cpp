// docs/configuration.md tells integrators every registry value each build reads. These tests
// hold its tables against the readers: the printer's settings reader (run through a registry
// stand-in that records and answers each read) and the drawer's reader, asked the same way. A
// value the code reads that the document lacks, or a default, range or order that differs,
// fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "drawer/drawer_settings.h"
#include "service/printer_settings.h"

namespace {

using opos_runtime::TransportKind;
using printer_core::CommInfo;

// Reads the whole file in binary mode. A path that cannot be opened gives an empty string, so
// DocTables then finds no table and each lookup below fails its ASSERT.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// One row of a registry table: | `Name` | DWORD or string | missing | range | effect |
struct DocRow {
  // Cells as written in the document, with the backticks stripped from the name. type is "DWORD"
  // or "string", missing is a number or "required", and range is the text ParseRange reads. The
  // effect column is dropped.
  std::string name, type, missing, range;
};

// The end position also skips a trailing '\r', so a document with CRLF line ends parses like one
// with LF. A line of only blanks gives "".
std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t\r");
  return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

// The tables of the document by their heading ("POSPrinter, Serivo (serial)" ...).
std::map<std::string, std::vector<DocRow>> DocTables() {
  // A "### " line names the section for every row after it, until the next heading. A heading
  // repeated later appends to the same vector.
  std::map<std::string, std::vector<DocRow>> out;
  std::istringstream in(ReadFile(PROJECT_ROOT "/docs/configuration.md"));
  std::string line, heading;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.compare(0, 4, "### ") == 0) {
      heading = line.substr(4);
      continue;
    }
    // Rows before the first heading, and lines that are not table rows, are skipped.
    if (heading.empty() || line.size() < 2 || line[0] != '|') continue;
    std::vector<std::string> cells;
    // Splitting what follows the first '|' gives the cells in order. For example, "| `Stop` |
    // DWORD | 1 | any | x |" gives `Stop`, DWORD, 1, any, x.
    std::stringstream cs(line.substr(1));
    std::string cell;
    while (std::getline(cs, cell, '|')) cells.push_back(Trim(cell));
    // The header row and the |---| separator row are dropped here because their first cell does
    // not start with a backtick.
    if (cells.size() < 5 || cells[0].size() < 3 || cells[0][0] != '`') continue;
    // substr(1, size - 2) drops the opening and closing backtick, so `Stop` becomes Stop.
    out[heading].push_back({cells[0].substr(1, cells[0].size() - 2), cells[1], cells[2], cells[3]});
  }
  return out;
}

// The ranges the document may state.
struct Range {
  // Refused: a stored value outside low..high makes OpenService answer `fallback` (104).
  enum Kind { Any, Between, AtLeast, Always, Refused } kind = Any;
  // low and high bound Between and Refused; AtLeast uses low only. fallback is the value the field
  // takes for Between, AtLeast and Always, but the result ReadSettings returns for Refused.
  long low = 0, high = 0, fallback = 0;
};

// The %c tail has to be ')' directly after the last number, so any text between the number and the
// parenthesis rejects the pattern. For example, "1 to 8 (else 3)" gives Between 1..8, fallback 3.
// For "always %ld", sscanf returns 1 only when nothing follows the number, so "always 0" parses
// and "always 0 ms" does not.
bool ParseRange(const std::string& text, Range* r) {
  long a = 0, b = 0, c = 0;
  char tail = 0;
  if (text == "any") {
    r->kind = Range::Any;
  } else if (std::sscanf(text.c_str(), "%ld to %ld (else OpenService %ld%c", &a, &b, &c, &tail) ==
                 4 &&
             tail == ')') {
    *r = {Range::Refused, a, b, c};
  } else if (std::sscanf(text.c_str(), "%ld to %ld (else %ld%c", &a, &b, &c, &tail) == 4 &&
             tail == ')') {
    *r = {Range::Between, a, b, c};
  } else if (std::sscanf(text.c_str(), "%ld and up (else %ld%c", &a, &c, &tail) == 3 &&
             tail == ')') {
    *r = {Range::AtLeast, a, LONG_MAX, c};
  } else if (std::sscanf(text.c_str(), "always %ld%c", &c, &tail) == 1) {
    *r = {Range::Always, 0, 0, c};
  } else {
    // A range in none of these forms makes the caller's ASSERT_TRUE fail and print the text.
    return false;
  }
  return true;
}

// ---- The printer: its reader, asked -------------------------------------------------------------

struct Read {
  // The value name as passed to the reader.
  std::string name;
  // true for ReadString, false for ReadDword.
  bool text;
};

// A device key holding every value (numbers `number`, texts "x") except `missing`; the one
// named `stored` holds `storedValue`. Records what was read, in order.
class RecordingKey : public opos_runtime::SettingsSource {
 public:
  // missing names the one value whose reads fail. stored names the one DWORD answered with
  // storedValue. Every other DWORD read answers number (3).
  std::string missing, stored;
  uint32_t storedValue = 0, number = 3;
  // Filled in call order, failed reads included, so the tests can compare it with the document's
  // row order.
  std::vector<Read> reads;

  // The read is recorded before the missing check, so a failed read still shows in reads. Each
  // string that exists reads as "x".
  bool ReadString(const char* name, std::string* out) override {
    reads.push_back({name, true});
    if (missing == name) return false;
    *out = "x";
    return true;
  }
  // stored is checked first, so it overrides number for that one name.
  bool ReadDword(const char* name, uint32_t* out) override {
    reads.push_back({name, false});
    if (missing == name) return false;
    *out = stored == name ? storedValue : number;
    return true;
  }
};

// Where each number lands in the settings record.
long* NumberField(CommInfo& c, const std::string& name) {
  // Maps a document value name to its CommInfo member through a pointer-to-member. Some names
  // differ from their member, for example "Port" lands in TcpPort and "2DBarCellSize" in
  // TwoDBarCellSize.
  static const std::map<std::string, long CommInfo::*> fields = {
      {"Baudrate", &CommInfo::Baudrate},
      {"BitLength", &CommInfo::BitLength},
      {"Parity", &CommInfo::Parity},
      {"Stop", &CommInfo::Stop},
      {"XonXoff", &CommInfo::XonXoff},
      {"HandShake", &CommInfo::HandShake},
      {"InputBuf", &CommInfo::InputBuf},
      {"OutputBuf", &CommInfo::OutputBuf},
      {"InputSleep", &CommInfo::InputSleep},
      {"DrawerOpen", &CommInfo::DrawerOpen},
      {"FontType", &CommInfo::FontType},
      {"Logo", &CommInfo::Logo},
      {"QRCode", &CommInfo::QRCode},
      {"TopLogo", &CommInfo::TopLogo},
      {"TopLogoAlign", &CommInfo::TopLogoAlign},
      {"2DBarCellSize", &CommInfo::TwoDBarCellSize},
      {"CutMethod", &CommInfo::CutMethod},
      {"LineFeed", &CommInfo::LineFeed},
      {"Resolution", &CommInfo::Resolution},
      {"CustomWidth", &CommInfo::CustomWidth},
      {"1DBarCellSize", &CommInfo::OneDBarCellSize},
      {"Port", &CommInfo::TcpPort},
      {"USBSerialNumber", &CommInfo::USBSerialNumber},
  };
  const auto it = fields.find(name);
  // nullptr for a name with no number field, such as a string value.
  return it == fields.end() ? nullptr : &(c.*(it->second));
}

// Ties a document heading to the transport kind the reader is asked with.
struct Build {
  const char* heading;
  TransportKind kind;
};
const Build kPrinterBuilds[] = {
    {"POSPrinter, Serivo (serial)", TransportKind::Serial},
    {"POSPrinter, Usbivo (USB)", TransportKind::Usb},
    {"POSPrinter, Netivo (Ethernet)", TransportKind::Network},
    {"POSPrinter, Parivo (parallel)", TransportKind::Parallel},
};

// The value `name` ends as when stored as `raw`, or when missing (`present` false).
long NumberAfterOpen(TransportKind kind, const std::string& name, bool present, uint32_t raw,
                     long* result) {
  // Every value except name reads as 3 or "x", so only name varies between calls.
  RecordingKey key;
  if (present) {
    key.stored = name;
    key.storedValue = raw;
  } else {
    key.missing = name;
  }
  CommInfo info;
  *result = printer_core::ReadSettings(key, kind, &info);
  long* field = NumberField(info, name);
  // LONG_MIN when name has no field, so the caller's comparison fails instead of dereferencing
  // null.
  return field ? *field : LONG_MIN;
}

// Joins name and type into one string per read ("Stop DWORD") on both sides and compares whole
// vectors. An extra, missing, reordered or retyped value each fails the EXPECT_EQ.
TEST(ConfigurationDocument, PrinterTablesListWhatEachBuildReadsInItsOrder) {
  const auto tables = DocTables();
  for (const Build& b : kPrinterBuilds) {
    SCOPED_TRACE(b.heading);
    const auto it = tables.find(b.heading);
    ASSERT_NE(tables.end(), it) << "no table under \"### " << b.heading << "\"";
    RecordingKey key;
    CommInfo info;
    // With every value present, the read has to succeed, or the recorded reads may stop early.
    ASSERT_EQ(0, printer_core::ReadSettings(key, b.kind, &info));
    std::vector<std::string> code, doc;
    for (const Read& r : key.reads) code.push_back(r.name + (r.text ? " string" : " DWORD"));
    for (const DocRow& r : it->second) doc.push_back(r.name + " " + r.type);
    EXPECT_EQ(code, doc);
  }
}

TEST(ConfigurationDocument, PrinterTablesTellWhatAMissingOrOutOfRangeValueBecomes) {
  const auto tables = DocTables();
  for (const Build& b : kPrinterBuilds) {
    const auto it = tables.find(b.heading);
    ASSERT_NE(tables.end(), it) << b.heading;
    for (const DocRow& row : it->second) {
      SCOPED_TRACE(std::string(b.heading) + ": " + row.name);
      long result = 0;
      // "required" means the reader refuses with 104 when that value is absent. The field is not
      // checked then.
      if (row.missing == "required") {
        RecordingKey key;
        key.missing = row.name;
        CommInfo info;
        EXPECT_EQ(104, printer_core::ReadSettings(key, b.kind, &info)) << "missing: required";
      } else {
        // Only a number row may name a default, since NumberAfterOpen reads the value back through
        // NumberField.
        ASSERT_EQ("DWORD", row.type) << "only numbers may be optional";
        const long value = NumberAfterOpen(b.kind, row.name, false, 0, &result);
        EXPECT_EQ(0, result);
        // The missing column is compared as decimal text, so "0" matches but "0 ms" does not.
        EXPECT_EQ(row.missing, std::to_string(value)) << "missing";
      }
      // Strings have no probes; their range column has to say "any".
      if (row.type != "DWORD") {
        EXPECT_EQ("any", row.range);
        continue;
      }
      Range range;
      ASSERT_TRUE(ParseRange(row.range, &range)) << "unreadable range \"" << row.range << "\"";
      struct Probe {
        long stored, expected;
      };
      // In range, the stored bound comes back unchanged with result 0. One step outside either
      // bound, the call must return the documented fallback, and the field is not checked.
      if (range.kind == Range::Refused) {
        for (long stored : {range.low, range.high}) {
          EXPECT_EQ(stored,
                    NumberAfterOpen(b.kind, row.name, true, static_cast<uint32_t>(stored), &result))
              << "stored " << stored;
          EXPECT_EQ(0, result);
        }
        // The cast wraps negatives: with low 0, low - 1 is stored as 4294967295.
        for (long stored : {range.low - 1, range.high + 1}) {
          NumberAfterOpen(b.kind, row.name, true, static_cast<uint32_t>(stored), &result);
          EXPECT_EQ(range.fallback, result) << "stored " << stored;
        }
        continue;
      }
      std::vector<Probe> probes;
      switch (range.kind) {
        // Any value comes back as stored, including 70000, which needs more than 16 bits.
        case Range::Any: probes = {{0, 0}, {7, 7}, {70000, 70000}}; break;
        // For example, "1 to 8 (else 3)" probes 1→1, 8→8, 9→3 and 0→3.
        case Range::Between:
          probes = {{range.low, range.low},
                    {range.high, range.high},
                    {range.high + 1, range.fallback},
                    {range.low - 1, range.fallback}};
          break;
        // high is LONG_MAX here, so high + 1 would overflow; 70000 probes a large value instead.
        case Range::AtLeast:
          probes = {{range.low, range.low}, {range.low - 1, range.fallback}, {70000, 70000}};
          break;
        // Whatever is stored, the field ends as the documented value.
        case Range::Always: probes = {{0, range.fallback}, {7, range.fallback}}; break;
        // Handled above with its own probes.
        case Range::Refused: break;
      }
      for (const Probe& p : probes) {
        EXPECT_EQ(p.expected,
                  NumberAfterOpen(b.kind, row.name, true, static_cast<uint32_t>(p.stored), &result))
            << "stored " << p.stored;
        EXPECT_EQ(0, result);
      }
    }
  }
}

// ---- The drawer: its reader, asked ------------------------------------------------------------

long* DrawerNumberField(drawer::DrawerSettings& d, const std::string& name) {
  using D = drawer::DrawerSettings;
  // The drawer's counterpart of NumberField. Names absent here, such as strings, give nullptr, and
  // the missing-value check below then fails for any optional row that lacks a field.
  static const std::map<std::string, long D::*> fields = {
      {"Baudrate", &D::Baudrate},
      {"BitLength", &D::BitLength},
      {"Parity", &D::Parity},
      {"Stop", &D::Stop},
      {"XonXoff", &D::XonXoff},
      {"HandShake", &D::HandShake},
      {"InputBuf", &D::InputBuf},
      {"OutputBuf", &D::OutputBuf},
      {"InputSleep", &D::InputSleep},
      {"ConnectorPinNo", &D::ConnectorPinNo},
      {"OpenLevel", &D::OpenLevel},
      {"PulseOnTime", &D::PulseOnTime},
      {"PulseOffTime", &D::PulseOffTime},
      {"DrawerClose", &D::DrawerClose},
      {"Port", &D::TcpPort},
      {"USBSerialNumber", &D::USBSerialNumber},
  };
  const auto it = fields.find(name);
  return it == fields.end() ? nullptr : &(d.*(it->second));
}

// Headings of the drawer sections, one per transport kind.
const Build kDrawerBuilds[] = {
    {"CashDrawer, Serivo (serial)", TransportKind::Serial},
    {"CashDrawer, Usbivo (USB)", TransportKind::Usb},
    {"CashDrawer, Netivo (Ethernet)", TransportKind::Network},
    {"CashDrawer, Parivo (parallel)", TransportKind::Parallel},
};

// One test per build: order and types as in the printer test, then range probes, then the absent
// value, row by row.
TEST(ConfigurationDocument, DrawerTablesListWhatEachBuildReadsAndWhatAMissingValueBecomes) {
  const auto tables = DocTables();
  for (const Build& b : kDrawerBuilds) {
    SCOPED_TRACE(b.heading);
    const auto it = tables.find(b.heading);
    ASSERT_NE(tables.end(), it) << "no table under \"### " << b.heading << "\"";
    RecordingKey all;
    drawer::DrawerSettings settings;
    // With every value present, the drawer reader must succeed so that the reads list is complete.
    ASSERT_EQ(0, drawer::ReadDrawerSettings(all, b.kind, &settings));
    std::vector<std::string> code, doc;
    for (const Read& r : all.reads) code.push_back(r.name + (r.text ? " string" : " DWORD"));
    for (const DocRow& r : it->second) doc.push_back(r.name + " " + r.type);
    EXPECT_EQ(code, doc);
    for (const DocRow& row : it->second) {
      SCOPED_TRACE(row.name);
      Range range;
      ASSERT_TRUE(ParseRange(row.range, &range)) << "unreadable range \"" << row.range << "\"";
      if (range.kind == Range::Refused) {
        // Both bounds and one step past each, in one loop. inside picks which result is expected,
        // e.g. for 1..8 stored 0 and 9 expect the fallback.
        for (long stored : {range.low, range.high, range.low - 1, range.high + 1}) {
          RecordingKey key;
          key.stored = row.name;
          key.storedValue = static_cast<uint32_t>(stored);
          drawer::DrawerSettings d;
          const long result = drawer::ReadDrawerSettings(key, b.kind, &d);
          const bool inside = stored >= range.low && stored <= range.high;
          EXPECT_EQ(inside ? 0 : range.fallback, result) << "stored " << stored;
          const long* field = DrawerNumberField(d, row.name);
          // The field is compared only for stored values inside the range, and only for names
          // DrawerNumberField knows.
          if (inside && field) {
            EXPECT_EQ(stored, *field) << "stored " << stored;
          }
        }
      } else {
        // For the drawer, only a refusing range or "any" is accepted; Between, AtLeast and Always
        // rows fail here.
        EXPECT_EQ("any", row.range);
      }
      // The absent-value probe runs for every row, strings included.
      RecordingKey key;
      key.missing = row.name;
      drawer::DrawerSettings d;
      const long result = drawer::ReadDrawerSettings(key, b.kind, &d);
      if (row.missing == "required") {
        EXPECT_EQ(104, result);
        continue;
      }
      // An optional row has to succeed, map to a number field, and end as the documented decimal
      // text.
      ASSERT_EQ(0, result);
      const long* field = DrawerNumberField(d, row.name);
      ASSERT_NE(nullptr, field);
      EXPECT_EQ(row.missing, std::to_string(*field));
    }
  }
}

}  // namespace
