// The output stage's ESC|nB expansion: print commands per slot model and
// slot, downloads of pictures the printer does not hold, removal for empty
// slots, binary jobs left alone, bytes after a 00 kept, and the size cap.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "output/image_escape_expansion.h"
#include "tests/output-text/byte_text.h"

namespace {

using escpos::ExpandImageEscapes;
using escpos::ImageEscapeExpansion;
using escpos::ImageEscapeSlot;
using escpos_test::Bytes;
using escpos_test::Hex;

// Default-constructed slots are empty; Set numbers slots from 1, so slot n fills slots[n - 1], and
// returns the table for chaining.
struct SlotTable {
  ImageEscapeSlot slots[escpos::kBitmapSlotCount];

  SlotTable& Set(int slot, long alignment, long mode, bool downloaded) {
    slots[slot - 1] = ImageEscapeSlot{true, alignment, mode, downloaded};
    return *this;
  }
};

// Alignments -1, -2, -3 give 1B 61 30, 31, 32 before the image, and mode 1 or 0 gives size byte 30
// or 33. With logo 0 the image is printed by 1D 2F and followed by 1B 61 30; with logo 1 a
// stored-logo command carries the slot number (14 as 0E). downloads lists once each slot holding
// an image not yet downloaded, however many escapes use it.
TEST(ImageEscapeExpansion, EachEscapeBecomesItsSlotsPrintCommand) {
  struct Case {
    const char* what;
    long logo;
    SlotTable table;
    std::string data;
    const char* expected;
    std::vector<int> downloads;
  };
  // Escape numbers are read whole, so 11 must not match slot 1. Under logo 0, with slots 1 and 2
  // both filled only slot 1's escape is expanded, and slot 3's escape is left as written.
  const Case cases[] = {
      {"downloaded image, slot 1, centre",
       0,
       SlotTable().Set(1, -2, 1, false),
       "A\x1B|1BZ",
       "41 1B 61 31 1D 2F 30 1B 61 30 5A",
       {1}},
      {"quadruple size follows the slot's mode",
       0,
       SlotTable().Set(2, -3, 0, true),
       "\x1B|2B",
       "1B 61 32 1D 2F 33 1B 61 30",
       {}},
      {"every occurrence, one download",
       0,
       SlotTable().Set(1, -1, 1, false),
       "\x1B|1Bx\x1B|1B",
       "1B 61 30 1D 2F 30 1B 61 30 78 1B 61 30 1D 2F 30 1B 61 30",
       {1}},
      {"one downloaded image: the first slot only",
       0,
       SlotTable().Set(1, -1, 1, true).Set(2, -1, 1, true),
       "\x1B|2B\x1B|1B",
       "1B 7C 32 42 1B 61 30 1D 2F 30 1B 61 30",
       {}},
      {"stored logo 14",
       1,
       SlotTable().Set(14, -1, 1, true),
       "\x1B|14B",
       "1B 61 30 1B 23 4C 4F 47 4F 50 0E 30",
       {}},
      {"stored logos: every slot",
       1,
       SlotTable().Set(1, -3, 0, false).Set(20, -2, 1, false),
       "\x1B|20B-\x1B|1B",
       "1B 61 31 1B 23 4C 4F 47 4F 50 14 30 2D 1B 61 32 1B 23 4C 4F 47 4F 50 01 33",
       {1, 20}},
      {"stored logos: every escape, an empty slot's removed",
       1,
       SlotTable().Set(3, -1, 1, true),
       "\x1B|3B\x1B|5Bx\x1B|3B",
       "1B 61 30 1B 23 4C 4F 47 4F 50 03 30 78 1B 61 30 1B 23 4C 4F 47 4F 50 03 30",
       {}},
      {"slot 1 is not slot 11",
       1,
       SlotTable().Set(1, -1, 1, true).Set(11, -1, 0, true),
       "\x1B|11B",
       "1B 61 30 1B 23 4C 4F 47 4F 50 0B 33",
       {}},
      {"empty slot: escape removed", 0, SlotTable(), "a\x1B|2Bb", "61 62", {}},
      {"only an empty slot's escape: nothing to write", 0, SlotTable(), "\x1B|2B", "", {}},
      {"slots above 2 are not looked at with Logo 0",
       0,
       SlotTable().Set(3, -1, 1, true),
       "\x1B|3B",
       "1B 7C 33 42",
       {}},
  };
  // Text jobs with no cap argument; every case answers 0.
  for (const Case& c : cases) {
    const ImageEscapeExpansion out = ExpandImageEscapes(c.data, true, c.logo, c.table.slots);
    EXPECT_EQ(out.resultCode, 0) << c.what;
    EXPECT_EQ(Hex(out.bytes), Hex(Bytes(c.expected))) << c.what;
    EXPECT_EQ(out.downloads, c.downloads) << c.what;
  }
}

TEST(ImageEscapeExpansion, BytesAfterAZeroByteAreKept) {
  // An inline 2D code's GS ( k carries 00 in its length field.
  const char raw[] = "\x1B|1B\x1D\x28\x6B\x03\x00\x31\x43\x05tail";
  // sizeof raw - 1 drops only the literal's terminator, so the 00 inside the 2D code command stays
  // in data.
  const std::string data(raw, sizeof raw - 1);
  const ImageEscapeExpansion out =
      ExpandImageEscapes(data, true, 0, SlotTable().Set(1, -1, 1, true).slots);
  EXPECT_EQ(Hex(out.bytes),
            Hex(Bytes("1B 61 30 1D 2F 30 1B 61 30 1D 28 6B 03 00 31 43 05 74 61 69 6C")));

  // An escape after a 00 is found too.
  const std::string late("\x00\x1B|1B", 5);
  // Scanning goes on past a leading 00 byte.
  EXPECT_EQ(Hex(ExpandImageEscapes(late, true, 0, SlotTable().Set(1, -1, 1, true).slots).bytes),
            Hex(Bytes("00 1B 61 30 1D 2F 30 1B 61 30")));
}

// With the text flag false the job comes back byte for byte and downloads stays empty, though slot
// 1 holds an image not yet downloaded.
TEST(ImageEscapeExpansion, BinaryJobsPassUntouched) {
  // Raster data can spell an escape by chance.
  const std::string raster("\x1D\x76\x30\x00\x1B|1B\x00\xFF", 10);
  const ImageEscapeExpansion out =
      ExpandImageEscapes(raster, false, 0, SlotTable().Set(1, -1, 1, false).slots);
  EXPECT_EQ(out.resultCode, 0);
  EXPECT_EQ(Hex(out.bytes), Hex(raster));
  EXPECT_TRUE(out.downloads.empty());
}

// Each 4-byte escape becomes 9 bytes (1B 61 30 1D 2F 30 1B 61 30), so ten give 90: a cap of 90
// passes and 89 answers 106 with no bytes and no downloads.
TEST(ImageEscapeExpansion, GrowthPastTheCapIsRefused) {
  const SlotTable table = SlotTable().Set(1, -1, 1, false);
  std::string data;
  for (int i = 0; i < 10; ++i) data += "\x1B|1B";  // 40 bytes, 90 once expanded
  EXPECT_EQ(ExpandImageEscapes(data, true, 0, table.slots, 90).resultCode, 0);
  const ImageEscapeExpansion refused = ExpandImageEscapes(data, true, 0, table.slots, 89);
  EXPECT_EQ(refused.resultCode, 106);
  EXPECT_TRUE(refused.bytes.empty());
  EXPECT_TRUE(refused.downloads.empty()) << "nothing is written, the picture included";

  // A whole translation at the translator's cap, all escapes, still fits.
  std::string worst;
  // 262144 escapes fill 1 MiB; with logo 1 each becomes 12 bytes (3 for justification, 8 for the
  // logo command, 1 for size), so 3 MiB must pass under the default cap.
  for (std::size_t i = 0; i + 4 <= 1024 * 1024; i += 4) worst += "\x1B|1B";
  const ImageEscapeExpansion big =
      ExpandImageEscapes(worst, true, 1, SlotTable().Set(1, -1, 1, true).slots);
  EXPECT_EQ(big.resultCode, 0);
  EXPECT_EQ(big.bytes.size(), worst.size() / 4 * 12);
}

}  // namespace
