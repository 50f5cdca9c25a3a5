// Fuzz target over what Migrano reads from outside before it touches the registry: the command
// line of an unattended import, the index file's values (the class flags and the digest
// records), and a settings file judged by its form. The first byte chooses which.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tool/command_line.h"
#include "tool/settings_file_form.h"
#include "tool/settings_layout.h"
#include "tool/sha256.h"

namespace {

void Require(bool ok) {
  if (!ok) std::abort();
}

void CheckCommandLine(std::string_view line) {
  const tool::CommandLineRequest request = tool::ParseCommandLine(line);
  if (request.mode == tool::LaunchMode::Automation) return;
  // Nothing short is ever an import; nothing long is ever read.
  if (line.size() <= 9) Require(request.mode == tool::LaunchMode::Interactive);
  if (line.size() > tool::kMaxCommandLine) Require(request.mode == tool::LaunchMode::Usage);
  if (request.mode != tool::LaunchMode::Import) {
    Require(request.iniName.empty());
    return;
  }
  // An import names one plain file of the program's folder, found whole between two quotes.
  Require(request.iniName.size() <= tool::kMaxIniName);
  Require(request.iniName.find_first_of("\"\\/:") == std::string::npos);
  if (!request.iniName.empty())
    Require(line.find("\"" + request.iniName + "\"") != std::string_view::npos);
  Require(line.find('"') != std::string_view::npos);
}

void CheckIndexValue(const std::string& value) {
  std::string digest = "unchanged";
  // A record that is not there is absent whatever the value read; one that is there never is.
  Require(tool::ParseDigestRecord(false, value, &digest) == tool::DigestRecord::Absent &&
          digest == "unchanged");
  switch (tool::ParseDigestRecord(true, value, &digest)) {
    case tool::DigestRecord::Absent: Require(false); break;
    case tool::DigestRecord::Valid:
      Require(value.size() == tool::kDigestChars && digest.size() == tool::kDigestChars);
      for (size_t i = 0; i < digest.size(); ++i) {
        const char c = digest[i];
        Require((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
        Require(c == value[i] || c == value[i] - 'A' + 'a');
      }
      break;
    case tool::DigestRecord::Malformed: Require(digest == "unchanged"); break;
  }
  // A flag is read only as the export writes it, 0 or 1; anything else is damage.
  bool selected = false;
  if (tool::ParseIndexFlag(true, value, &selected)) Require(value == (selected ? "1" : "0"));
  Require(!tool::ParseIndexFlag(false, value, &selected));
  // The digest the import compares is always 64 lower-case hex digits.
  tool::Sha256 hash;
  hash.Add(value.data(), value.size());
  std::string computed = hash.HexDigest();
  Require(tool::ParseDigestRecord(true, computed, &digest) == tool::DigestRecord::Valid &&
          digest == computed);
}

uint32_t LittleEndian32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

void CheckSettingsFile(const std::string& bytes) {
  if (tool::WineTextWhole(bytes)) {
    // Whole text ends its last line; without that line end it is whole only when the line was
    // an empty one.
    Require(bytes.back() == '\n');
    const std::string cut = bytes.substr(0, bytes.size() - 1);
    if (tool::WineTextWhole(cut)) Require(cut.back() == '\n');
  }
  if (tool::RegistryHiveWhole(bytes))
    Require(bytes.size() >= 4096 && 4096 + uint64_t{LittleEndian32(bytes, 40)} <= bytes.size());
  Require(tool::SettingsFileWhole(bytes) ==
          (tool::WineTextWhole(bytes) || tool::RegistryHiveWhole(bytes)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1) {
    CheckCommandLine(rest);
  } else if (data[0] & 2) {
    CheckSettingsFile(rest);
  } else {
    CheckIndexValue(rest);
  }
  return 0;
}
