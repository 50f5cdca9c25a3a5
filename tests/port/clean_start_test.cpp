// The bytes a new connection starts with, against the simulated printer's model of a printer
// that kept what the old connection left in it: whatever fragment it holds, the next line
// prints alone and whole, the next command is not swallowed, and the printer's answer to the
// clear is not read as a status block or a confirmation by any line's decoder.
#include "transport/protocol/clean_start.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "sim/printer_core.h"
#include "transport/protocol/network_status_read.h"
#include "transport/protocol/status_read.h"
#include "transport/protocol/usb_status_read.h"

namespace {

using Bytes = std::vector<uint8_t>;
using escpos::sim::PrinterCore;

Bytes CleanStartBytes(escpos::CleanStartKind kind = escpos::CleanStartKind::DropHeld) {
  uint8_t clean[escpos::kCleanStartLength];
  const size_t n = escpos::CleanStart(kind, clean);
  return Bytes(clean, clean + n);
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

struct Fragment {
  const char* what;
  Bytes bytes;  // the last bytes the printer received on the old connection
};

const Fragment kFragments[] = {
    {"half a line", Text("fault 031 abcdefgh")},
    {"a lone ESC", {0x1B}},
    {"a print mode without its parameter", {0x1B, 0x21}},
    {"a confirmation request's header", {0x1D, 0x28, 0x48}},
    {"a confirmation request's low count byte", {0x1D, 0x28, 0x48, 0x06}},
    {"half a confirmation request", {0x1D, 0x28, 0x48, 0x06, 0x00, 0x30, 0x30, 0x30}},
    {"a 2D code's low count byte", {0x1D, 0x28, 0x6B, 0xF0}},
    {"a drawer kick without its times", {0x1B, 0x70, 0x00}},
    {"a status back switch without its items", {0x1D, 0x61}},
    {"half a line, then a lone GS", {'a', 'b', 'c', 0x1D}},
};

class CleanStart : public ::testing::TestWithParam<Fragment> {};

TEST_P(CleanStart, TheNextLinePrintsAloneAndTheNextCommandIsHeard) {
  PrinterCore printer;
  uint64_t now = 1000;
  const auto send = [&](const Bytes& b) {
    printer.Receive(b.data(), b.size(), now);
    now += 10;
    printer.Advance(now);
  };
  send(Text("before\n"));
  send(GetParam().bytes);
  // The new connection: the clean start, the status thread's GS a, then the line written again.
  send(CleanStartBytes());
  send({0x1D, 0x61, 0xFF});
  send(Text("fault 031 abcdefghij\n"));
  const std::vector<std::string> expected = {"before", "fault 031 abcdefghij"};
  EXPECT_EQ(expected, printer.PrintedLines());
  EXPECT_EQ("", printer.CurrentLine());
  EXPECT_EQ(0xFF, printer.AutoStatusItems()) << "the status back switch was swallowed";
  EXPECT_EQ(0u, printer.PendingBytes());
  for (const auto& c : printer.Commands()) EXPECT_NE("ESC @", c.name) << "settings were reset";
}

// An impact printer's queue cannot write again what the printer held, so nothing is dropped:
// what it held prints as a line of its own, and the next line prints alone after it.
TEST(CleanStartImpact, PrintsWhatThePrinterHeldAsALineOfItsOwn) {
  PrinterCore printer(escpos::sim::Model::Impact);
  uint64_t now = 1000;
  for (const Bytes& b : {Text("held line\nhalf a li"), Bytes{0x1B},
                         CleanStartBytes(escpos::CleanStartKind::EndLine), Text("next line\n")}) {
    printer.Receive(b.data(), b.size(), now);
    now += 10;
  }
  const std::vector<std::string> expected = {"held line", "half a li", "next line"};
  EXPECT_EQ(expected, printer.PrintedLines());
  EXPECT_EQ(0u, printer.PendingBytes());
}

INSTANTIATE_TEST_SUITE_P(Fragments, CleanStart, ::testing::ValuesIn(kFragments),
                         [](const ::testing::TestParamInfo<Fragment>& info) {
                           std::string name;
                           for (const char* p = info.param.what; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

// The printer's answer to the clear, followed by what comes next on the line.
using Decoder = escpos::StatusReadResult (*)(const uint8_t*, size_t, bool, escpos::PrinterFlags&);

struct DecoderCase {
  const char* line;
  Decoder decode;
};

const DecoderCase kDecoders[] = {
    {"serial_and_parallel", escpos::DecodeStatusRead},
    {"usb", escpos::DecodeUsbStatusRead},
    {"network", escpos::DecodeNetworkStatusRead},
};

class ClearAnswer : public ::testing::TestWithParam<DecoderCase> {};

TEST_P(ClearAnswer, IsNeitherABlockNorAConfirmation) {
  const Bytes answer{0x37, 0x25, 0x00};
  // The answer alone, then with a cover-open block behind it, then with a confirmation.
  escpos::PrinterFlags f;
  escpos::StatusReadResult r = GetParam().decode(answer.data(), answer.size(), true, f);
  EXPECT_EQ(0, r.blocks);
  EXPECT_LT(r.lastConfirmation, 0);
  EXPECT_EQ(0, r.replyCount);

  Bytes withBlock = answer;
  for (uint8_t b : {0x38, 0x00, 0x00, 0x00}) withBlock.push_back(b);
  escpos::PrinterFlags g;
  r = GetParam().decode(withBlock.data(), withBlock.size(), true, g);
  EXPECT_EQ(1, r.blocks);
  EXPECT_EQ(1, g.coverOpen);
  EXPECT_EQ(0u, r.carry);

  Bytes withConfirmation = answer;
  for (uint8_t b : {0x37, 0x22, 0x30, 0x34, 0x32, 0x46, 0x00}) withConfirmation.push_back(b);
  escpos::PrinterFlags h;
  r = GetParam().decode(withConfirmation.data(), withConfirmation.size(), true, h);
  EXPECT_EQ(42, r.lastConfirmation);
  EXPECT_EQ(0, r.blocks);
}

INSTANTIATE_TEST_SUITE_P(Lines, ClearAnswer, ::testing::ValuesIn(kDecoders),
                         [](const ::testing::TestParamInfo<DecoderCase>& info) {
                           return std::string(info.param.line);
                         });

}  // namespace
