#pragma once
// SHA-256 of a byte string, as 64 lower-case hex digits: the digest an export records for each
// class key it saves, so that the import can tell a settings file that loads in full from one
// that was cut short or altered.
#include <cstddef>
#include <cstdint>
#include <string>

namespace tool {

class Sha256 {
 public:
  Sha256();
  void Add(const void* data, size_t size);
  // Finishes the digest; the object is spent afterwards.
  std::string HexDigest();

 private:
  void Block(const uint8_t* block);
  uint32_t state_[8];
  uint8_t buffer_[64];
  size_t buffered_ = 0;
  uint64_t length_ = 0;
};

}  // namespace tool
