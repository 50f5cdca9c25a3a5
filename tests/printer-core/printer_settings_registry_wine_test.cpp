// The registry-backed settings source against real registry data, including data that the
// registry does not guard against: texts without terminator, numbers of the wrong size or type.
#include "runtime/registry_settings_source.h"
#include "service/printer_settings.h"

#include <gtest/gtest.h>

#include <string>

namespace printer_core {
namespace {

// A device key of its own under HKEY_CURRENT_USER, removed again at the end.
class RegistrySettings : public ::testing::Test {
 protected:
  // The process id keeps the keys of concurrently running test processes apart; the device key
  // opened here receives every Raw and Number write.
  void SetUp() override {
    classPath_ = "Software\\PrinterCoreTest" + std::to_string(GetCurrentProcessId());
    devicePath_ = classPath_ + "\\Device";
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, devicePath_.c_str(), 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &device_, nullptr));
  }
  void TearDown() override {
    // The handle is closed before the tree is deleted; the delete also removes the alias value
    // written into the class key.
    if (device_) RegCloseKey(device_);
    RegDeleteTreeA(HKEY_CURRENT_USER, classPath_.c_str());
  }
  // Writes the bytes exactly as given, adding no terminator, so a test can store unterminated
  // texts or numbers of a wrong size.
  void Raw(const char* name, DWORD type, const std::string& bytes) {
    ASSERT_EQ(ERROR_SUCCESS,
              RegSetValueExA(device_, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                             static_cast<DWORD>(bytes.size())));
  }
  void Number(const char* name, DWORD value) {
    // The four bytes of `value` are stored in host byte order.
    Raw(name, REG_DWORD, std::string(reinterpret_cast<const char*>(&value), sizeof(value)));
  }

  std::string classPath_;
  std::string devicePath_;
  HKEY device_ = nullptr;
};

TEST_F(RegistrySettings, TextsAreCheckedByTypeAndLength) {
  struct Case {
    const char* name;
    DWORD type;
    std::string bytes;
    bool ok;
    std::string text;
  };
  // Both text types are accepted with or without a terminator up to 255 characters; 300
  // characters, binary and number types are refused.
  const Case cases[] = {
      {"Terminated", REG_SZ, std::string("COM1\0", 5), true, "COM1"},
      {"Unterminated", REG_SZ, "COM2", true, "COM2"},
      {"Expand", REG_EXPAND_SZ, std::string("COM3\0", 5), true, "COM3"},
      {"Longest", REG_SZ, std::string(255, 'x') + std::string(1, '\0'), true,
       std::string(255, 'x')},
      {"TooLong", REG_SZ, std::string(300, 'y') + std::string(1, '\0'), false, ""},
      {"Binary", REG_BINARY, "COM4", false, ""},
      {"Number", REG_DWORD, std::string("\x01\0\0\0", 4), false, ""},
  };
  for (const Case& c : cases) Raw(c.name, c.type, c.bytes);
  opos_runtime::RegistrySettingsSource source(HKEY_CURRENT_USER, devicePath_);
  for (const Case& c : cases) {
    // A refused read must leave `out` as it was, which the sentinel shows.
    std::string out = "unchanged";
    EXPECT_EQ(c.ok, source.ReadString(c.name, &out)) << c.name;
    EXPECT_EQ(c.ok ? c.text : "unchanged", out) << c.name;
  }
  std::string out;
  EXPECT_FALSE(source.ReadString("Absent", &out));
}

