#pragma once
// A registry key held in memory for the settings readers' native tests. It records every read,
// so a test sees the order of reading and where it stopped.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "runtime/settings_rules.h"

namespace testing_support {

class MemorySettingsSource : public opos_runtime::SettingsSource {
 public:
  std::map<std::string, std::string> texts;
  std::map<std::string, uint32_t> numbers;
  std::vector<std::string> reads;
  std::map<std::string, int> failingReads;  // reads of a present value that still fail
  // Numbers stored other than as a four-byte REG_DWORD: what an exact read finds instead.
  std::map<std::string, opos_runtime::DwordRead> shapes;

  bool ReadString(const char* name, std::string* out) override {
    reads.push_back(name);
    auto it = texts.find(name);
    if (it == texts.end()) return false;
    if (failingReads[name] > 0) {
      --failingReads[name];
      return false;
    }
    *out = it->second;
    return true;
  }
  bool ReadDword(const char* name, uint32_t* out) override {
    reads.push_back(name);
    auto it = numbers.find(name);
    if (it == numbers.end()) return false;
    *out = it->second;
    return true;
  }
  opos_runtime::DwordRead ReadDwordExact(const char* name, uint32_t* out) override {
    auto shape = shapes.find(name);
    if (shape == shapes.end())
      return ReadDword(name, out) ? opos_runtime::DwordRead::Found
                                  : opos_runtime::DwordRead::Missing;
    reads.push_back(name);
    return shape->second;
  }
};

}  // namespace testing_support
