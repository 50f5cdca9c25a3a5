// Random jobs through the image-escape expansion and random DirectIO data
// through its decoding, checked against properties that hold for every
// input (run with the sanitizers in the host tree).
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "output/direct_io.h"
#include "output/image_escape_expansion.h"

namespace {

using escpos::ImageEscapeSlot;

// Jobs of up to 80 pieces from fragments that spell whole or broken escapes and slot numbers, so
// matches and near misses are both common.
std::string RandomJob(std::mt19937& rng) {
  static const char* const kFragments[] = {"\x1B|", "\x1B", "|", "B", "1",    "2", "11",
                                           "20",    "21",   "0", "9", "text", "\n"};
  constexpr int kCount = sizeof kFragments / sizeof *kFragments;
  // The upper bound is inclusive, so pick can return kCount, which adds one random byte, 00
  // included.
  std::uniform_int_distribution<int> pick(0, kCount);
  std::uniform_int_distribution<int> byte(0, 255);
  std::string job;
  for (int n = std::uniform_int_distribution<int>(0, 80)(rng); n > 0; --n) {
    const int i = pick(rng);
    job += i == kCount ? std::string(1, static_cast<char>(byte(rng))) : std::string(kFragments[i]);
  }
  return job;
}

TEST(OutputDataFuzz, ExpansionKeepsItsPromises) {
  // A fixed seed makes each failing round reproducible by its number.
  std::mt19937 rng(20261214u);
  auto any = [&rng](int limit) { return std::uniform_int_distribution<int>(0, limit)(rng); };
  for (int round = 0; round < 4000; ++round) {
    ImageEscapeSlot slots[escpos::kBitmapSlotCount];
    for (ImageEscapeSlot& slot : slots)
      slot = ImageEscapeSlot{any(2) != 0, -1L - any(3), static_cast<long>(any(1)), any(1) != 0};
    const std::string job = RandomJob(rng);
    const bool text = any(4) != 0;
    const long logo = any(2);
    // Half the rounds use a cap of 0 to 120 bytes so that refusals occur.
    const std::size_t cap =
        any(1) ? escpos::kMaxExpandedOutputBytes : static_cast<std::size_t>(any(120));
    const escpos::ImageEscapeExpansion out =
        escpos::ExpandImageEscapes(job, text, logo, slots, cap);

    // Answers are only 0 or 106, and a refusal writes nothing and downloads nothing.
    ASSERT_TRUE(out.resultCode == 0 || out.resultCode == 106) << round;
    if (out.resultCode == 106) {
      EXPECT_TRUE(out.bytes.empty() && out.downloads.empty()) << round;
      continue;
    }
    if (!text) {
      EXPECT_EQ(out.bytes, job) << "binary job changed, round " << round;
    }
    // Only changed output is held to the cap: a job with nothing to expand may be longer than a
    // small cap and still pass.
    if (out.bytes != job) {
      EXPECT_LE(out.bytes.size(), cap) << round;
    }
    int previous = 0;
    // Downloads must rise strictly, so no slot repeats, stay within slot 2 under logo 0, and name
    // only slots holding an image not yet downloaded.
    for (int slot : out.downloads) {
      EXPECT_GT(slot, previous) << round;
      EXPECT_LE(slot, logo == 0 ? 2 : escpos::kBitmapSlotCount) << round;
      EXPECT_TRUE(slots[slot - 1].hasImage && !slots[slot - 1].downloaded) << round;
      previous = slot;
    }
    EXPECT_LE(out.downloads.size(), logo == 0 ? 1u : 20u) << round;
  }
}

TEST(OutputDataFuzz, AcceptedDirectIODataDecodesBackToItsText) {
  std::mt19937 rng(7u);
  // Picking up to sizeof - 2 reaches the final 00 character but not the terminator; the repeated
  // '^' and the space, minus and x exercise the decimal reader.
  static const char kAlphabet[] = "0123456789^^^12B?: -x\x00";
  std::uniform_int_distribution<int> pick(0, sizeof kAlphabet - 2);
  for (int round = 0; round < 4000; ++round) {
    std::string text;
    for (int n = std::uniform_int_distribution<int>(0, 12)(rng); n > 0; --n)
      text += kAlphabet[pick(rng)];
    const long mode = std::uniform_int_distribution<int>(0, 3)(rng);
    std::string decoded;
    const bool accepted = escpos::DecodeDirectIOData(text, mode, decoded);
    if (mode == 2) {
      std::string digits = text;
      for (char& c : digits) c = c == '^' ? '0' : c;
      // Model for mode 2: '^' read as '0', length a multiple of 3, each group all digits
      // (find_first_not_of gives npos or a position at or past i + 3) and at most 255.
      bool valid = digits.size() % 3 == 0;
      for (std::size_t i = 0; valid && i < digits.size(); i += 3)
        valid = digits.find_first_not_of("0123456789", i) >= i + 3 &&
                std::stoi(digits.substr(i, 3)) <= 255;
      ASSERT_EQ(accepted, valid) << text;
      if (accepted) {
        // Re-encoding each decoded byte as three digits must give back the digits, so no group is
        // lost or reordered.
        std::string back;
        char group[4];
        for (unsigned char b : decoded) {
          std::snprintf(group, sizeof group, "%03u", static_cast<unsigned>(b));
          back += group;
        }
        EXPECT_EQ(back, digits);
      }
    } else if (mode == 1) {
      ASSERT_EQ(accepted, text.size() % 2 == 0) << text;
      for (std::size_t i = 0; accepted && i < decoded.size(); ++i)
        EXPECT_EQ(static_cast<unsigned char>(decoded[i]),
                  ((text[2 * i] & 0x0F) << 4) | (text[2 * i + 1] & 0x0F));
    } else if (mode == 0) {
      EXPECT_TRUE(accepted);
      EXPECT_EQ(decoded, text);
    } else {
      EXPECT_FALSE(accepted);
    }

    // Counts -3 to 15 against command 110: negatives answer 106, and output never exceeds the text
    // because the count takes characters before decoding and no mode lengthens them.
    const long count = std::uniform_int_distribution<long>(-3, 15)(rng);
    const escpos::DirectIOOutcome out = escpos::BuildDirectIO(110, count, text, mode, true);
    if (count < 0) {
      EXPECT_EQ(out.resultCode, 106);
    }
    EXPECT_LE(out.bytes.size(), text.size());
  }
}

}  // namespace
