// The real registry reader under random registry data: each round writes every printer value
// (or leaves it out) with a random type, length and content into a device key of the test
// prefix, reads the key through RegistrySettingsSource and ReadSettings for every deliverable,
// and compares the record with the model of the documented value tables that the settings fuzz
// target uses. The rounds come from fixed seeds, so a failure repeats.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "fuzz/settings_model.h"
#include "runtime/registry_settings_source.h"
#include "service/printer_settings.h"

namespace printer_core {
namespace {

const char* const kValueNames[] = {
    "Baudrate",     "BitLength",     "HandShake", "Parity",          "Stop",
    "XonXoff",      "Port",          "InputBuf",  "OutputBuf",       "InputSleep",
    "DrawerOpen",   "FontType",      "Logo",      "QRCode",          "TopLogo",
    "TopLogoAlign", "2DBarCellSize", "CutMethod", "LineFeed",        "Resolution",
    "CustomWidth",  "1DBarCellSize", "IP",        "USBSerialNumber", "DeviceName"};

struct Stored {
  bool present = false;
  DWORD type = REG_NONE;
  std::vector<uint8_t> data;
};

// Random registry data: mostly what a value of either kind looks like, small numbers, texts of
// printable characters (which the registry's ANSI and UTF-16 forms keep alike) around the
// 255-character limit, and now and then another type or size.
Stored RandomValue(std::mt19937& rng) {
  auto below = [&rng](unsigned n) { return static_cast<unsigned>(rng() % n); };
  Stored v;
  if (below(8) == 0) return v;
  v.present = true;
  switch (below(6)) {
    case 0:
    case 1: {
      v.type = REG_DWORD;
      const uint32_t n = below(2) ? static_cast<uint32_t>(static_cast<int32_t>(below(18)) - 2)
                                  : static_cast<uint32_t>(rng());
      v.data = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
      return v;
    }
    case 2:
    case 3: {
      v.type = below(4) == 0 ? REG_EXPAND_SZ : REG_SZ;
      static const unsigned kLengths[] = {0, 1, 4, 12, 254, 255, 256, 257, 300};
      const unsigned length = below(2) ? below(16) : kLengths[below(9)];
      for (unsigned i = 0; i < length; ++i)
        v.data.push_back(static_cast<uint8_t>(0x20 + below(95)));
      if (below(3) && !v.data.empty()) v.data[below(static_cast<unsigned>(v.data.size()))] = 0;
      if (below(2)) v.data.push_back(0);
      return v;
    }
    default: {
      static const DWORD kTypes[] = {REG_NONE,  REG_BINARY,   REG_DWORD,
                                     REG_QWORD, REG_MULTI_SZ, REG_DWORD_BIG_ENDIAN};
      v.type = kTypes[below(6)];
      const unsigned length = below(10);
      for (unsigned i = 0; i < length; ++i)
        v.data.push_back(static_cast<uint8_t>(0x20 + below(95)));
      return v;
    }
  }
}

// Passes every read on to the real reader and notes which value was asked for, and how.
class NotingSource : public opos_runtime::SettingsSource {
 public:
  NotingSource(opos_runtime::SettingsSource& inner, const std::map<std::string, Stored>& stored)
      : inner_(inner), stored_(stored) {}
  bool ReadString(const char* name, std::string* out) override {
    Note(name, false);
    return inner_.ReadString(name, out);
  }
  bool ReadDword(const char* name, uint32_t* out) override {
    Note(name, true);
    return inner_.ReadDword(name, out);
  }
  opos_runtime::DwordRead ReadDwordExact(const char* name, uint32_t* out) override {
    Note(name, true);
    return inner_.ReadDwordExact(name, out);
  }
  const std::vector<settings_model::RawRead>& reads() const { return reads_; }

 private:
  void Note(const char* name, bool dword) {
    settings_model::RawRead r;
    r.name = name;
    r.dword = dword;
    const auto it = stored_.find(name);
    if (it != stored_.end() && it->second.present) {
      r.present = true;
      r.type = it->second.type;
      r.data = it->second.data;
    }
    reads_.push_back(r);
  }
  opos_runtime::SettingsSource& inner_;
  const std::map<std::string, Stored>& stored_;
  std::vector<settings_model::RawRead> reads_;
};

class RegistrySettingsFuzz : public ::testing::Test {
 protected:
  void SetUp() override {
    rootPath_ = "Software\\PrinterSettingsFuzz" + std::to_string(GetCurrentProcessId());
    devicePath_ = rootPath_ + "\\Device";
  }
  void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, rootPath_.c_str()); }

  // A fresh device key holding `stored`.
  void Write(const std::map<std::string, Stored>& stored) {
    RegDeleteTreeA(HKEY_CURRENT_USER, rootPath_.c_str());
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, devicePath_.c_str(), 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &key, nullptr));
    for (const auto& [name, v] : stored) {
      if (!v.present) continue;
      const LONG rc =
          RegSetValueExA(key, name.c_str(), 0, v.type, v.data.empty() ? nullptr : v.data.data(),
                         static_cast<DWORD>(v.data.size()));
      EXPECT_EQ(ERROR_SUCCESS, rc) << name;
    }
    RegCloseKey(key);
  }

  std::string rootPath_;
  std::string devicePath_;
};

TEST_F(RegistrySettingsFuzz, RandomKeysReadAsTheModelSays) {
  const opos_runtime::TransportKind kinds[] = {
      opos_runtime::TransportKind::Serial, opos_runtime::TransportKind::Usb,
      opos_runtime::TransportKind::Network, opos_runtime::TransportKind::Parallel};
  const char* const kindNames[] = {"serial", "USB", "network", "parallel"};
  for (uint32_t seed = 1; seed <= 150; ++seed) {
    std::mt19937 rng(seed);
    std::map<std::string, Stored> stored;
    // Mostly every value there, so that reads get past the required ones.
    const bool sparse = rng() % 4 == 0;
    for (const char* name : kValueNames) {
      Stored v = RandomValue(rng);
      if (!sparse && !v.present) v = RandomValue(rng);
      stored[name] = v;
    }
    ASSERT_NO_FATAL_FAILURE(Write(stored));
    for (int k = 0; k < 4; ++k) {
      opos_runtime::RegistrySettingsSource registry(HKEY_CURRENT_USER, devicePath_);
      NotingSource noting(registry, stored);
      CommInfo info;
      std::string failed;
      const long result = ReadSettings(noting, kinds[k], &info, &failed);
      const std::string differs =
          settings_model::Compare(kinds[k], noting.reads(), result, failed, info);
      EXPECT_EQ("", differs) << "seed " << seed << ", " << kindNames[k];
    }
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace printer_core
