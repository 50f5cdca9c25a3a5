// Whether a settings file is whole by its own form: the hive file's header, Wine's registry text.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tool/settings_file_form.h"

namespace {

// A class key as Wine's registry save writes it: values of every form it uses, a binary value
// continued over two lines, nested keys, escapes in names and strings.
const std::string kWineText =
    "WINE REGISTRY Version 2\n"
    ";; All keys relative to \\\\Registry\\\\Machine\\\\Software\\\\OLEforRetail\\\\ServiceOPOS"
    "\\\\POSPrinter\n"
    "\n"
    "#arch=win64\n"
    "\n"
    "[] 1765890000\n"
    "#time=1dc6e8f1a2b3c4d\n"
    "\"Front\"=\"Device1\"\n"
    "\n"
    "[Device1] 1765890000\n"
    "#time=1dc6e8f1a2b3c4d\n"
    "@=\"RecPrinter.POSPrinter.SO\"\n"
    "\"BaudRate\"=dword:00004b00\n"
    "\"Empty\"=hex:\n"
    "\"Logo\"=hex:1b,40,00,31\n"
    "\"Multi\"=str(7):\"a\\0b\\0\"\n"
    "\"Path\"=str(2):\"%SystemRoot%\\\\x\"\n"
    "\"Port\"=\"COM1\"\n"
    "\"Quoted \\\"name\\\"\"=\"\\x00e9t\\x00e9\"\n"
    "\"Raster\"=hex(3):00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,17,\\\n"
    "  18,19,1a,1b\n"
    "\n"
    "[Device1\\\\Options\\\\Deeper] 1765890000\n"
    "#time=1dc6e8f1a2b3c4d\n"
    "#class=\"kind\"\n"
    "\"Level\"=\"nested\"\n";

// Cuts the text at every length from 0 up to one short of its end. A cut that stops mid-line,
// including the empty cut at length 0, must be refused. Cuts that end in a newline are left to the
// table of the next test.
TEST(SettingsFileFormTest, AWholeWineTextIsWholeAndEveryCutInsideALineIsNot) {
  ASSERT_EQ(tool::FormOf(kWineText), tool::SettingsFileForm::WineText);
  EXPECT_TRUE(tool::SettingsFileWhole(kWineText));
  std::string crlf;
  // Rewrites each \n as \r\n, so the same text with Windows line ends must also count as whole.
  for (char c : kWineText) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_TRUE(tool::SettingsFileWhole(crlf));
  for (size_t length = 0; length < kWineText.size(); ++length) {
    const std::string cut = kWineText.substr(0, length);
    // The length > 0 guard keeps back() off the empty string at length 0, which then falls through
    // to the refusal check.
    if (length > 0 && cut.back() == '\n') continue;  // a cut at a line end: the table below
    EXPECT_FALSE(tool::SettingsFileWhole(cut)) << "cut to " << length;
  }
}

// Keeps the text from its start through the end of the first occurrence of `line`; each use below
// names a line that does occur in its text.
std::string CutAfter(const std::string& text, const std::string& line) {
  return text.substr(0, text.find(line) + line.size());
}

// Worked case: the header line is 24 bytes, so a cut to 26 keeps it plus the two semicolons that
// open the comment line, leaving a line unfinished. The 256- and 255-character key names mark the
// limit on one key name: 255 passes and one more fails.
TEST(SettingsFileFormTest, WineTextIsRefusedUnlessItEndsWithACompleteEntryAndParsesWhole) {
  const std::string header = "WINE REGISTRY Version 2\n";
  const std::string device = "[Device1] 1\n";
  const struct {
    const char* name;
    std::string text;
    bool whole;
  } cases[] = {
      {"the header alone", header, false},
      {"cut to 26 bytes", kWineText.substr(0, 26), false},
      {"the header and options, no key", CutAfter(kWineText, "#arch=win64\n"), false},
      {"cut inside a continued value", CutAfter(kWineText, "16,17,\\\n"), false},
      {"cut after a whole entry", CutAfter(kWineText, "\"Port\"=\"COM1\"\n"), true},
      {"one key without values", header + device, true},
      {"a value before any key", header + "\"Port\"=\"COM1\"\n" + device, false},
      {"an unrecognised line", kWineText + "garbage\n", false},
      {"the header twice", kWineText + header, false},
      {"an unclosed key", header + "[Device1 1\n", false},
      {"a key name over 255 characters", header + "[" + std::string(256, 'k') + "] 1\n", false},
      {"a key name of 255 characters", header + "[" + std::string(255, 'k') + "] 1\n", true},
      {"an empty name inside a path", header + "[a\\\\\\\\b] 1\n", false},
      {"an unclosed string", header + device + "\"Port\"=\"COM1\n", false},
      {"text after a string", header + device + "\"Port\"=\"COM1\" x\n", false},
      {"a bad type", header + device + "\"Port\"=str(4):\"x\"\n", false},
      {"a dword of nine digits", header + device + "\"B\"=dword:000004b00\n", false},
      {"a dword without digits", header + device + "\"B\"=dword:\n", false},
      {"a byte of three digits", header + device + "\"L\"=hex:1b,400\n", false},
      {"bytes without commas", header + device + "\"L\"=hex:1b 40\n", false},
      {"a list ending in a comma", header + device + "\"L\"=hex:1b,\n", false},
      {"hex(n) without its colon", header + device + "\"L\"=hex(3)1b\n", false},
      {"a value without '='", header + device + "\"Port\" \"COM1\"\n", false},
      {"an unknown architecture", header + "#arch=win16\n" + device, false},
      {"an unclosed class", header + device + "#class=\"kind\n", false},
      {"a control character", header + device + "\"Port\"=\"CO\x01M\"\n", false},
      {"a zero byte", header + device + std::string("\"Port\"=\"CO\0M\"\n", 14), false},
      {"a carriage return inside a line", header + device + "\"Port\"=\r\"COM1\"\n", false},
      {"not the header", "WINE REGISTRY Version 3\n" + device, false},
  };
  // Each case is checked on its own and names itself in the failure message.
  for (const auto& c : cases) EXPECT_EQ(tool::SettingsFileWhole(c.text), c.whole) << c.name;
}

// Writes `value` as four little-endian bytes starting at offset `at`; the string must already be
// long enough.
void Put32(std::string* bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) (*bytes)[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The header's checksum: the first 127 double words XORed.
void Checksum(std::string* hive) {
  // XOR of the 127 little-endian double words in bytes 0 to 507, stored at offset 508.
  uint32_t sum = 0;
  for (size_t at = 0; at < 508; at += 4) {
    uint32_t word = 0;
    // Reads the bytes from the highest down, so the first byte ends up lowest, the same
    // little-endian order Put32 writes.
    for (int i = 3; i >= 0; --i) word = (word << 8) | static_cast<unsigned char>((*hive)[at + i]);
    sum ^= word;
  }
  // A sum of 0 is stored as 1 and a sum of 0xFFFFFFFF as 0xFFFFFFFE; any other sum is stored as it
  // is.
  Put32(hive, 508, sum == 0 ? 1 : sum == 0xFFFFFFFFu ? 0xFFFFFFFEu : sum);
}

// A base block that announces `bins` bytes of hive bins, followed by them.
std::string Hive(uint32_t bins) {
  // A 4096-byte base block followed by `bins` bytes, all zero except the fields written below;
  // Hive(8192) is 12288 bytes long.
  std::string hive(4096 + bins, '\0');
  hive.replace(0, 4, "regf");
  Put32(&hive, 4, 7);
  Put32(&hive, 8, 7);
  Put32(&hive, 20, 1);
  Put32(&hive, 24, 5);
  Put32(&hive, 36, 0x20);
  // Offset 40 holds the announced length of the bins. The cases below accept a file of at least
  // 4096 plus this many bytes and refuse a shorter one.
  Put32(&hive, 40, bins);
  Put32(&hive, 44, 1);
  // The first bin begins with its own signature. With no bins nothing follows the base block, and
  // that form is refused.
  if (bins) hive.replace(4096, 4, "hbin");
  // Runs last so the checksum covers every field written above.
  Checksum(&hive);
  return hive;
}

TEST(SettingsFileFormTest, AHiveFileIsRefusedWhenShorterThanItsHeaderSaysOrItsHeaderFails) {
  const std::string whole = Hive(8192);
  std::string announcesMore = whole;
  // Claims 12288 bytes of bins where only 8192 follow, and leaves the stored checksum stale.
  Put32(&announcesMore, 40, 12288);
  std::string announcesMoreRechecked = announcesMore;
  // Recomputing the checksum leaves the length as the only fault. Its refusal shows the length is
  // checked against the file size, and not only through the checksum.
  Checksum(&announcesMoreRechecked);
  std::string checksumFlipped = whole;
  // Flips the lowest bit of the stored checksum while every field stays as it was.
  checksumFlipped[508] = static_cast<char>(checksumFlipped[508] ^ 1);
  std::string nameChanged = whole;
  // Alters a byte inside the checksummed range without recomputing the checksum.
  nameChanged[48] = 'x';
  const struct {
    const char* name;
    std::string bytes;
    bool whole;
  } cases[] = {
      {"whole", whole, true},
      {"with bytes after its bins", whole + std::string(100, '\0'), true},
      {"cut by one byte", whole.substr(0, whole.size() - 1), false},
      {"cut to its base block", whole.substr(0, 4096), false},
      {"cut inside its base block", whole.substr(0, 600), false},
      {"the signature alone", "regf", false},
      {"its checksum altered", checksumFlipped, false},
      {"a header field altered", nameChanged, false},
      {"a length beyond the file, unchecked", announcesMore, false},
      {"a length beyond the file, checked", announcesMoreRechecked, false},
      {"no hive bins", Hive(0), false},
  };
  for (const auto& c : cases) EXPECT_EQ(tool::SettingsFileWhole(c.bytes), c.whole) << c.name;
}

TEST(SettingsFileFormTest, AFileOfNoKnownFormIsNotWhole) {
  // Empty input, arbitrary bytes, a text form other than Wine's, and Wine's header without its
  // newline are all refused.
  for (const std::string& bytes : {std::string(), std::string("garbage\r\n\x01\x02"),
                                   std::string("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\x]\n"),
                                   std::string("WINE REGISTRY Version 2")})
    EXPECT_FALSE(tool::SettingsFileWhole(bytes)) << bytes;
}

}  // namespace
