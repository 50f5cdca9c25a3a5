// Fuzz target over the registry settings: every value the reader asks for comes back as
// arbitrary registry data (type, length, bytes) through the checks the Windows side applies,
// then the whole settings record is read for each deliverable, compared field by field with a
// model of the documented value tables, and the receipt setup derived.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/settings_model.h"
#include "service/printer_settings.h"
#include "runtime/settings_decode.h"
#include "transport/protocol/device_model.h"

using namespace printer_core;

namespace {

void Require(bool ok) {
  if (!ok) std::abort();
}

// A registry key whose every value is what the fuzzer says it is.
class FuzzedKey : public opos_runtime::SettingsSource {
 public:
  explicit FuzzedKey(FuzzedDataProvider& in) : in_(in) {}

  bool ReadString(const char* name, std::string* out) override {
    uint32_t type = 0;
    std::vector<uint8_t> data;
    if (!Next(name, false, type, data)) return false;
    // What does not fit the reader's buffer is not read at all.
    if (data.size() > opos_runtime::kMaxSettingText + 1) return false;
    std::string text;
    if (!opos_runtime::DecodeSettingText(type, data.empty() ? nullptr : data.data(), data.size(),
                                         &text))
      return false;
    Require(text.size() <= opos_runtime::kMaxSettingText && text.find('\0') == std::string::npos);
    Require(type == opos_runtime::kRegSz || type == opos_runtime::kRegExpandSz);
    *out = text;
    return true;
  }

  bool ReadDword(const char* name, uint32_t* out) override {
    uint32_t type = 0;
    std::vector<uint8_t> data;
    if (!Next(name, true, type, data)) return false;
    uint32_t value = 0;
    if (!opos_runtime::DecodeSettingDword(type, data.empty() ? nullptr : data.data(), data.size(),
                                          &value))
      return false;
    Require(type == opos_runtime::kRegDword && data.size() == 4);
    uint32_t expected;
    std::memcpy(&expected, data.data(), 4);  // the test machine is little-endian, as Windows is
    Require(value == expected);
    *out = value;
    return true;
  }

  opos_runtime::DwordRead ReadDwordExact(const char* name, uint32_t* out) override {
    uint32_t type = 0;
    std::vector<uint8_t> data;
    if (!Next(name, true, type, data)) return opos_runtime::DwordRead::Missing;
    if (data.size() > 4) return opos_runtime::DwordRead::TooLong;  // what does not fit four bytes
    uint32_t value = 0;
    if (!opos_runtime::DecodeSettingDword(type, data.empty() ? nullptr : data.data(), data.size(),
                                          &value))
      return opos_runtime::DwordRead::WrongType;
    *out = value;
    return opos_runtime::DwordRead::Found;
  }

  // Every answer given, in order.
  const std::vector<settings_model::RawRead>& reads() const { return reads_; }

 private:
  bool Next(const char* name, bool dword, uint32_t& type, std::vector<uint8_t>& data) {
    settings_model::RawRead read;
    read.name = name;
    read.dword = dword;
    read.present = Answer(dword, type, data);
    read.type = type;
    read.data = data;
    reads_.push_back(read);
    return read.present;
  }

  bool Answer(bool dword, uint32_t& type, std::vector<uint8_t>& data) {
    if (in_.remaining_bytes() == 0 || in_.ConsumeIntegralInRange(0, 15) == 0) return false;
    if (dword && in_.ConsumeBool()) {
      // A well-formed number, mostly a small one: the ranges that matter lie there.
      type = opos_runtime::kRegDword;
      const int32_t n = in_.ConsumeBool() ? in_.ConsumeIntegralInRange<int32_t>(-2, 15)
                                          : in_.ConsumeIntegral<int32_t>();
      const uint32_t u = static_cast<uint32_t>(n);
      data = {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
      return true;
    }
    type = in_.ConsumeIntegralInRange<uint32_t>(0, 5);
    // Mostly the sizes the types suggest, sometimes any size.
    const size_t length =
        in_.ConsumeBool()
            ? (type == opos_runtime::kRegDword ? 4 : in_.ConsumeIntegralInRange<size_t>(0, 24))
            : in_.ConsumeIntegralInRange<size_t>(0, 300);
    data = in_.ConsumeBytes<uint8_t>(length);
    return true;
  }

  FuzzedDataProvider& in_;
  std::vector<settings_model::RawRead> reads_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  FuzzedDataProvider in(bytes, size);
  const opos_runtime::TransportKind kind = in.PickValueInArray(
      {opos_runtime::TransportKind::Serial, opos_runtime::TransportKind::Usb,
       opos_runtime::TransportKind::Network, opos_runtime::TransportKind::Parallel});
  FuzzedKey classKey(in);
  const std::string deviceName = in.ConsumeRandomLengthString(64);
  const std::string keyName = DeviceKeyName(classKey, deviceName);
  Require(!DeviceKeyPath(keyName).empty());

  FuzzedKey deviceKey(in);
  CommInfo info;
  std::string failed;
  const long result = ReadSettings(deviceKey, kind, &info, &failed);
  Require(result == 0 || result == 104);
  if (result == 104) Require(!failed.empty());
  Require(info.Port.size() <= opos_runtime::kMaxSettingText &&
          info.IP.size() <= opos_runtime::kMaxSettingText &&
          info.DeviceName.size() <= opos_runtime::kMaxSettingText);
  const std::string differs =
      settings_model::Compare(kind, deviceKey.reads(), result, failed, info);
  if (!differs.empty()) {
    std::fprintf(stderr, "settings: %s\n", differs.c_str());
    std::abort();
  }

  const ReceiptSetup setup = DeriveReceiptSetup(info);
  Require(setup.RecLineChars >= 0 && setup.RecLineWidth >= 0);
  Require(setup.thermal == escpos::IsThermal(info.DeviceName));
  return 0;
}
