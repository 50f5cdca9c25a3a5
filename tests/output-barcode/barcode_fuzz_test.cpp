// Random requests: every answer is 0 or 106, and every command's length fields describe
// exactly the bytes that follow them.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "output/barcode.h"

using namespace escpos;

namespace {

long pick(std::mt19937& rng, std::initializer_list<long> values) {
  std::uniform_int_distribution<size_t> d(0, values.size() - 1);
  return *(values.begin() + d(rng));
}

void checkFraming(long symbology, const std::vector<uint8_t>& out) {
  if (symbology >= 201) {
    // Walk the GS ( k blocks after ESC a: each pL pH counts the bytes after it.
    size_t i = 3;
    while (i < out.size()) {
      ASSERT_LE(i + 5, out.size());
      ASSERT_EQ(out[i], 0x1D);
      ASSERT_EQ(out[i + 2], 0x6B);
      i += 5 + out[i + 3] + 256u * out[i + 4];
    }
    ASSERT_EQ(i, out.size());
    return;
  }
  // One-dimensional: GS k m n is the last command and n bytes end the buffer.
  for (size_t i = 0; i + 3 < out.size(); i += 3) {
    if (out[i] == 0x1D && out[i + 1] == 0x6B) {
      ASSERT_EQ(i + 4 + out[i + 3], out.size());
      return;
    }
  }
  FAIL() << "no GS k";
}

}  // namespace

TEST(BarcodeFuzz, RandomRequestsStayFramed) {
  std::mt19937 rng(20261214);
  const std::string alphabet = "0123456789{ABCSabc1234$";
  for (int round = 0; round < 20000; ++round) {
    std::uniform_int_distribution<size_t> lengthDist(0, round % 10 == 0 ? 600 : 40);
    std::string data(lengthDist(rng), ' ');
    std::uniform_int_distribution<size_t> charDist(0, alphabet.size() - 1);
    for (auto& ch : data) ch = alphabet[charDist(rng)];
    BarcodeArgs args;
    args.data = data;
    args.symbology = pick(
        rng, {101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 123, 201, 202, 203, 204, 0, -5});
    args.height = pick(rng, {-2147483647L, -1, 0, 3, 50, 254, 255, 256, 2147483647L});
    args.width = pick(rng, {-2147483647L, -1, 0, 8, 300, 600, 2147483647L});
    args.alignment = pick(rng, {-1, -2, -3, 0, 150});
    args.textPosition = pick(rng, {-11, -12, -13, -11, 0});
    BarcodeSettings settings;
    settings.mapMode = pick(rng, {1, 2, 3, 4, 0, 99});
    settings.cellSize1D = pick(rng, {0, 1, 6, 7, -1});
    settings.cellSize2D = pick(rng, {0, 1, 10, 300});
    std::vector<uint8_t> out;
    const auto entry = round % 2 ? BarcodeEntry::InlineEscape : BarcodeEntry::PrintBarCode;
    const long result = BuildBarcodeCommand(args, settings, entry, out);
    ASSERT_TRUE(result == kBarcodeOk || result == kBarcodeIllegal);
    if (result == kBarcodeIllegal) {
      ASSERT_TRUE(out.empty());
      continue;
    }
    checkFraming(args.symbology, out);
    if (HasFatalFailure()) {
      ADD_FAILURE() << "symbology " << args.symbology << " data " << data;
      return;
    }
  }
}
