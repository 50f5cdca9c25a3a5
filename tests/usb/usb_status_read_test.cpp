// How the USB printer's status reads are decoded: the last block's rules, the drawer vote over
// one read, the process-identifier reply forms, and the reads that ask for status back at once.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/status_read_cases.h"
#include "transport/protocol/status_read.h"
#include "transport/protocol/usb_status_read.h"

using namespace escpos;
using Bytes = std::vector<uint8_t>;
using decoder_cases::Flags;

namespace {

using Case = decoder_cases::StatusReadCase;

void Check(const Case& c) {
  const StatusReadResult r = decoder_cases::ExpectRead(DecodeUsbStatusRead, c);
  EXPECT_EQ(r.statusBackNow, c.statusBackNow) << c.what << ": status back now";
  EXPECT_EQ(r.pendingDrawerState, -1) << c.what << ": the vote decides at once";
}

const PrinterFlags kClaimed = Flags(0, 0, 1, 0);  // after the claim: status back still to switch on
const PrinterFlags kHealthy = Flags(0, 0, 0, 0);
const PrinterFlags kCover = Flags(1, 0, 1, 0);
const PrinterFlags kPaper = Flags(0, 1, 1, 0);

TEST(UsbStatusRead, LastBlockRules) {
  const Case cases[] = {
      {"normal, pin 3 high", kClaimed, {0x14, 0x00, 0x00, 0x00}, kHealthy, false, false},
      {"normal, pin 3 low", kClaimed, {0x10, 0x00, 0x00, 0x00}, Flags(0, 0, 0, 1), false, false},
      {"normal 00 0F clears a fault", kCover, {0x14, 0x00, 0x00, 0x0F}, kHealthy, false, false},
      {"normal 03 0F clears a fault",
       kPaper,
       {0x10, 0x00, 0x03, 0x0F},
       Flags(0, 0, 0, 1),
       false,
       false},
      // Cover open: any first byte with bit 20, in a normal block or another.
      {"cover 30, normal", kHealthy, {0x30, 0x00, 0x00, 0x00}, kCover, false, false},
      {"cover 3C, normal, after paper end", kPaper, {0x3C, 0x00, 0x00, 0x0F}, kCover, false, false},
      {"cover 34, other", kHealthy, {0x34, 0x00, 0x0F, 0x00}, kCover, false, false},
      {"cover 38, other", kPaper, {0x38, 0x00, 0x0C, 0x00}, kCover, false, false},
      // Paper end: any of the bits 1C in c of a block that is not normal.
      {"14 00 0F 00 is paper end", kHealthy, {0x14, 0x00, 0x0F, 0x00}, kPaper, false, false},
      {"paper end 10, c = 0C", kClaimed, {0x10, 0x00, 0x0C, 0x00}, kPaper, false, false},
      {"paper end 18", kCover, {0x18, 0x00, 0x0F, 0x00}, kPaper, false, false},
      {"paper end 1C, c = 04", kHealthy, {0x1C, 0x00, 0x04, 0x0F}, kPaper, false, false},
      {"paper end keeps the drawer",
       Flags(0, 0, 0, 1),
       {0x14, 0x00, 0x0F, 0x00},
       Flags(0, 1, 1, 1),
       false,
       false},
      // c = 03 outside a normal block clears; the drawer stays.
      {"03 00 clears", kPaper, {0x14, 0x00, 0x03, 0x00}, kHealthy, false, false},
      {"03 with b set clears", kCover, {0x10, 0x01, 0x03, 0x0F}, kHealthy, false, false},
      // No rule: nothing changes.
      {"normal 18 changes nothing", kPaper, {0x18, 0x00, 0x00, 0x00}, kPaper, false, false},
      {"c = 01 changes nothing", kCover, {0x14, 0x00, 0x01, 0x00}, kCover, false, false},
      {"c = 03 with a = 18 changes nothing",
       kPaper,
       {0x18, 0x00, 0x03, 0x00},
       kPaper,
       false,
       false},
      {"nothing read", kCover, {}, kCover, false, false},
      {"a cut block waits", kHealthy, {0x30, 0x00}, kHealthy, false, false},
      // Only the last block decides.
      {"cover then clean", kHealthy, {0x30, 0, 0, 0, 0x14, 0, 0, 0}, kHealthy, false, false},
      {"clean then paper end",
       kHealthy,
       {0x14, 0, 0, 0, 0x14, 0x00, 0x0F, 0x00},
       kPaper,
       false,
       false},
  };
  for (const Case& c : cases) Check(c);
}

TEST(UsbStatusRead, DrawerFollowsTheMajorityOfOneRead) {
  const Case cases[] = {
      {"00 10 14 10: open",
       kHealthy,
       {0x00, 0, 0, 0, 0x10, 0, 0, 0, 0x14, 0, 0, 0, 0x10, 0, 0, 0},
       Flags(0, 0, 0, 1),
       false,
       false},
      {"00 14 10 14: closed",
       Flags(0, 0, 0, 1),
       {0x00, 0, 0, 0, 0x14, 0, 0, 0, 0x10, 0, 0, 0, 0x14, 0, 0, 0},
       kHealthy,
       false,
       false},
      {"three blocks, two 10s",
       kHealthy,
       {0x10, 0, 0, 0, 0x14, 0, 0, 0, 0x10, 0, 0, 0},
       Flags(0, 0, 0, 1),
       false,
       false},
      {"three blocks, two 14s",
       Flags(0, 0, 0, 1),
       {0x14, 0, 0, 0, 0x10, 0, 0, 0, 0x14, 0, 0, 0},
       kHealthy,
       false,
       false},
      // A tie leaves the drawer, clears the faults and asks for status back at once.
      {"10 then 14: a tie",
       Flags(0, 0, 1, 0),
       {0x10, 0, 0, 0, 0x14, 0, 0, 0},
       kHealthy,
       false,
       true},
      {"14 then 10: a tie",
       Flags(0, 1, 1, 1),
       {0x14, 0, 0, 0, 0x10, 0, 0, 0},
       Flags(0, 0, 0, 1),
       false,
       true},
      // Blocks of other kinds vote for neither side.
      {"cover blocks do not vote",
       kHealthy,
       {0x30, 0, 0, 0, 0x34, 0, 0, 0, 0x10, 0, 0, 0},
       Flags(0, 0, 0, 1),
       false,
       false},
      // Only a normal online last block takes the vote.
      {"last block paper end: no vote",
       kHealthy,
       {0x10, 0, 0, 0, 0x10, 0, 0, 0, 0x14, 0x00, 0x0F, 0x00},
       kPaper,
       false,
       false},
  };
  for (const Case& c : cases) Check(c);
}

TEST(UsbStatusRead, ProcessIdReplyForms) {
  const Bytes id = {0x37, 0x22, 0x46, 0x46, 0x46, 0x46, 0x00};
  const Bytes block = {0x14, 0x00, 0x00, 0x00};
  auto join = [](const Bytes& a, const Bytes& b) {
    Bytes out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
  };
  const Case cases[] = {
      {"the reply alone", kCover, id, kCover, true, false},
      {"behind a block", kCover, join(block, id), kHealthy, true, false},
      {"in front of a block", kCover, join(id, block), kHealthy, true, false},
      {"3B 31 00", kCover, {0x3B, 0x31, 0x00}, kCover, true, true},
      {"3B 31 00 behind one byte", kHealthy, {0x00, 0x3B, 0x31, 0x00}, kHealthy, true, true},
      {"3B 31 00 in a longer read is not it",
       kHealthy,
       {0x00, 0x00, 0x3B, 0x31, 0x00},
       kHealthy,
       false,
       false},
      {"a '7' without 'F' sixth is none", kCover, {0x37, 0, 0, 0, 0, 0, 0}, kCover, false, false},
  };
  for (const Case& c : cases) Check(c);
}

TEST(UsbStatusRead, AFullReadAsksForStatusBackAtOnce) {
  // 64 clean blocks fill the buffer: status back is asked for now and marked to be asked again;
  // the last block still clears what it clears.
  Bytes full;
  for (int i = 0; i < 64; ++i) full.insert(full.end(), {0x14, 0x00, 0x00, 0x00});
  Check({"256 bytes ending clean", kHealthy, full, kHealthy, false, true});
  Bytes paper(full.begin(), full.end() - 4);
  paper.insert(paper.end(), {0x18, 0x00, 0x0F, 0x00});
  Check({"256 bytes ending in paper end", kHealthy, paper, kPaper, false, true});
  Bytes noise(256, 0x00);
  Check({"256 bytes of no block", kHealthy, noise, Flags(0, 0, 1, 0), false, true});
}

TEST(UsbStatusRead, SplitsTheReadAsEveryDecoder) {
  // A DLE EOT reply behind a block goes to whoever asked; a cut block waits for the next read.
  const Bytes read = {0x14, 0x00, 0x00, 0x00, 0x12, 0x30, 0x00};
  PrinterFlags usbFlags = kClaimed, refFlags = kClaimed;
  const StatusReadResult u = DecodeUsbStatusRead(read.data(), read.size(), true, usbFlags);
  const StatusReadResult s = DecodeStatusRead(read.data(), read.size(), true, refFlags);
  ASSERT_EQ(u.replyCount, 1);
  EXPECT_EQ(u.replies[0], 0x12);
  EXPECT_EQ(u.carry, s.carry);
  EXPECT_EQ(u.blocks, s.blocks);
}

}  // namespace
