// Names of export folders, the index values that select a class, path bounds and the gradient.
#include <gtest/gtest.h>

#include "tool/gradient.h"
#include "tool/settings_layout.h"

namespace {

TEST(SettingsLayoutTest, StampAndNumberedFolders) {
  EXPECT_EQ(tool::FormatStamp({2025, 3, 4, 17, 5, 9}), "2025-03-04-17-05-09");
  EXPECT_EQ(tool::FormatStamp({1999, 12, 31, 0, 0, 0}), "1999-12-31-00-00-00");
  EXPECT_EQ(tool::NumberedFolder("C:\\t\\2025-03-04-17-05-09", 0), "C:\\t\\2025-03-04-17-05-09");
  EXPECT_EQ(tool::NumberedFolder("C:\\t\\2025-03-04-17-05-09", 99), "C:\\t\\2025-03-04-17-05-09(99)");
}

TEST(SettingsLayoutTest, OnlyTheNumberOneSelectsAClass) {
  const struct {
    const char* value;
    bool selects;
  } cases[] = {{"1", true}, {"0", false}, {"2", false}, {"abc", false}, {"", false}, {" 1", true}, {"-1", false},
               {"01", true}};
  for (const auto& c : cases) EXPECT_EQ(tool::IndexValueSelects(c.value), c.selects) << '"' << c.value << '"';
}

TEST(SettingsLayoutTest, JoinedPathsStayWithinAPathBuffer) {
  std::string out = "unchanged";
  EXPECT_TRUE(tool::JoinPath("C:\\tool\\", "a.ini", &out));
  EXPECT_EQ(out, "C:\\tool\\a.ini");
  EXPECT_TRUE(tool::JoinPath("C:\\tool", "a.ini", &out));
  EXPECT_EQ(out, "C:\\tool\\a.ini");
  const std::string folder = "C:\\" + std::string(250, 'f') + "\\";  // 254 characters
  EXPECT_TRUE(tool::JoinPath(folder, "abcde", &out));                 // 259
  out = "unchanged";
  EXPECT_FALSE(tool::JoinPath(folder, "abcdef", &out));  // 260: no room for the terminator
  EXPECT_EQ(out, "unchanged");
}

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
