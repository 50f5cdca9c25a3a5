// Fuzz target over the status decoders. Built with libFuzzer it is driven by the fuzzer; built
// plainly (the default) its main() runs the seeds and a fixed number of pseudo-random inputs, so
// that the sanitizers of the host tree see every decoder path in an ordinary test run.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "transport/protocol/drawer_sensor.h"
#include "transport/protocol/status_bytes.h"
#include "transport/protocol/status_read.h"

using namespace escpos;

namespace {

void Require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "decoder property broken: %s\n", what);
    std::abort();
  }
}

bool IsFlag(int v) { return v == 0 || v == 1; }

int FinalDrawer(const PrinterFlags& f, const StatusReadResult& r) {
  return r.pendingDrawerState >= 0 ? r.pendingDrawerState : f.drawerState;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // First byte: the starting flags and where to cut the rest in two reads.
  const uint8_t ctl = data[0];
  const uint8_t* bytes = data + 1;
  const size_t n = size - 1;

  PrinterFlags start;
  start.coverOpen = ctl & 1;
  start.paperEnd = (ctl >> 1) & 1;
  start.offline = (ctl >> 2) & 1;
  start.drawerState = (ctl >> 3) & 1;

  for (int thermal = 0; thermal < 2; ++thermal) {
    PrinterFlags whole = start;
    const StatusReadResult all = DecodeStatusRead(bytes, n, thermal != 0, whole);
    Require(IsFlag(whole.coverOpen) && IsFlag(whole.paperEnd) && IsFlag(whole.offline) &&
                IsFlag(whole.drawerState),
            "flags stay 0 or 1");
    Require(all.carry <= n && all.carry < 7, "carry is a short tail");
    Require(all.replyCount >= 0 && all.replyCount <= StatusReadResult::kMaxReplies, "reply count");
    for (int i = 0; i < all.replyCount; ++i) Require(IsStatusReplyByte(all.replies[i]), "replies");
    Require(all.pendingDrawerState == -1 || IsFlag(all.pendingDrawerState), "pending drawer");

    if (thermal && n > 0) {
      // Two reads cut anywhere, with the carry kept, end as one read does.
      const size_t cut = (static_cast<size_t>(ctl) * 7919u) % n;
      PrinterFlags f = start;
      const StatusReadResult a = DecodeStatusRead(bytes, cut, true, f);
      if (a.pendingDrawerState >= 0) f.drawerState = a.pendingDrawerState;
      std::vector<uint8_t> rest(bytes + (cut - a.carry), bytes + n);
      const StatusReadResult b = DecodeStatusRead(rest.data(), rest.size(), true, f);
      Require(a.blocks + b.blocks == all.blocks, "block count independent of the cut");
      Require((a.processIdSeen || b.processIdSeen) == all.processIdSeen, "id reply independent");
      Require(f.coverOpen == whole.coverOpen && f.paperEnd == whole.paperEnd &&
                  f.offline == whole.offline,
              "fault flags independent of the cut");
      Require(FinalDrawer(f, b) == FinalDrawer(whole, all), "drawer independent of the cut");
    }
  }

  const ProbeReply p = DecodeClaimProbeReply(bytes, n);
  Require(n >= 3 || p.verdict == ProbeVerdict::Incomplete, "probe needs three bytes");
  Require(p.drawerPinLow >= -1 && p.drawerPinLow <= 1, "pin state");
  for (size_t i = 0; i < n; ++i)
    Require(IsFlag(DrawerOpenFromReply(bytes[i], ctl & 1, (ctl >> 1) & 1)), "drawer sensor");
  return 0;
}

#ifndef FUZZING_WITH_LIBFUZZER
int main(int argc, char** argv) {
  // Seeds: the replies the printer really sends, alone and run together.
  const std::vector<std::vector<uint8_t>> seeds = {
      {0x00, 0x10, 0, 0, 0},
      {0x08, 0x10, 0, 0, 0, 0x14, 0, 0, 0},
      {0x03, 0x3C, 0, 0, 0, 0x18, 0, 0x0F, 0, 0x14, 0, 0x03, 0x0F},
      {0x41, 0x14, 0, 0, 0x0F, 0x37, 0x22, 0x46, 0x46, 0x46, 0x46, 0x00, 0x12},
      {0x05, 0x12, 0x16, 0x72, 0x14, 0x00, 0x0F, 0x00, 0x12, 0x12, 0x12},
      {0x00, 0x0D},
  };
  for (const auto& s : seeds) LLVMFuzzerTestOneInput(s.data(), s.size());

  unsigned long runs = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 200000;
  uint32_t x = 0x2545F491u;
  auto next = [&x] { x ^= x << 13; x ^= x >> 17; x ^= x << 5; return x; };
  // Mostly bytes the decoders know, so that the inputs reach deep into the rules.
  static const uint8_t kAlphabet[] = {0x10, 0x14, 0x18, 0x1C, 0x38, 0x3C, 0x00, 0x03, 0x0F,
                                      0x12, 0x16, 0x72, 0x37, 0x22, 0x46, 0x0D, 0x20, 0xFF};
  std::vector<uint8_t> in;
  for (unsigned long r = 0; r < runs; ++r) {
    in.resize(1 + next() % 40);
    for (auto& b : in)
      b = (next() & 3) ? kAlphabet[next() % sizeof kAlphabet] : static_cast<uint8_t>(next());
    LLVMFuzzerTestOneInput(in.data(), in.size());
  }
  std::printf("%lu inputs, no property broken\n", runs);
  return 0;
}
#endif
