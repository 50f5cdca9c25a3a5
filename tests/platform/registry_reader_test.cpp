// Settings values: only the right types count, strings are always terminated and bounded,
// whatever is stored.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "platform/registry_reader.h"

namespace {

// Each test writes its values under a fresh key in HKEY_CURRENT_USER and deletes that key
// afterwards.
class RegistryReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the key name keeps runs in different processes from sharing one key.
    path_ = "Software\\PlatformRegistryReaderTest-" + std::to_string(GetCurrentProcessId());
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key_, nullptr),
              ERROR_SUCCESS);
  }
  void TearDown() override {
    RegCloseKey(key_);
    RegDeleteKeyA(HKEY_CURRENT_USER, path_.c_str());
  }
  // `size` is the byte count handed to the registry, so a string can be stored with or without its
  // terminating NUL.
  void Put(const char* name, DWORD type, const void* data, DWORD size) {
    ASSERT_EQ(RegSetValueExA(key_, name, 0, type, static_cast<const BYTE*>(data), size),
              ERROR_SUCCESS);
  }
  std::string path_;
  HKEY key_ = nullptr;
};

TEST_F(RegistryReaderTest, StringValues) {
  Put("Port", REG_SZ, "COM1", 5);
  // Only 4 bytes are stored, so the value holds "COM7" with no terminator.
  Put("Unterminated", REG_SZ, "COM7xyz", 4);  // stored without its NUL
  Put("Expand", REG_EXPAND_SZ, "%TEMP%", 7);
  Put("Empty", REG_SZ, "", 1);
  const DWORD number = 9100;
  Put("Number", REG_DWORD, &number, 4);
  Put("Binary", REG_BINARY, "COM2", 4);
  Put("Long", REG_SZ, "0123456789", 11);

  struct Case {
    const char* value;
    size_t size;
    bool found;
    const char* expected;
  } cases[] = {
      {"Port", 256, true, "COM1"},      {"Unterminated", 256, true, "COM7"},
      {"Expand", 256, true, "%TEMP%"},  // read as stored, not expanded
      {"Empty", 256, true, ""},         {"Number", 256, false, "dflt"},
      {"Binary", 256, false, "dflt"},   {"Absent", 256, false, "dflt"},
      {"Long", 11, true, "0123456789"},  // exactly fits with its terminator
      {"Long", 10, false, "dflt"},       // does not fit: missing, not cut
      {"Long", 3, false, "df"},          // the fallback is cut to the buffer
      {"Port", 1, false, ""},
  };
  // Every case reads into a fresh buffer, so one case's output cannot make the next one pass.
  for (const Case& c : cases) {
    char buffer[300];
    // Filling with 'x' makes any byte written at buffer[c.size] visible; the buffer is 300 bytes,
    // so index 256 still lies inside it.
    memset(buffer, 'x', sizeof(buffer));
    const bool found = platform::ReadRegistryString(HKEY_CURRENT_USER, path_.c_str(), c.value,
                                                    "dflt", buffer, c.size);
    EXPECT_EQ(found, c.found) << c.value << " in " << c.size;
    EXPECT_STREQ(buffer, c.expected) << c.value << " in " << c.size;
    EXPECT_EQ(buffer[c.size], 'x') << "wrote past the buffer: " << c.value;
  }

  // Reading from a key that does not exist with a null fallback must still leave a terminated,
  // empty string.
  char buffer[16];
  EXPECT_FALSE(platform::ReadRegistryString(HKEY_CURRENT_USER, (path_ + "\\Missing").c_str(),
                                            "Port", nullptr, buffer, sizeof(buffer)));
  EXPECT_STREQ(buffer, "");
  // Opening the key afterwards shows whether the failed read created it.
  HKEY probe = nullptr;
  EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, (path_ + "\\Missing").c_str(), 0, KEY_READ, &probe),
            ERROR_SUCCESS)
      << "reading must not create the key";
}

TEST_F(RegistryReaderTest, DwordValues) {
  // 0xFFFFFFFF, read back as a long, is -1.
  const DWORD number = 9100, negative = 0xFFFFFFFFu;
  const unsigned long long wide = 5;
  const WORD narrow = 7;
  Put("Port", REG_DWORD, &number, 4);
  Put("Minus", REG_DWORD, &negative, 4);
  Put("Wide", REG_QWORD, &wide, 8);
  // A REG_DWORD holding only 2 bytes has the wrong size, so the read falls back to 24 just as it
  // does for the wrong types.
  Put("Narrow", REG_DWORD, &narrow, 2);
  Put("Binary", REG_BINARY, &number, 4);
  Put("Text", REG_SZ, "12", 3);

  struct Case {
    const char* value;
    long expected;
  } cases[] = {
      {"Port", 9100}, {"Minus", -1}, {"Wide", 24},   {"Narrow", 24},
      {"Binary", 24}, {"Text", 24},  {"Absent", 24},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::ReadRegistryDword(HKEY_CURRENT_USER, path_.c_str(), c.value, 24),
              c.expected)
        << c.value;
  EXPECT_EQ(
      platform::ReadRegistryDword(HKEY_CURRENT_USER, (path_ + "\\Missing").c_str(), "Port", -1),
      -1);
}

}  // namespace