TEST_F(RegistrySettings, NumbersMustBeFourByteDwords) {
  struct Case {
    const char* name;
    DWORD type;
    std::string bytes;
    bool ok;
    uint32_t value;
    opos_runtime::DwordRead exact;
  };
  // `exact`: what a read that tells a wrong type from a missing value finds.
  const Case cases[] = {
      {"Dword", REG_DWORD, std::string("\x09\0\0\0", 4), true, 9, opos_runtime::DwordRead::Found},
      {"Short", REG_BINARY, std::string("\x01", 1), false, 0, opos_runtime::DwordRead::WrongType},
      {"Binary4", REG_BINARY, std::string("\x8C\x23\0\0", 4), false, 0,
       opos_runtime::DwordRead::WrongType},
      {"ShortDword", REG_DWORD, std::string("\x01\0", 2), false, 0,
       opos_runtime::DwordRead::WrongType},
      {"Qword", REG_QWORD, std::string("\x01\0\0\0\0\0\0\0", 8), false, 0,
       opos_runtime::DwordRead::TooLong},
      {"Text", REG_SZ, std::string("1\0", 2), false, 0, opos_runtime::DwordRead::WrongType},
      {"LongText", REG_SZ, std::string("9100\0", 5), false, 0, opos_runtime::DwordRead::TooLong},
  };
  for (const Case& c : cases) Raw(c.name, c.type, c.bytes);
  opos_runtime::RegistrySettingsSource source(HKEY_CURRENT_USER, devicePath_);
  for (const Case& c : cases) {
    // The sentinel shows that a refused read does not touch `out`.
    uint32_t out = 0xA5A5A5A5u;
    EXPECT_EQ(c.ok, source.ReadDword(c.name, &out)) << c.name;
    EXPECT_EQ(c.ok ? c.value : 0xA5A5A5A5u, out) << c.name;
    EXPECT_EQ(c.exact, source.ReadDwordExact(c.name, &out)) << c.name;
  }
  uint32_t absent = 0;
  EXPECT_EQ(opos_runtime::DwordRead::Missing, source.ReadDwordExact("Absent", &absent));
}

TEST_F(RegistrySettings, OpensThroughAnAliasAndFailsOnAMissingKey) {
  for (const char* name : {"Baudrate", "BitLength", "HandShake", "Parity", "Stop", "XonXoff"}) {
    Number(name, 1);
  }
  Raw("Port", REG_SZ, std::string("COM5\0", 5));
  // Six serial numbers, Port and an unterminated DeviceName make a key a serial read accepts;
  // FontType 5 is out of range.
  Raw("DeviceName", REG_SZ, "ThermalP");  // stored without terminator
  Number("FontType", 5);
  HKEY classKey = nullptr;
  ASSERT_EQ(ERROR_SUCCESS,
            RegOpenKeyExA(HKEY_CURRENT_USER, classPath_.c_str(), 0, KEY_SET_VALUE, &classKey));
  // The alias "FrontDesk" names the subkey "Device"; the length 7 includes the terminator.
  RegSetValueExA(classKey, "FrontDesk", 0, REG_SZ, reinterpret_cast<const BYTE*>("Device"), 7);
  RegCloseKey(classKey);

  opos_runtime::RegistrySettingsSource classSource(HKEY_CURRENT_USER, classPath_);
  const std::string keyName = DeviceKeyName(classSource, "FrontDesk");
  ASSERT_EQ("Device", keyName);
  opos_runtime::RegistrySettingsSource device(HKEY_CURRENT_USER, classPath_ + "\\" + keyName);
  CommInfo info;
  // FontType 5 is replaced by its fallback 0, and the missing TopLogoAlign takes its default 1.
  ASSERT_EQ(0, ReadSettings(device, opos_runtime::TransportKind::Serial, &info));
  EXPECT_EQ("COM5", info.Port);
  EXPECT_EQ("ThermalP", info.DeviceName);
  EXPECT_EQ(0, info.FontType);
  EXPECT_EQ(1, info.TopLogoAlign);

  // A key that cannot be opened reads as missing: the first required value fails.
  opos_runtime::RegistrySettingsSource gone(HKEY_CURRENT_USER, classPath_ + "\\NoSuchDevice");
  std::string failed;
  // Baudrate is the first required value in the serial order, so reading stops there with 104.
  EXPECT_EQ(104, ReadSettings(gone, opos_runtime::TransportKind::Serial, &info, &failed));
  EXPECT_EQ("Baudrate", failed);
}

}  // namespace
}  // namespace printer_core
