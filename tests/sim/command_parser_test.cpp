/*
 * Tests MeasureCommand and the streaming CommandParser against a table of complete commands, each
 * with its expected name and real-time flag. MeasureCommand must report the full length, answer
 * NeedMore for every shorter prefix, and ignore whatever follows. CommandParser is fed the whole
 * table in chunks of several sizes and must give the same commands, with every byte in exactly one
 * command. Payloads are made of DLE EOT bytes, so a parser that took them as requests instead of
 * counting the declared length would cut the command short.
 */
#include "sim/command_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "transport/protocol/identity.h"

namespace escpos {
namespace sim {
namespace {

using Bytes = std::vector<uint8_t>;

// Concatenates the parts in order.
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Image data made of nothing but real-time requests, the worst case for a parser that guesses.
Bytes Requests(size_t n) {
  Bytes b;
  while (b.size() < n) {
    // Whole 10 04 01 triples are appended, then cut back to n, so Requests(6) is two whole
    // requests and Requests(5) ends partway through one.
    for (uint8_t x : {0x10, 0x04, 0x01}) b.push_back(x);
  }
  b.resize(n);
  return b;
}

// what labels the trace, name is the expected CommandShape name, and realTime is the expected
// real-time flag.
struct LengthCase {
  const char* what;
  Bytes command;
  const char* name;
  bool realTime;
};

// Payload lengths follow the declared sizes: in "GS v 0, 2 x 3 bytes" the bytes 02 00 and 03 00
// give 2 times 3, which is 6; 2C 01 is 300; ESC * with mode 21 and 2 columns takes 3 bytes a
// column, which is 6; in ESC & with y=3 the first character is 2 wide (6 bytes) and the next is 1
// wide (3 bytes); GS ( k with pL=6 covers 31 50 30 plus 3 data bytes.
std::vector<LengthCase> LengthCases() {
  // The random bytes begin with 10 04 02, a status request, and the rest are zero, so the
  // challenge tests the same trap as the padded payloads.
  const IdentityChallenge challenge = [] {
    const uint8_t r[kIdentityRandomSize] = {0x10, 0x04, 0x02};
    return MakeIdentityChallenge(r);
  }();
  // Commands without payload padding have fixed or self-terminated lengths: "GS k NUL-terminated"
  // carries 10 04 01 before its 00 terminator, and "DLE EOT 7" takes one more argument byte than
  // DLE EOT 1.
  return {
      {"drawer kick", {0x1B, 0x70, 0x30, 0x32, 0x64}, "ESC p", false},
      {"DLE EOT 1", {0x10, 0x04, 0x01}, "DLE EOT", true},
      {"DLE EOT 7 with its argument", {0x10, 0x04, 0x07, 0x01}, "DLE EOT", true},
      {"DLE DC4 pulse", {0x10, 0x14, 0x01, 0x00, 0x05}, "DLE DC4", true},
      {"DLE DC4 clear buffers",
       {0x10, 0x14, 0x08, 0x01, 0x03, 0x14, 0x01, 0x06, 0x02, 0x08},
       "DLE DC4",
       true},
      {"DLE ENQ", {0x10, 0x05, 0x02}, "DLE ENQ", true},
      {"GS v 0, 2 x 3 bytes", Cat({{0x1D, 0x76, 0x30, 0x00, 0x02, 0x00, 0x03, 0x00}, Requests(6)}),
       "GS v 0", false},
      {"GS v 0, 300 x 1 bytes",
       Cat({{0x1D, 0x76, 0x30, 0x00, 0x2C, 0x01, 0x01, 0x00}, Requests(300)}), "GS v 0", false},
      {"ESC * 8-dot, 3 columns", Cat({{0x1B, 0x2A, 0x01, 0x03, 0x00}, Requests(3)}), "ESC *",
       false},
      {"ESC * 24-dot, 2 columns", Cat({{0x1B, 0x2A, 0x21, 0x02, 0x00}, Requests(6)}), "ESC *",
       false},
      {"GS * 1 x 2", Cat({{0x1D, 0x2A, 0x01, 0x02}, Requests(16)}), "GS *", false},
      {"GS ( k store QR data", Cat({{0x1D, 0x28, 0x6B, 0x06, 0x00, 0x31, 0x50, 0x30}, Requests(3)}),
       "GS ( k", false},
      {"GS ( L with pH", Cat({{0x1D, 0x28, 0x4C, 0x2C, 0x01}, Requests(300)}), "GS ( L", false},
      {"GS 8 L", Cat({{0x1D, 0x38, 0x4C, 0x05, 0x00, 0x00, 0x00}, Requests(5)}), "GS 8 L", false},
      {"process identifier",
       {0x1D, 0x28, 0x48, 0x06, 0x00, 0x30, 0x30, 0x46, 0x46, 0x46, 0x46},
       "GS ( H",
       false},
      {"identity challenge", Bytes(challenge.begin(), challenge.end()), "GS ( H", false},
      {"GS k NUL-terminated", {0x1D, 0x6B, 0x04, 0x10, 0x04, 0x01, 0x00}, "GS k", false},
      {"GS k with length byte", Cat({{0x1D, 0x6B, 0x49, 0x05}, Requests(5)}), "GS k", false},
      {"FS p", {0x1C, 0x70, 0x01, 0x30}, "FS p", false},
      {"FS q two images",
       Cat({{0x1C, 0x71, 0x02, 0x01, 0x00, 0x01, 0x00},
            Requests(8),
            {0x01, 0x00, 0x02, 0x00},
            Requests(16)}),
       "FS q", false},
      {"ESC # LOGO W",
       Cat({{0x1B, 0x23, 'L', 'O', 'G', 'O', 'W', 0x01, 0x02, 0x00, 0x01, 0x00}, Requests(16)}),
       "ESC # LOGO W", false},
      {"ESC # LOGO P", {0x1B, 0x23, 'L', 'O', 'G', 'O', 'P', 0x01, 0x33}, "ESC # LOGO P", false},
      {"ESC D tab stops", {0x1B, 0x44, 0x08, 0x10, 0x18, 0x00}, "ESC D", false},
      {"ESC & two characters",
       Cat({{0x1B, 0x26, 0x03, 0x41, 0x42, 0x02}, Requests(6), {0x01}, Requests(3)}), "ESC &",
       false},
      {"ESC W print area", {0x1B, 0x57, 0, 0, 0, 0, 0, 2, 0xE0, 1}, "ESC W", false},
      {"GS V feed and cut", {0x1D, 0x56, 0x42, 0x00}, "GS V", false},
      {"GS V cut", {0x1D, 0x56, 0x01}, "GS V", false},
      {"GS a", {0x1D, 0x61, 0xFF}, "GS a", false},
      {"ESC ( A beeper", {0x1B, 0x28, 0x41, 0x03, 0x00, 0x61, 0x01, 0x01}, "ESC (", false},
      {"GS Q 0", Cat({{0x1D, 0x51, 0x30, 0x00, 0x01, 0x00, 0x02, 0x00}, Requests(2)}), "GS Q 0",
       false},
      {"FS g 1", Cat({{0x1C, 0x67, 0x31, 0x00, 0, 0, 0, 0, 0x03, 0x00}, Requests(3)}), "FS g 1",
       false},
      {"text", {'A'}, "TEXT", false},
      {"line feed", {0x0A}, "LF", false},
  };
}

TEST(MeasureCommand, KnowsTheWholeLengthAndNeverEndsEarly) {
  for (const auto& c : LengthCases()) {
    SCOPED_TRACE(c.what);
    const CommandShape whole = MeasureCommand(c.command.data(), c.command.size());
    ASSERT_EQ(whole.status, CommandShape::Complete);
    EXPECT_EQ(whole.length, c.command.size());
    EXPECT_STREQ(whole.name, c.name);
    EXPECT_EQ(whole.realTime, c.realTime);
    // Every proper prefix must ask for more, so the measurer never reports a command as complete
    // early.
    for (size_t n = 1; n < c.command.size(); ++n) {
      EXPECT_EQ(MeasureCommand(c.command.data(), n).status, CommandShape::NeedMore)
          << n << " bytes";
    }
    // What follows the command does not change its length.
    const Bytes more = Cat({c.command, {0x10, 0x04, 0x01, 0x1B}});
    // The appended bytes are a whole request followed by the start of an ESC command, and neither
    // may be counted in.
    EXPECT_EQ(MeasureCommand(more.data(), more.size()).length, c.command.size());
  }
}

// Consecutive TEXT commands are joined because a text run can be delivered in pieces when a chunk
// boundary falls inside it.
std::vector<ParsedCommand> ParseInChunks(const Bytes& stream, size_t chunk) {
  CommandParser p;
  std::vector<ParsedCommand> out;
  for (size_t at = 0; at < stream.size(); at += chunk) {
    const size_t n = std::min(chunk, stream.size() - at);
    p.Feed(stream.data() + at, n, [&](ParsedCommand&& c) {
      // Text runs may arrive split; join them as the printer's record does.
      if (c.name == "TEXT" && !out.empty() && out.back().name == "TEXT") {
        out.back().bytes.insert(out.back().bytes.end(), c.bytes.begin(), c.bytes.end());
      } else {
        out.push_back(std::move(c));
      }
    });
  }
  // The stream ends on a whole command, so nothing may be left waiting in the parser.
  EXPECT_EQ(p.PendingBytes(), 0u);
  return out;
}

TEST(CommandParser, SameCommandsWhateverTheChunks) {
  Bytes stream;
  std::vector<std::string> names;
  for (const auto& c : LengthCases()) {
    stream.insert(stream.end(), c.command.begin(), c.command.end());
    // "ok" plus a line feed after each case separates the commands; after the "text" case, 'A' and
    // "ok" form a single text run.
    stream.insert(stream.end(), {'o', 'k', 0x0A});
    names.push_back(c.name);
    names.push_back("TEXT");
    names.push_back("LF");
  }
  // Consecutive cases "text" + "ok" merge into one text run.
  std::vector<std::string> expected;
  // Consecutive TEXT names collapse into one, matching the joining done in ParseInChunks.
  for (const auto& n : names) {
    if (!(n == "TEXT" && !expected.empty() && expected.back() == "TEXT")) expected.push_back(n);
  }
  // The sizes run from one byte at a time to the whole stream, and the odd sizes 3 and 7 put chunk
  // boundaries at varied offsets inside commands.
  for (size_t chunk : {size_t(1), size_t(2), size_t(3), size_t(7), size_t(64), stream.size()}) {
    SCOPED_TRACE(chunk);
    const auto commands = ParseInChunks(stream, chunk);
    std::vector<std::string> got;
    Bytes joined;
    for (const auto& c : commands) {
      got.push_back(c.name);
      joined.insert(joined.end(), c.bytes.begin(), c.bytes.end());
    }
    EXPECT_EQ(got, expected);
    // Rebuilding the stream from the emitted bytes proves that no byte was dropped or repeated.
    EXPECT_EQ(joined, stream);  // every byte belongs to exactly one command
  }
}

TEST(CommandParser, ResetDropsAHalfReceivedCommand) {
  CommandParser p;
  // This GS v 0 header declares 16 times 16, or 256, data bytes. The trailing 10 04 are image
  // data, not a request, so nothing is emitted.
  const Bytes head{0x1D, 0x76, 0x30, 0x00, 0x10, 0x00, 0x10, 0x00, 0x10, 0x04};
  std::vector<std::string> names;
  auto sink = [&](ParsedCommand&& c) { names.push_back(c.name); };
  p.Feed(head.data(), head.size(), sink);
  EXPECT_TRUE(names.empty());
  // After Reset the half-received image is forgotten, so the next 10 04 01 is read as a fresh DLE
  // EOT rather than as image data.
  p.Reset();
  const Bytes request{0x10, 0x04, 0x01};
  p.Feed(request.data(), request.size(), sink);
  EXPECT_EQ(names, std::vector<std::string>{"DLE EOT"});
}

}  // namespace
}  // namespace sim
}  // namespace escpos
