/*
 * Tests BitmapSlotTable, which keeps a stored command, file name, alignment, mode and download
 * mark for each numbered slot of a logo value (0 or 1). Store fills a slot and sets the table's
 * stored flag. Copy hands out a snapshot that carries a generation, and MarkDownloaded sets the
 * mark only while that generation still matches. ClearForClaim, ClearAllDownloaded,
 * ClearDownloaded and FreeData each empty a different part of the table.
 */
#include "service/bitmap_slots.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace printer_core {
namespace {

// Every byte equals tag, so a copy mixed from two commands shows up as a byte unlike the first,
// and slots are told apart by tag.
std::vector<uint8_t> Command(uint8_t tag, size_t size = 16) {
  return std::vector<uint8_t>(size, tag);
}

// A refused number fails the test without stopping it, and the default-built copy comes back.
BitmapSlotCopy CopyOf(const BitmapSlotTable& table, long number) {
  BitmapSlotCopy copy;
  EXPECT_TRUE(table.Copy(number, &copy));
  return copy;
}

TEST(BitmapSlots, ClaimEmptiesEverySlotOfTheModel) {
  for (long logo : {0L, 1L}) {
    BitmapSlotTable table;
    // The number of usable slots depends on the logo value, so the loop covers exactly that logo's
    // slots.
    for (long n = 1; n <= SlotsInUse(logo); ++n) {
      ASSERT_TRUE(table.Store(logo, n, Command(uint8_t(n)), "logo.bmp", kBitmapRight,
                              kBitmapModeNormal, true));
    }
    table.ClearForClaim(logo);
    for (long n = 1; n <= SlotsInUse(logo); ++n) {
      BitmapSlotCopy copy = CopyOf(table, n);
      EXPECT_TRUE(copy.data.empty()) << "logo " << logo << " slot " << n;
      EXPECT_TRUE(copy.fileName.empty());
      EXPECT_FALSE(copy.downloaded);
      EXPECT_EQ(0, copy.alignment);
    }
  }
}

TEST(BitmapSlots, NumbersOutsideTheModelAreRefused) {
  struct Case {
    long logo;
    long number;
    bool valid;
  };
  // Per these cases, logo 0 takes slots 1 and 2 and logo 1 takes slots 1 to 20. Zero, negative
  // numbers and logo 5 are refused.
  const Case cases[] = {{0, 1, true},  {0, 2, true},   {0, 3, false},  {0, 0, false},
                        {1, 20, true}, {1, 21, false}, {1, -1, false}, {5, 3, false}};
  for (const Case& c : cases) {
    BitmapSlotTable table;
    EXPECT_EQ(c.valid, table.Store(c.logo, c.number, Command(9), "a.bmp", 0, 1, true))
        << "logo " << c.logo << " number " << c.number;
    // Each case uses a fresh table, so the flag is set only by an accepted Store.
    EXPECT_EQ(c.valid, table.StoredFlag());
  }
  BitmapSlotCopy copy;
  BitmapSlotTable table;
  // Copy has no logo argument, and it refuses 21 and 0 even on an empty table.
  EXPECT_FALSE(table.Copy(21, &copy));
  EXPECT_FALSE(table.Copy(0, &copy));
}

TEST(BitmapSlots, OneDownloadedImageDisplacesTheOther) {
  struct Case {
    long logo;
    bool firstStillDownloaded;
  };
  // With logo 0, a second downloaded image clears the first slot's mark, while with logo 1 both
  // stay marked.
  for (const Case& c : {Case{0, false}, Case{1, true}}) {
    BitmapSlotTable table;
    table.Store(c.logo, 1, Command(1), "one.bmp", kBitmapLeft, kBitmapModeNormal, true);
    table.Store(c.logo, 2, Command(2), "two.bmp", kBitmapLeft, kBitmapModeNormal, true);
    EXPECT_EQ(c.firstStillDownloaded, CopyOf(table, 1).downloaded) << "logo " << c.logo;
    EXPECT_TRUE(CopyOf(table, 2).downloaded);

    // Sending slot 1's image again at print time displaces slot 2's in the same way.
    BitmapSlotCopy one = CopyOf(table, 1);
    // The generation comes from the copy just taken, so nothing has changed in between and the
    // mark holds.
    table.MarkDownloaded(c.logo, 1, one.generation);
    EXPECT_TRUE(CopyOf(table, 1).downloaded);
    EXPECT_EQ(c.firstStillDownloaded, CopyOf(table, 2).downloaded) << "logo " << c.logo;
  }
}

TEST(BitmapSlots, DownloadMarkIsDroppedWhenTheSlotChangedMeanwhile) {
  struct Case {
    const char* what;
    void (*meanwhile)(BitmapSlotTable&);
    bool marked;
  };
  // Each case changes slot 5 between Copy and MarkDownloaded. Any change makes the taken
  // generation stale, so the mark is dropped; only "nothing" keeps it.
  const Case cases[] = {
      {"nothing", [](BitmapSlotTable&) {}, true},
      {"set again", [](BitmapSlotTable& t) { t.Store(1, 5, Command(7), "new.bmp", 0, 1, false); },
       false},
      {"images lost", [](BitmapSlotTable& t) { t.ClearAllDownloaded(); }, false},
      {"claimed again", [](BitmapSlotTable& t) { t.ClearForClaim(1); }, false},
  };
  for (const Case& c : cases) {
    BitmapSlotTable table;
    table.Store(1, 5, Command(5), "old.bmp", 0, 1, false);
    BitmapSlotCopy taken = CopyOf(table, 5);
    ASSERT_FALSE(taken.downloaded);
    c.meanwhile(table);
    table.MarkDownloaded(1, 5, taken.generation);
    EXPECT_EQ(c.marked, CopyOf(table, 5).downloaded) << c.what;
  }
}

TEST(BitmapSlots, LostImagesClearMarksOfAllSlotsOrOfTheFirstTwo) {
  struct Case {
    long cleared;  // 0: all
    long firstStillMarked;
  };
  // ClearDownloaded(2) clears slots 1 and 2 and leaves slot 3 onward marked, while the {0, 1} case
  // clears every slot.
  for (const Case& c : {Case{0, 1}, Case{2, 3}}) {
    BitmapSlotTable table;
    for (long n = 1; n <= kBitmapSlotCount; ++n) table.Store(1, n, Command(1), "x.bmp", 0, 1, true);
    if (c.cleared == 0) {
      table.ClearAllDownloaded();
    } else {
      table.ClearDownloaded(c.cleared);
    }
    for (long n = 1; n <= kBitmapSlotCount; ++n) {
      // For example, with cleared 2, slot 2 expects false and slot 3 expects true.
      bool expectMarked = c.cleared != 0 && n >= c.firstStillMarked;
      EXPECT_EQ(expectMarked, CopyOf(table, n).downloaded) << "slot " << n;
      EXPECT_EQ(16u, CopyOf(table, n).data.size());  // the commands stay for the next print
    }
  }
}

TEST(BitmapSlots, ReleaseFreesCommandsAndOpenClearsTheStoredFlag) {
  BitmapSlotTable table;
  table.Store(0, 2, Command(2), "two.bmp", kBitmapCenter, kBitmapModeQuadruple, true);
  EXPECT_TRUE(table.StoredFlag());
  // FreeData drops the commands but not the flag, which needs its own SetStoredFlag call.
  table.FreeData(0);
  EXPECT_TRUE(CopyOf(table, 2).data.empty());
  table.SetStoredFlag(false);
  EXPECT_FALSE(table.StoredFlag());
}

// The writer copies a slot while the caller's thread replaces it: every copy must be one
// whole command, never a mix or freed memory.
TEST(BitmapSlots, CopiesAreWholeWhileTheSlotIsReplaced) {
  BitmapSlotTable table;
  table.Store(1, 3, Command(0, 64), "a.bmp", 0, 1, false);
  std::atomic<bool> done{false};
  std::thread setter([&] {
    for (int i = 0; i < 2000; ++i) {
      uint8_t tag = static_cast<uint8_t>(i);
      // Sizes cycle from 64 to 256 bytes in steps of 32, so a replacement also changes the length.
      table.Store(1, 3, Command(tag, 64 + (i % 7) * 32), "b.bmp", 0, 1, false);
    }
    done = true;
  });
  int torn = 0;
  // The reader stops when the setter finishes or after 20000 copies. Slot 3 is valid, so Copy's
  // result is not checked.
  for (int i = 0; i < 20000 && !done; ++i) {
    BitmapSlotCopy copy;
    table.Copy(3, &copy);
    for (uint8_t b : copy.data) torn += (b != copy.data.front());
  }
  setter.join();
  EXPECT_EQ(0, torn);
}

}  // namespace
}  // namespace printer_core
