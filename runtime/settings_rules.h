// How registry values become the fields of a settings record: one rule per value, one table of
// rules per deliverable, read in order. Portable and header-only; the printer's and the
// drawer's settings readers each keep their tables.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

namespace opos_runtime {

// Which deliverable is reading: the builds read different value lists in different orders.
enum class TransportKind { Serial, Usb, Network, Parallel };

// One registry key. A read answers false for a value that is missing, has the wrong type or
// size, or could not be read because the key failed to open: all of these count as missing.
// What a number read found, for a value that tells a wrong type from a missing one.
enum class DwordRead {
  Found,      // a REG_DWORD of four bytes
  Missing,    // not there, or the key could not be opened
  TooLong,    // more than four bytes, of any type
  WrongType,  // at most four bytes, but not a REG_DWORD of four bytes (a short text, binary)
};

struct SettingsSource {
  virtual ~SettingsSource() = default;
  virtual bool ReadString(const char* name, std::string* out) = 0;
  virtual bool ReadDword(const char* name, uint32_t* out) = 0;
  // ReadDword telling why a value did not count; a source that cannot tell says Missing.
  virtual DwordRead ReadDwordExact(const char* name, uint32_t* out) {
    return ReadDword(name, out) ? DwordRead::Found : DwordRead::Missing;
  }
};

namespace rules {

// Exact: a number whose wrong value would reach another device (the TCP port). Missing or
// longer than four bytes it takes `missing`; a wrong type or a value outside [low, high] is
// refused like a missing required value.
enum class Kind { Dword, String, Exact };

constexpr long kAny = LONG_MIN;
constexpr long kAll = LONG_MAX;

// How one registry value becomes one field. A value outside [low, high] is replaced by
// `fallback`; the default of a missing value goes through the same check, which is how a
// missing FontType ends as 0 and a missing TopLogoAlign as 1.
template <class Record>
struct ValueRule {
  const char* name;
  Kind kind;
  bool required;
  long missing;
  long low;
  long high;
  long fallback;
  long Record::*dword;
  std::string Record::*text;
  int attempts;  // reads of a missing value before giving up
};

template <class Record>
constexpr ValueRule<Record> Required(const char* name, long Record::*field) {
  return {name, Kind::Dword, true, 0, kAny, kAll, 0, field, nullptr, 1};
}
template <class Record>
constexpr ValueRule<Record> Text(const char* name, std::string Record::*field, int attempts = 1) {
  return {name, Kind::String, true, 0, 0, 0, 0, nullptr, field, attempts};
}
template <class Record>
constexpr ValueRule<Record> Plain(const char* name, long missing, long Record::*field) {
  return {name, Kind::Dword, false, missing, kAny, kAll, 0, field, nullptr, 1};
}
template <class Record>
constexpr ValueRule<Record> Exact(const char* name, long missing, long low, long high,
                                  long Record::*field) {
  return {name, Kind::Exact, false, missing, low, high, 0, field, nullptr, 1};
}
template <class Record>
constexpr ValueRule<Record> Ranged(const char* name, long low, long high, long fallback,
                                   long Record::*field) {
  return {name, Kind::Dword, false, 1024, low, high, fallback, field, nullptr, 1};
}

template <class Record>
struct RuleList {
  const ValueRule<Record>* rules;
  size_t count;
};

template <class Record, size_t N>
constexpr RuleList<Record> ListOf(const ValueRule<Record> (&rules)[N]) {
  return {rules, N};
}

// Stored values are signed 32-bit numbers.
inline long AsSigned(uint32_t raw) {
  return raw > 0x7FFFFFFFu ? static_cast<long>(static_cast<int64_t>(raw) - 0x100000000LL)
                           : static_cast<long>(raw);
}

template <class Record>
bool ApplyRule(SettingsSource& source, const ValueRule<Record>& rule, Record* record) {
  if (rule.kind == Kind::String) {
    std::string text;
    for (int i = 0; i < rule.attempts; ++i) {
      if (source.ReadString(rule.name, &text)) {
        record->*rule.text = text;
        return true;
      }
    }
    return false;
  }
  uint32_t raw = 0;
  if (rule.kind == Kind::Exact) {
    const DwordRead read = source.ReadDwordExact(rule.name, &raw);
    if (read == DwordRead::WrongType) return false;
    const long value = read == DwordRead::Found ? AsSigned(raw) : rule.missing;
    if (value < rule.low || value > rule.high) return false;
    record->*rule.dword = value;
    return true;
  }
  const bool found = source.ReadDword(rule.name, &raw);
  long value = found ? AsSigned(raw) : rule.missing;
  if (rule.required) {
    // -1 is the "not there" marker of required numbers, so a stored -1 is refused too.
    if (!found || value == -1) return false;
  }
  if (value < rule.low || value > rule.high) value = rule.fallback;
  record->*rule.dword = value;
  return true;
}

// Reads every rule of `list` in order. Answers 0, or 104 at the first missing required value;
// later values are then not read. `failedValue`, when given, receives that value's name.
template <class Record>
long ReadRules(SettingsSource& source, RuleList<Record> list, Record* record,
               std::string* failedValue) {
  for (size_t i = 0; i < list.count; ++i) {
    if (!ApplyRule(source, list.rules[i], record)) {
      if (failedValue) *failedValue = list.rules[i].name;
      return 104;
    }
  }
  return 0;
}

}  // namespace rules
}  // namespace opos_runtime
