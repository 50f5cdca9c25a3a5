// Table tests of how the Ethernet printer's status reads are decoded, and of the echo check.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/status_read_cases.h"
#include "transport/network/echo_check.h"
#include "transport/protocol/network_status_read.h"
#include "transport/protocol/status_read.h"

using namespace escpos;
using Bytes = std::vector<uint8_t>;
using decoder_cases::ExpectFlags;
using decoder_cases::ExpectRead;
using decoder_cases::Flags;

namespace {

using Case = decoder_cases::StatusReadCase;

const PrinterFlags kClaimed = Flags(0, 0, 1, 0);  // after the claim: status back still to switch on
const PrinterFlags kHealthy = Flags(0, 0, 0, 0);
const PrinterFlags kCover = Flags(1, 0, 0, 0);
const PrinterFlags kPaper = Flags(0, 1, 0, 0);
// The interface's fault values carry the offline bit: status back is asked for again.
const PrinterFlags kCoverAsk = Flags(1, 0, 1, 0);
const PrinterFlags kPaperAsk = Flags(0, 1, 1, 0);

TEST(NetworkStatusRead, BlockRules) {
  const Case cases[] = {
      {"online, pin 3 high", kClaimed, {0x14, 0x00, 0x00, 0x00}, Flags(0, 0, 0, 0), false},
      {"online, pin 3 low", kClaimed, {0x10, 0x00, 0x00, 0x00}, Flags(0, 0, 0, 1), false},
      {"online with paper near end (00 0F)", kCover, {0x14, 0x00, 0x00, 0x0F}, kHealthy, false},
      {"paper near end (03 0F) clears and votes",
       kPaper,
       {0x10, 0x00, 0x03, 0x0F},
       Flags(0, 0, 0, 1),
       false},
      // Cover open: the port's own values and the interface's, clean block or not.
      {"cover open 30", kHealthy, {0x30, 0x00, 0x00, 0x00}, kCover, false},
      {"cover open 34", kClaimed, {0x34, 0x00, 0x00, 0x00}, kCover, false},
      {"cover open 38, offline bits", kHealthy, {0x38, 0x00, 0x00, 0x00}, kCoverAsk, false},
      {"cover open 3C, with paper bits", kPaper, {0x3C, 0x00, 0x0F, 0x00}, kCoverAsk, false},
      // Paper end: c = 0F with any of the four first bytes.
      {"paper end 10", kHealthy, {0x10, 0x00, 0x0F, 0x00}, kPaper, false},
      {"paper end 14", kClaimed, {0x14, 0x00, 0x0F, 0x00}, kPaper, false},
      {"paper end 18", kCover, {0x18, 0x00, 0x0F, 0x00}, kPaperAsk, false},
      {"paper end 1C", kHealthy, {0x1C, 0x00, 0x0F, 0x0F}, kPaperAsk, false},
      {"paper end does not move the drawer",
       Flags(0, 0, 0, 1),
       {0x14, 0x00, 0x0F, 0x00},
       Flags(0, 1, 0, 1),
       false},
      {"near end outside a clean block clears", kPaper, {0x14, 0x00, 0x03, 0x00}, kHealthy, false},
      {"offline block without a rule changes nothing",
       kPaper,
       {0x18, 0x00, 0x00, 0x00},
       kPaper,
       false},
      {"unknown c changes nothing", kCover, {0x14, 0x00, 0x01, 0x00}, kCover, false},
      {"nothing read", kCover, {}, kCover, false},
  };
  for (const Case& c : cases) ExpectRead(DecodeNetworkStatusRead, c);
}

// The rule the read's last block matched, by its debug text: cover open in a block of the
// normal form or of another, paper end, paper near end in either form.
TEST(NetworkStatusRead, TheLastBlockNamesItsRule) {
  const struct {
    Bytes read;
    const char* text;  // nullptr: no text
  } cases[] = {
      {{0x14, 0x00, 0x00, 0x00}, nullptr},
      {{0x10, 0x00, 0x03, 0x0F}, "Paper Near Empty 1"},
      {{0x34, 0x00, 0x00, 0x00}, "Cover Open 1"},
      {{0x3C, 0x00, 0x00, 0x0F}, "Cover Open 1"},
      {{0x30, 0x00, 0x0F, 0x00}, "Cover Open 2"},
      {{0x38, 0x01, 0x00, 0x00}, "Cover Open 2"},
      {{0x14, 0x00, 0x0F, 0x00}, "Paper Empty"},
      {{0x1C, 0x00, 0x0F, 0x0F}, "Paper Empty"},
      {{0x14, 0x00, 0x03, 0x00}, "Paper Near Empty 2"},
      {{0x18, 0x00, 0x00, 0x00}, nullptr},
      {{0x30, 0x00, 0x00, 0x00, 0x14, 0x00, 0x03, 0x00}, "Paper Near Empty 2"},
      {{0x14, 0x00, 0x0F, 0x00, 0x14, 0x00, 0x00, 0x00}, nullptr},
      {{}, nullptr},
  };
  for (const auto& c : cases) {
    const char* text = NetworkBlockText(LastNetworkBlock(c.read.data(), c.read.size()));
    EXPECT_STREQ(text, c.text) << ::testing::PrintToString(c.read);
  }
}

TEST(NetworkStatusRead, DrawerFollowsTheMajorityOfOneRead) {
  const Case cases[] = {
      {"two low, one high",
       Flags(0, 0, 0, 0),
       {0x10, 0, 0, 0, 0x14, 0, 0, 0, 0x10, 0, 0, 0},
       Flags(0, 0, 0, 1),
       false},
      {"two high, one low",
       Flags(0, 0, 0, 1),
       {0x14, 0, 0, 0, 0x10, 0, 0, 0, 0x14, 0, 0, 0},
       Flags(0, 0, 0, 0),
       false},
      // A tie leaves the drawer (and asks for status back again: below).
      {"14 after 10: a tie", Flags(0, 0, 0, 0), {0x10, 0, 0, 0, 0x14, 0, 0, 0}, kHealthy, false},
      {"10 after 14: a tie",
       Flags(0, 0, 0, 1),
       {0x14, 0, 0, 0, 0x10, 0, 0, 0},
       Flags(0, 0, 0, 1),
       false},
      // The vote is taken only when the last block is a clean online one.
      {"last block paper end: no vote",
       Flags(0, 0, 0, 0),
       {0x10, 0, 0, 0, 0x10, 0, 0, 0, 0x14, 0x00, 0x0F, 0x00},
       Flags(0, 1, 0, 0),
       false},
      {"cover open blocks do not vote",
       Flags(0, 0, 0, 0),
       {0x30, 0, 0, 0, 0x34, 0, 0, 0, 0x10, 0, 0, 0},
       Flags(0, 0, 0, 1),
       false},
  };
  for (const Case& c : cases) ExpectRead(DecodeNetworkStatusRead, c);
}

// Only a tie asks for status back at once; the printer stays online meanwhile (an offline
// printer is reported off).
TEST(NetworkStatusRead, OnlyATieAsksForStatusBackAtOnce) {
  const struct {
    Bytes read;
    bool asks;
  } cases[] = {
      {{0x10, 0, 0, 0, 0x14, 0, 0, 0}, true},
      {{0x14, 0, 0, 0, 0x10, 0, 0, 0, 0x14, 0, 0, 0, 0x10, 0, 0, 0}, true},
      {{0x10, 0, 0, 0, 0x14, 0, 0, 0, 0x10, 0, 0, 0}, false},
      {{0x10, 0, 0, 0, 0x14, 0x00, 0x0F, 0x00}, false},
  };
  for (const auto& c : cases) {
    PrinterFlags f = kHealthy;
    const StatusReadResult r = DecodeNetworkStatusRead(c.read.data(), c.read.size(), true, f);
    EXPECT_EQ(c.asks, r.statusBackNow) << ::testing::PrintToString(c.read);
    EXPECT_EQ(0, f.offline) << ::testing::PrintToString(c.read);
  }
}

TEST(NetworkStatusRead, ProcessIdReplyInEachPlace) {
  const Bytes id = {'7', '0', '0', 'F', 'F', 'F', 0x00};  // '7' first, 'F' sixth
  auto join = [](std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  const Bytes block = {0x14, 0x00, 0x00, 0x00};
  const Case cases[] = {
      {"alone: no status flag changes", kCover, id, kCover, true},
      {"in front of a block", kCover, join({id, block}), kHealthy, true},
      {"behind a block", kCover, join({block, id}), kHealthy, true},
      {"between two blocks", kClaimed, join({block, id, block}), kHealthy, true},
      {"a '7' without 'F' sixth is no reply", kCover, {'7', 0, 0, 0, 0, 0, 0}, kCover, false},
  };
  for (const Case& c : cases) ExpectRead(DecodeNetworkStatusRead, c);
}

TEST(NetworkStatusRead, ReplyBytesAndCarryAsEveryDecoderSplitsThem) {
  // A DLE EOT reply behind a block is kept for the caller who asked; a block cut off at the end
  // waits for the next read.
  const Bytes read = {0x14, 0x00, 0x00, 0x00, 0x12, 0x30, 0x00};
  PrinterFlags f = kClaimed;
  const StatusReadResult r = DecodeNetworkStatusRead(read.data(), read.size(), true, f);
  ASSERT_EQ(r.replyCount, 1);
  EXPECT_EQ(r.replies[0], 0x12);
  EXPECT_EQ(r.carry, 2u);
  ExpectFlags(f, kHealthy, "before the cut block");
  const Bytes rest = {0x30, 0x00, 0x00, 0x00};
  DecodeNetworkStatusRead(rest.data(), rest.size(), true, f);
  ExpectFlags(f, kCover, "the cut block, whole");
}

TEST(NetworkStatusRead, TheReferenceReadingKeepsItsOwnRules) {
  // The port's own cover-open value means nothing to the interface's reading.
  const Bytes read = {0x34, 0x00, 0x00, 0x00};
  PrinterFlags reference = kHealthy, network = kHealthy;
  DecodeStatusRead(read.data(), read.size(), true, reference);
  DecodeNetworkStatusRead(read.data(), read.size(), true, network);
  ExpectFlags(reference, kHealthy, "reference");
  ExpectFlags(network, kCover, "network");
}

TEST(EchoCheck, ReplyCountsOnlyFromThePrinterAddress) {
  const uint32_t printer = 0x0100007F;  // 127.0.0.1 in network order
  struct EchoCase {
    unsigned long replies, status;
    uint32_t from;
    bool counts;
  } const cases[] = {
      {1, 0, printer, true},     {0, 0, printer, false}, {1, 11010, printer, false},
      {1, 0, 0x0200007F, false}, {2, 0, printer, true},
  };
  for (const EchoCase& c : cases)
    EXPECT_EQ(net::EchoReplyCounts(c.replies, c.status, c.from, printer), c.counts)
        << c.replies << " " << c.status << " " << c.from;
}

}  // namespace
