// The command-line rules of the unattended import, one row per case.
#include <gtest/gtest.h>

#include <string>

#include "tool/command_line.h"

namespace {

using tool::LaunchMode;

struct Case {
  std::string line;
  LaunchMode mode;
  bool showSuccess;
  std::string name;
};

const char* ModeName(LaunchMode mode) {
  switch (mode) {
    case LaunchMode::Interactive: return "Interactive";
    case LaunchMode::Automation: return "Automation";
    case LaunchMode::Import: return "Import";
    case LaunchMode::InvalidCommand: return "InvalidCommand";
    case LaunchMode::Usage: return "Usage";
  }
  return "?";
}

TEST(CommandLineTest, Table) {
  const std::string longName(300, 'a');
  const Case cases[] = {
      {"", LaunchMode::Interactive, true, ""},
      // 9 characters or fewer: interactive, even with a quoted switch and a one-letter name.
      {"\"-Y\" \"a\"", LaunchMode::Interactive, true, ""},
      {"\"-Y\" \"ab\"", LaunchMode::Interactive, true, ""},
      {"\"-Y\" \"abc\"", LaunchMode::Import, true, "abc"},
      {"\"-y\" \"ExportInfo.ini\"", LaunchMode::Import, true, "ExportInfo.ini"},
      {"\"-N\" \"ExportInfo.ini\"", LaunchMode::Import, false, "ExportInfo.ini"},
      {"\"ExportInfo.ini\" \"-n\"", LaunchMode::Import, false, "ExportInfo.ini"},
      {"\"ExportInfo.ini\" \"-Y\"", LaunchMode::Import, true, "ExportInfo.ini"},
      {"\"-Q\" \"ExportInfo.ini\"", LaunchMode::InvalidCommand, true, ""},
      {"\"-YY\" \"ExportInfo.ini\"", LaunchMode::InvalidCommand, true, ""},
      {"\"-\" \"ExportInfo.ini\"", LaunchMode::InvalidCommand, true, ""},
      {"\"ExportInfo.ini\" \"-Q\"", LaunchMode::InvalidCommand, true, ""},
      // Three tokens, or a switch without quotes (one token only): the usage text.
      {"\"-Y\" \"ExportInfo.ini\" \"more\"", LaunchMode::Usage, true, ""},
      {"-Y \"ExportInfo.ini\"", LaunchMode::Usage, true, ""},
      {"ExportInfo.ini -Y", LaunchMode::Usage, true, ""},
      // Two names: the second counts, with the -Y behaviour.
      {"\"first.ini\" \"second.ini\"", LaunchMode::Import, true, "second.ini"},
      // Two switches: the name stays empty (the import then finds no index file).
      {"\"-N\" \"-Y\" extra", LaunchMode::Import, true, ""},
      {"\"-Y\" \"-N\" extra", LaunchMode::Import, false, ""},
      // A quote that never closes, and names beyond the buffers: the usage text, never a cut name.
      {"\"-Y\" \"ExportInfo.ini", LaunchMode::Usage, true, ""},
      {"\"-Y\" \"" + longName + "\"", LaunchMode::Usage, true, ""},
      {"\"-Y\" \"" + std::string(64, 'b') + "\"", LaunchMode::Usage, true, ""},
      {"\"-Y\" \"" + std::string(63, 'b') + "\"", LaunchMode::Import, true, std::string(63, 'b')},
      {"\"-Y\" \"x.ini\"" + std::string(250, ' '), LaunchMode::Usage, true, ""},
      // The index file is a file of the program's folder, never a path elsewhere.
      {"\"-Y\" \"..\\other\\ExportInfo.ini\"", LaunchMode::Usage, true, ""},
      {"\"-Y\" \"C:ExportInfo.ini\"", LaunchMode::Usage, true, ""},
      {"\"-Y\" \"sub/ExportInfo.ini\"", LaunchMode::Usage, true, ""},
      // COM starts the server with -Embedding: no import, no usage text.
      {"-Embedding", LaunchMode::Automation, true, ""},
      {"/Automation", LaunchMode::Automation, true, ""},
      {"-embedding", LaunchMode::Automation, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line.substr(0, 80));
    const tool::CommandLineRequest request = tool::ParseCommandLine(c.line);
    EXPECT_STREQ(ModeName(request.mode), ModeName(c.mode));
    if (c.mode == LaunchMode::Import) {
      EXPECT_EQ(request.showSuccess, c.showSuccess);
      EXPECT_EQ(request.iniName, c.name);
    }
  }
}

TEST(CommandLineTest, UsageTextKeepsItsTrailingBlanksAndHasNoFinalLineFeed) {
  EXPECT_STREQ(
      tool::kUsageText,
      "- Invalid Import command\n>Migrano.exe -Y or -N ini-filename \n====================\n(ex)\n"
      ">Migrano.exe \"-Y\" \"ini-filename\" \nor\n>Migrano.exe \"-N\" \"ini-filename\" ");
}

}  // namespace
