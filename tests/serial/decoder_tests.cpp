// Table tests of the portable status decoders: what each printer reply means to the port.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/status_read_cases.h"
#include "transport/protocol/drawer_kick.h"
#include "transport/protocol/drawer_sensor.h"
#include "transport/protocol/status_bytes.h"
#include "transport/protocol/status_read.h"

using namespace escpos;
using Bytes = std::vector<uint8_t>;

namespace {

struct ProbeCase {
  const char* what;
  Bytes read;
  ProbeVerdict verdict;
  int pinLow;
};

TEST(ClaimProbeReply, Table) {
  const ProbeCase cases[] = {
      {"healthy, pin 3 low", {0x12, 0x12, 0x12}, ProbeVerdict::Ready, 1},
      {"healthy, pin 3 high", {0x16, 0x12, 0x12}, ProbeVerdict::Ready, 0},
      {"cover open", {0x16, 0x16, 0x12}, ProbeVerdict::CoverOpen, 0},
      {"paper end", {0x16, 0x12, 0x72}, ProbeVerdict::PaperEnd, 0},
      {"cover tested before paper", {0x12, 0x16, 0x72}, ProbeVerdict::CoverOpen, 1},
      {"three loose bytes taken as they are", {0x12, 0x00, 0x00}, ProbeVerdict::Ready, 1},
      {"loose cover open", {0x16, 0x04, 0x00}, ProbeVerdict::CoverOpen, 0},
      {"loose paper end", {0x16, 0x00, 0x60}, ProbeVerdict::PaperEnd, 0},
      {"stale bytes in front", {0x00, 0x0F, 0x16, 0x12, 0x12}, ProbeVerdict::Ready, 0},
      {"unknown first reply keeps the pin", {0x1A, 0x12, 0x12}, ProbeVerdict::Ready, -1},
      {"two bytes: wait", {0x12, 0x12}, ProbeVerdict::Incomplete, -1},
      {"nothing", {}, ProbeVerdict::Incomplete, -1},
      // A stale block of a healthy printer must not read as cover open (its c byte has 0x04).
      {"stale block, replies not here yet", {0x14, 0x00, 0x0F, 0x00}, ProbeVerdict::Incomplete, -1},
      {"stale block then part of the replies",
       {0x14, 0x00, 0x0F, 0x00, 0x12, 0x12},
       ProbeVerdict::Incomplete,
       -1},
      {"stale block then the replies",
       {0x14, 0x00, 0x0F, 0x00, 0x12, 0x12, 0x12},
       ProbeVerdict::Ready,
       1},
      {"a stale block in front of each reply",
       {0x14, 0x00, 0x0F, 0x00, 0x16, 0x14, 0x00, 0x0F, 0x00, 0x12, 0x14, 0x00, 0x0F, 0x00, 0x72},
       ProbeVerdict::PaperEnd,
       0},
      {"only the last three replies count",
       {0x12, 0x16, 0x72, 0x16, 0x12, 0x12},
       ProbeVerdict::Ready,
       0},
  };
  for (const auto& c : cases) {
    const ProbeReply r = DecodeClaimProbeReply(c.read.data(), c.read.size());
    EXPECT_EQ(r.verdict, c.verdict) << c.what;
    EXPECT_EQ(r.drawerPinLow, c.pinLow) << c.what;
  }
}

TEST(DrawerSensor, ReplyThroughOpenLevel) {
  struct Case {
    uint8_t reply;
    int openLevel, current, open;
  } const cases[] = {
      {0x12, 1, 0, 1}, {0x12, 0, 1, 0}, {0x16, 0, 0, 1}, {0x16, 1, 1, 0},
      {0x1A, 1, 0, 0}, {0x1A, 1, 1, 1}, {0x00, 0, 1, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DrawerOpenFromReply(c.reply, c.openLevel, c.current), c.open)
        << std::hex << int(c.reply) << " level " << c.openLevel;
  // The raw state (1 = pin 3 low) follows the same rule.
  EXPECT_EQ(DrawerOpenFromRawState(1, 1), 1);
  EXPECT_EQ(DrawerOpenFromRawState(1, 0), 0);
  EXPECT_EQ(DrawerOpenFromRawState(0, 0), 1);
  EXPECT_EQ(DrawerOpenFromRawState(0, 7), 0);
}

TEST(DrawerKick, TimesInTwoMillisecondUnitsHeldToOneByte) {
  struct Case {
    bool pin5;
    long on, off;
    uint8_t m, t1, t2;
  } const cases[] = {
      {false, 100, 200, 0x30, 50, 100},
      {true, 100, 200, 0x31, 50, 100},
      {false, 1, 3, 0x30, 0, 1},  // a 1 ms setting rounds down to no pulse, as configured
      {false, 510, 511, 0x30, 255, 255},
      {false, 512, 600, 0x30, 255, 255},  // would wrap to 0 and 44 when taken modulo 256
      {false, 100000, -4, 0x30, 255, 0},
  };
  for (const auto& c : cases) {
    const auto k = DrawerKickCommand(c.pin5, c.on, c.off);
    const std::array<uint8_t, 5> want = {0x1B, 0x70, c.m, c.t1, c.t2};
    EXPECT_EQ(k, want) << c.on << "/" << c.off;
  }
}

// ---- status thread reads ----

struct ReadCase {
  const char* what;
  bool thermal;
  PrinterFlags before;
  Bytes read;
  PrinterFlags after;
  bool processId;
  int pending;  // drawer state applied at the next pass, -1 none
  size_t carry;
};

constexpr auto F = decoder_cases::Flags;

const ReadCase kReads[] = {
    {"pin 3 low opens", true, F(0, 0, 1, 0), {0x10, 0, 0, 0}, F(0, 0, 0, 1), false, -1, 0},
    {"pin 3 high closes", true, F(1, 1, 1, 1), {0x14, 0, 0, 0x0F}, F(0, 0, 0, 0), false, -1, 0},
    {"near end block is clean",
     true,
     F(0, 0, 1, 1),
     {0x14, 0, 0x03, 0x0F},
     F(0, 0, 0, 0),
     false,
     -1,
     0},
    {"cover open", true, F(0, 0, 0, 0), {0x3C, 0, 0, 0}, F(1, 0, 1, 0), false, -1, 0},
    {"cover open, not clean",
     true,
     F(0, 1, 0, 1),
     {0x38, 0x40, 0x0F, 0},
     F(1, 0, 1, 1),
     false,
     -1,
     0},
    {"paper end", true, F(0, 0, 0, 0), {0x18, 0, 0x0F, 0}, F(0, 1, 1, 0), false, -1, 0},
    {"near end, not clean: online, drawer kept",
     true,
     F(1, 1, 1, 1),
     {0x14, 0, 0x03, 0x00},
     F(0, 0, 0, 1),
     false,
     -1,
     0},
    {"unknown combination changes nothing",
     true,
     F(0, 1, 1, 1),
     {0x14, 0, 0x0C, 0},
     F(0, 1, 1, 1),
     false,
     -1,
     0},
    // Opened and closed between two reads: open now, closed at the next pass.
    {"open then closed",
     true,
     F(0, 0, 0, 0),
     {0x10, 0, 0, 0, 0x14, 0, 0, 0},
     F(0, 0, 0, 1),
     false,
     0,
     0},
    // Closed and opened again: the last block rules; the short close shows for one pass.
    {"closed then open",
     true,
     F(0, 0, 0, 1),
     {0x14, 0, 0, 0, 0x10, 0, 0, 0},
     F(0, 0, 0, 0),
     false,
     1,
     0},
    {"closed then open from closed",
     true,
     F(0, 0, 0, 0),
     {0x14, 0, 0, 0, 0x10, 0, 0, 0},
     F(0, 0, 0, 1),
     false,
     -1,
     0},
    {"open then closed from open",
     true,
     F(0, 0, 0, 1),
     {0x10, 0, 0, 0, 0x14, 0, 0, 0},
     F(0, 0, 0, 0),
     false,
     -1,
     0},
    {"cover closed again in the same read",
     true,
     F(0, 0, 0, 0),
     {0x3C, 0, 0, 0, 0x14, 0, 0, 0x0F},
     F(0, 0, 0, 0),
     false,
     -1,
     0},
    {"block then id reply",
     true,
     F(0, 0, 1, 0),
     {0x10, 0, 0, 0, 0x37, 0x22, 0x46, 0x46, 0x46, 0x46, 0},
     F(0, 0, 0, 1),
     true,
     -1,
     0},
    {"id reply then block",
     true,
     F(0, 0, 1, 0),
     {0x37, 0x22, 0x46, 0x46, 0x46, 0x46, 0, 0x3C, 0, 0, 0},
     F(1, 0, 1, 0),
     true,
     -1,
     0},
    {"id reply alone",
     true,
     F(0, 0, 0, 0),
     {0x37, 0x22, 0x46, 0x46, 0x46, 0x46, 0},
     F(0, 0, 0, 0),
     true,
     -1,
     0},
    {"reply bytes and garbage around a block",
     true,
     F(0, 0, 1, 1),
     {0x12, 0xFF, 0x14, 0, 0, 0, 0x16},
     F(0, 0, 0, 0),
     false,
     -1,
     0},
    {"block split at the end",
     true,
     F(0, 0, 1, 0),
     {0x10, 0, 0, 0, 0x3C, 0},
     F(0, 0, 0, 1),
     false,
     -1,
     2},
    {"id reply split at the end",
     true,
     F(0, 0, 0, 0),
     {0x37, 0x22, 0x46},
     F(0, 0, 0, 0),
     false,
     -1,
     3},
    {"a seven that cannot be the reply is no carry",
     true,
     F(0, 0, 0, 0),
     {0x37, 0x22, 0x46, 0x46, 0x46, 0x00},
     F(0, 0, 0, 0),
     false,
     -1,
     0},
    {"tail of a block cut off at the start",
     true,
     F(0, 0, 1, 0),
     {0x0F, 0x00, 0x14, 0, 0, 0},
     F(0, 0, 0, 0),
     false,
     -1,
     0},
    // The three bytes after a block's first byte always have bits 4 and 7 clear: a byte that
    // breaks this is no part of the block, whatever came in front of it.
    {"a stray byte in front of a block",
     true,
     F(0, 0, 0, 0),
     {0x10, 0x3C, 0, 0, 0},
     F(1, 0, 1, 0),
     false,
     -1,
     0},
    {"a block short of a byte, then the next block",
     true,
     F(0, 0, 0, 0),
     {0x3C, 0, 0, 0x14, 0, 0, 0x0F},
     F(0, 0, 0, 0),
     false,
     -1,
     0},
    {"a stray byte at the end that cannot begin a block is no carry",
     true,
     F(0, 0, 1, 0),
     {0x14, 0, 0, 0x0F, 0x10, 0xFF},
     F(0, 0, 0, 0),
     false,
     -1,
     0},
    {"impact id reply CR", false, F(0, 0, 0, 0), {0x0D}, F(0, 0, 0, 0), true, -1, 0},
    {"impact id reply space", false, F(0, 0, 0, 0), {0x31, 0x32, 0x20}, F(0, 0, 0, 0), true, -1, 0},
    {"impact: four bytes are no id reply",
     false,
     F(0, 0, 0, 0),
     {0x31, 0x32, 0x33, 0x0D},
     F(0, 0, 0, 0),
     false,
     -1,
     0},
    {"thermal: CR is no id reply", true, F(0, 0, 0, 0), {0x0D}, F(0, 0, 0, 0), false, -1, 0},
    {"impact: the 7-byte form is not the impact reply",
     false,
     F(0, 0, 0, 0),
     {0x37, 0x22, 0x46, 0x46, 0x46, 0x46, 0},
     F(0, 0, 0, 0),
     false,
     -1,
     0},
};

TEST(StatusRead, Table) {
  for (const auto& c : kReads) {
    const StatusReadResult r = decoder_cases::ExpectRead(DecodeStatusRead, c, c.thermal);
    EXPECT_EQ(r.pendingDrawerState, c.pending) << c.what;
    EXPECT_EQ(r.carry, c.carry) << c.what;
  }
}

TEST(StatusRead, StrayReplyBytesAreHandedOnInOrder) {
  const Bytes read = {0x16, 0x10, 0, 0, 0, 0x12, 0x37, 0x22, 0x46, 0x46, 0x46, 0x46, 0x00, 0x72};
  PrinterFlags f;
  const StatusReadResult r = DecodeStatusRead(read.data(), read.size(), true, f);
  ASSERT_EQ(r.replyCount, 3);
  EXPECT_EQ(r.replies[0], 0x16);
  EXPECT_EQ(r.replies[1], 0x12);
  EXPECT_EQ(r.replies[2], 0x72);
  EXPECT_TRUE(r.processIdSeen);
  EXPECT_EQ(f.drawerState, 1);

  // A block that lost a byte does not swallow the reply that follows it.
  const Bytes cut = {0x18, 0, 0x0F, 0x12, 0x14, 0, 0, 0};
  PrinterFlags g;
  const StatusReadResult s = DecodeStatusRead(cut.data(), cut.size(), true, g);
  ASSERT_EQ(s.replyCount, 1);
  EXPECT_EQ(s.replies[0], 0x12);
  EXPECT_EQ(s.blocks, 1);
}

// Feeding a stream in two reads, keeping the carry in front of the second, gives the same flags
// and the same id replies as the whole stream at once, wherever the stream is cut.
TEST(StatusRead, CarryMakesTheCutPointIrrelevant) {
  const Bytes stream = {0x14, 0,    0, 0x0F, 0x3C, 0,    0, 0,    0x37, 0x22, 0x46, 0x46,
                        0x46, 0x46, 0, 0x18, 0,    0x0F, 0, 0x10, 0,    0,    0};
  PrinterFlags whole;
  const auto all = DecodeStatusRead(stream.data(), stream.size(), true, whole);
  for (size_t cut = 1; cut < stream.size(); ++cut) {
    PrinterFlags f;
    const auto a = DecodeStatusRead(stream.data(), cut, true, f);
    if (a.pendingDrawerState >= 0) f.drawerState = a.pendingDrawerState;
    Bytes rest(stream.begin() + static_cast<long>(cut - a.carry), stream.end());
    const auto b = DecodeStatusRead(rest.data(), rest.size(), true, f);
    if (b.pendingDrawerState >= 0) f.drawerState = b.pendingDrawerState;
    EXPECT_EQ(a.processIdSeen || b.processIdSeen, all.processIdSeen) << "cut " << cut;
    EXPECT_EQ(f.coverOpen, whole.coverOpen) << "cut " << cut;
    EXPECT_EQ(f.paperEnd, whole.paperEnd) << "cut " << cut;
    EXPECT_EQ(f.drawerState, whole.drawerState) << "cut " << cut;
    EXPECT_EQ(a.blocks + b.blocks, all.blocks) << "cut " << cut;
  }
}

}  // namespace

// A read as long as the port's (264 bytes) full of confirmation replies keeps every one of them.
TEST(StatusRead, AReadFullOfConfirmationRepliesKeepsThemAll) {
  Bytes stream;
  for (int n = 0; n < 37; ++n)
    stream.insert(stream.end(), {0x37, 0x22, static_cast<uint8_t>('0' + n / 100),
                                 static_cast<uint8_t>('0' + n / 10 % 10),
                                 static_cast<uint8_t>('0' + n % 10), 'F', 0});
  ASSERT_LE(stream.size(), 264u);
  PrinterFlags f;
  const auto r = DecodeStatusRead(stream.data(), stream.size(), true, f);
  ASSERT_EQ(r.confirmationCount, 37);
  for (int n = 0; n < 37; ++n) EXPECT_EQ(r.confirmations[n], n);
}

// Confirmation requests carry a number; the replies to several of them in one read, between
// status blocks and cut anywhere, give the last number, and never the transaction's reply.
TEST(StatusRead, ConfirmationRepliesGiveTheLastNumberWhereverTheReadIsCut) {
  uint8_t request[11];
  ConfirmationRequest(1042, request);
  EXPECT_EQ(Bytes(request, request + 11),
            (Bytes{0x1D, 0x28, 0x48, 0x06, 0x00, 0x30, 0x30, '0', '4', '2', 'F'}));
  const Bytes stream = {0x37, 0x22, '0', '0', '7', 'F',  0,    0x14, 0,   0,   0x0F, 0x37, 0x22,
                        '0',  '0',  '8', 'F', 0,   0x37, 0x22, 'F',  'F', 'F', 'F',  0};
  PrinterFlags whole;
  const auto all = DecodeStatusRead(stream.data(), stream.size(), true, whole);
  EXPECT_EQ(all.lastConfirmation, 8);
  // Each of them, in order: one missing between two would be a request left unanswered.
  ASSERT_EQ(all.confirmationCount, 2);
  EXPECT_EQ(all.confirmations[0], 7);
  EXPECT_EQ(all.confirmations[1], 8);
  EXPECT_TRUE(all.processIdSeen);
  for (size_t cut = 1; cut < stream.size(); ++cut) {
    PrinterFlags f;
    const auto a = DecodeStatusRead(stream.data(), cut, true, f);
    Bytes rest(stream.begin() + static_cast<long>(cut - a.carry), stream.end());
    const auto b = DecodeStatusRead(rest.data(), rest.size(), true, f);
    EXPECT_EQ(b.lastConfirmation >= 0 ? b.lastConfirmation : a.lastConfirmation, 8)
        << "cut " << cut;
    EXPECT_TRUE(a.processIdSeen || b.processIdSeen) << "cut " << cut;
  }
}
