#pragma once
// The program's command line: interactive use, an automation start, or the unattended import
// `Migrano.exe "-Y" "name.ini"` / `"-N"`. A pure function of the text the program was given
// after its own name.
#include <string>
#include <string_view>

namespace tool {

enum class LaunchMode {
  Interactive,     // 9 characters or fewer
  Automation,      // started by COM ("-Embedding") or with the Automation switch
  Import,          // exactly two quoted tokens: a switch and an index-file name
  InvalidCommand,  // a switch other than -Y or -N
  Usage,           // anything else: the usage text
};

struct CommandLineRequest {
  LaunchMode mode = LaunchMode::Interactive;
  bool showSuccess = true;  // "-Y" (or no switch at all); "-N" shows failures only
  std::string iniName;      // empty when two switches were given
};

// Limits of the command line, one token and the index-file name, in characters. Longer input is
// a command-line error: a name is never truncated, since a shorter one could pick another file.
constexpr size_t kMaxCommandLine = 255;
constexpr size_t kMaxToken = 63;
constexpr size_t kMaxIniName = 259;

CommandLineRequest ParseCommandLine(std::string_view commandLine);

// True when one of the blank-separated words is -Embedding, /Embedding, -Automation or
// /Automation (any case, quotes ignored), as COM and automation clients start a server.
bool IsAutomationStart(std::string_view commandLine);

// The seven lines shown for a command line that is not understood (trailing blanks kept).
extern const char kUsageText[];
extern const char kInvalidCommandText[];

}  // namespace tool
