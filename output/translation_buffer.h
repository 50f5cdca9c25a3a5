// Output area of the translator: a growable byte string with a hard cap.
// Every append is checked; once an append would pass the cap the buffer is
// marked overflowed and keeps refusing, so the caller can fail the whole call
// (and send nothing) instead of sending a truncated receipt.
// Bytes are carried with their length: 00 is an ordinary byte here.
#pragma once

#include <cstddef>
#include <string>

namespace escpos {

class TranslationBuffer {
 public:
  explicit TranslationBuffer(std::size_t cap) : cap_(cap) {}

  bool Append(unsigned char byte) { return AppendRepeated(byte, 1); }

  bool Append(const unsigned char* data, std::size_t length) {
    if (!Reserve(length)) return false;
    bytes_.append(reinterpret_cast<const char*>(data), length);
    return true;
  }

  bool Append(const std::string& data) {
    return Append(reinterpret_cast<const unsigned char*>(data.data()), data.size());
  }

  template <std::size_t N>
  bool Append(const unsigned char (&data)[N]) {
    return Append(data, N);
  }

  bool AppendRepeated(unsigned char byte, std::size_t count) {
    if (!Reserve(count)) return false;
    bytes_.append(count, static_cast<char>(byte));
    return true;
  }

  bool overflowed() const { return overflowed_; }
  std::size_t size() const { return bytes_.size(); }
  std::size_t cap() const { return cap_; }
  const std::string& bytes() const { return bytes_; }
  std::string Take() { return std::move(bytes_); }

 private:
  bool Reserve(std::size_t length) {
    if (overflowed_ || length > cap_ - bytes_.size()) {
      overflowed_ = true;
      return false;
    }
    return true;
  }

  std::size_t cap_;
  std::string bytes_;
  bool overflowed_ = false;
};

}  // namespace escpos
