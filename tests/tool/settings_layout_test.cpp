// Names of export folders, the index values that select a class, path bounds and the gradient.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tool/gradient.h"
#include "tool/settings_layout.h"
#include "tool/sha256.h"

namespace {

// Each field of the stamp is zero-padded to a fixed width and joined by dashes. Number 0 leaves
// the folder name as it is; any other number is appended in parentheses.
TEST(SettingsLayoutTest, StampAndNumberedFolders) {
  EXPECT_EQ(tool::FormatStamp({2025, 3, 4, 17, 5, 9}), "2025-03-04-17-05-09");
  EXPECT_EQ(tool::FormatStamp({1999, 12, 31, 0, 0, 0}), "1999-12-31-00-00-00");
  EXPECT_EQ(tool::NumberedFolder("C:\\t\\2025-03-04-17-05-09", 0), "C:\\t\\2025-03-04-17-05-09");
  EXPECT_EQ(tool::NumberedFolder("C:\\t\\2025-03-04-17-05-09", 99),
            "C:\\t\\2025-03-04-17-05-09(99)");
}

// The profile reader has already trimmed blanks and quotes; what is left must be 0 or 1.
TEST(SettingsLayoutTest, IndexFlagsAreZeroOrOneAndAnythingElseIsDamage) {
  // Only an exact "0" or "1" parses. Leading zeros, signs, trailing characters and an empty
  // present value all count as damage, and an absent flag does not parse either.
  const struct {
    bool present;
    const char* value;
    bool parsed, selected;
  } cases[] = {{true, "1", true, true},    {true, "0", true, false},  {false, "", false, false},
               {true, "", false, false},   {true, "2", false, false}, {true, "!", false, false},
               {true, "abc", false, false}, {true, "01", false, false}, {true, "1x", false, false},
               {true, "-1", false, false}};
  for (const auto& c : cases) {
    // Starts false; every refused case expects it to still be false afterwards.
    bool selected = false;
    EXPECT_EQ(tool::ParseIndexFlag(c.present, c.value, &selected), c.parsed) << '"' << c.value << '"';
    EXPECT_EQ(selected, c.selected) << '"' << c.value << '"';
  }
}

// Upper-case digits are accepted and returned in lower case. Sixty-three or sixty-five characters,
// a non-hex digit or a trailing blank are refused.
TEST(SettingsLayoutTest, DigestRecordsAreSixtyFourHexDigitsOrRefused) {
  const std::string digest(64, 'a');
  const struct {
    bool present;
    std::string value;
    tool::DigestRecord record;
    std::string digest;
  } cases[] = {
      {false, "", tool::DigestRecord::Absent, ""},
      {true, "", tool::DigestRecord::Malformed, ""},  // present but empty (or blank: trimmed)
      {true, digest, tool::DigestRecord::Valid, digest},
      {true, std::string(64, 'F'), tool::DigestRecord::Valid, std::string(64, 'f')},
      {true, digest.substr(1), tool::DigestRecord::Malformed, ""},
      {true, digest + "0", tool::DigestRecord::Malformed, ""},  // cut to 64 it would read as valid
      {true, std::string(63, 'a') + "g", tool::DigestRecord::Malformed, ""},
      {true, std::string(63, 'a') + " ", tool::DigestRecord::Malformed, ""},
      {true, "1", tool::DigestRecord::Malformed, ""},
  };
  for (const auto& c : cases) {
    // Starts empty; each absent or refused record expects it to stay empty.
    std::string out;
    EXPECT_EQ(tool::ParseDigestRecord(c.present, c.value, &out), c.record)
        << c.present << " \"" << c.value << '"';
    EXPECT_EQ(out, c.digest) << '"' << c.value << '"';
  }
}

// The published test vectors, and input fed in pieces across the 64-byte blocks.
TEST(SettingsLayoutTest, Sha256MatchesItsPublishedVectors) {
  const struct {
    std::string input;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) {
    tool::Sha256 whole;
    whole.Add(c.input.data(), c.input.size());
    EXPECT_EQ(whole.HexDigest(), c.digest) << c.input.size();
    tool::Sha256 pieces;
    // Feeds 37-byte pieces, a size that does not divide 64, so pieces straddle block ends: the
    // second piece covers bytes 37 to 73 and crosses the first block end at 64. The million-byte
    // input goes in as 27027 full pieces and one last byte, and the empty input adds nothing.
    for (size_t at = 0; at < c.input.size(); at += 37)
      pieces.Add(c.input.data() + at, std::min<size_t>(37, c.input.size() - at));
    EXPECT_EQ(pieces.HexDigest(), c.digest) << c.input.size();
  }
}

TEST(SettingsLayoutTest, JoinedPathsStayWithinAPathBuffer) {
  std::string out = "unchanged";
  // A separator is added only when the folder lacks a trailing backslash, so both forms give the
  // same path.
  EXPECT_TRUE(tool::JoinPath("C:\\tool\\", "a.ini", &out));
  EXPECT_EQ(out, "C:\\tool\\a.ini");
  EXPECT_TRUE(tool::JoinPath("C:\\tool", "a.ini", &out));
  EXPECT_EQ(out, "C:\\tool\\a.ini");
  const std::string folder = "C:\\" + std::string(250, 'f') + "\\";  // 254 characters
  EXPECT_TRUE(tool::JoinPath(folder, "abcde", &out));                // 259
  // Reset so the next check shows that a refused join leaves the output untouched.
  out = "unchanged";
  EXPECT_FALSE(tool::JoinPath(folder, "abcdef", &out));  // 260: no room for the terminator
  EXPECT_EQ(out, "unchanged");
}

// Worked numbers with integer division: failure row 199 of 200 gives red 127 + 25472/200 = 254,
// green 5970/200 = 29, and blue 50 + 9950/200 = 99. A solid fill has full blue at any row.
TEST(SettingsLayoutTest, GradientRowsFollowTheirFormula) {
  using tool::ResultState;
  const tool::Rgb top = tool::GradientRow(ResultState::Success, 0, 200);
  EXPECT_EQ(top.red, 0);
  EXPECT_EQ(top.green, 127);
  EXPECT_EQ(top.blue, 50);
  const tool::Rgb bottom = tool::GradientRow(ResultState::Failure, 199, 200);
  EXPECT_EQ(bottom.red, 127 + 128 * 199 / 200);
  EXPECT_EQ(bottom.green, 30 * 199 / 200);
  EXPECT_EQ(bottom.blue, 50 + 50 * 199 / 200);
  const tool::Rgb solid = tool::GradientRow(ResultState::Solid, 5, 10);
  EXPECT_EQ(solid.blue, 255);
}

}  // namespace
