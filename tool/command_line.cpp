/*
 * Sorts the text after the program name into a launch mode. An automation switch anywhere wins,
 * and short text means interactive use. Otherwise the text must hold exactly two double-quoted
 * tokens: a -Y or -N switch and a plain index-file name. Oversized input, whether the whole line,
 * one token or the name, becomes the usage case rather than being cut short.
 */
#include "tool/command_line.h"

#include <cctype>

namespace tool {

const char kUsageText[] =
    "- Invalid Import command\n"
    ">Migrano.exe -Y or -N ini-filename \n"
    "====================\n"
    "(ex)\n"
    ">Migrano.exe \"-Y\" \"ini-filename\" \n"
    "or\n"
    ">Migrano.exe \"-N\" \"ini-filename\" ";

const char kInvalidCommandText[] = "Invalid command";

namespace {

// Compares byte by byte through tolower; strings of different lengths fail at once.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// The index file is taken by name from the program's folder: a name that reaches into another
// folder or drive is refused like any other malformed command line.
bool IsPlainFileName(std::string_view name) {
  // Refuses both separators and the drive colon, e.g. "sub\a.ini" or "C:a.ini".
  return name.find_first_of("\\/:") == std::string_view::npos;
}

CommandLineRequest Result(LaunchMode mode) {
  CommandLineRequest request;
  request.mode = mode;
  return request;
}

}  // namespace

bool IsAutomationStart(std::string_view commandLine) {
  size_t i = 0;
  while (i < commandLine.size()) {
    while (i < commandLine.size() && std::isspace(static_cast<unsigned char>(commandLine[i]))) ++i;
    size_t end = i;
    while (end < commandLine.size() && !std::isspace(static_cast<unsigned char>(commandLine[end])))
      ++end;
    std::string word;
    for (size_t k = i; k < end; ++k)
      if (commandLine[k] != '"') word += commandLine[k];
    // A lone "-" or "/" is not a switch.
    if (word.size() > 1 && (word[0] == '-' || word[0] == '/')) {
      std::string_view flag(word.data() + 1, word.size() - 1);
      if (EqualsIgnoringCase(flag, "Embedding") || EqualsIgnoringCase(flag, "Automation"))
        return true;
    }
    i = end;
  }
  return false;
}

CommandLineRequest ParseCommandLine(std::string_view commandLine) {
  if (IsAutomationStart(commandLine)) return Result(LaunchMode::Automation);
  // E.g. "-Y" "a" with its quotes is 10 characters and is parsed; any text of 9 characters or
  // fewer opens the dialog.
  if (commandLine.size() <= 9) return Result(LaunchMode::Interactive);
  if (commandLine.size() > kMaxCommandLine) return Result(LaunchMode::Usage);

  CommandLineRequest request;
  request.mode = LaunchMode::Import;
  int tokens = 0;
  size_t i = 0;
  while (i < commandLine.size() && tokens < 3) {
    // Text outside quotes is skipped, so unquoted words never count as tokens.
    if (commandLine[i] != '"') {
      ++i;
      continue;
    }
    if (tokens == 2) {  // a third token: nothing of it is read
      tokens = 3;
      break;
    }
    const size_t close = commandLine.find('"', i + 1);
    // An opening quote without a closing one is a usage error.
    if (close == std::string_view::npos) return Result(LaunchMode::Usage);
    const std::string_view token = commandLine.substr(i + 1, close - i - 1);
    i = close + 1;
    ++tokens;
    if (token.size() > kMaxToken) return Result(LaunchMode::Usage);
    if (!token.empty() && token[0] == '-') {
      // Only a dash and one letter is a switch, so "-Yes" or "-" is an invalid command rather than
      // a usage error.
      if (token.size() != 2) return Result(LaunchMode::InvalidCommand);
      const char letter = token[1];
      if (letter == 'Y' || letter == 'y') {
        request.showSuccess = true;
      } else if (letter == 'N' || letter == 'n') {
        request.showSuccess = false;
      } else {
        return Result(LaunchMode::InvalidCommand);
      }
      continue;
    }
    if (token.size() > kMaxIniName || !IsPlainFileName(token)) return Result(LaunchMode::Usage);
    request.iniName.assign(token.data(), token.size());  // a later name replaces an earlier one
  }
  // Traced: "-N" "ExportInfo.ini" gives showSuccess false, iniName ExportInfo.ini and two tokens,
  // so the mode is Import. A single token, or the start of a third one, ends here as usage.
  if (tokens != 2) return Result(LaunchMode::Usage);
  return request;
}

}  // namespace tool
