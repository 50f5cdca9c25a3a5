#pragma once
// A small automation object over the platform machinery: one method per parameter and result
// kind, recording what it received.
#include <string>

#include "platform/automation_object.h"

// {5B0D1E6A-3C52-4E0B-9D1A-7A4F2C9E8B10}
constexpr IID kProbeIid = {
    0x5b0d1e6a, 0x3c52, 0x4e0b, {0x9d, 0x1a, 0x7a, 0x4f, 0x2c, 0x9e, 0x8b, 0x10}};

class Probe : public platform::AutomationObject {
 public:
  explicit Probe(bool* destroyed = nullptr);
  ~Probe() override;

  long Add(long a, long b) { return a + b; }                     // 1
  std::string Join(long number, const char* text);               // 2
  void Remember(long a, const char* text);                       // 3
  long Bump(long add, long* value, std::string* text);           // 4
  long Attach(const char* a, const char* b, IDispatch* target);  // 5
  long Nothing() { return 42; }                                  // 6
  long Release() { return 99; }                                  // 7: IUnknown's name
  long Look(long* value, std::string* text);                     // 8: reads, writes nothing

  long lastNumber = 0;
  std::string lastText;
  IDispatch* lastTarget = nullptr;

 private:
  bool* destroyed_;
};
