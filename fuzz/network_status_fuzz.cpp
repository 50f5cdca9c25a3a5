// Fuzz target over the Ethernet printer's status decoder: it splits every read as the reference
// decoder does, keeps its flags 0 or 1, and reads a run of whole blocks exactly as the port's
// rule for the last block and the drawer vote say (with the interface's values taken as well).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "transport/protocol/network_status_read.h"
#include "transport/protocol/status_read.h"

using namespace escpos;

namespace {

void Require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "network decoder property broken: %s\n", what);
    std::abort();
  }
}

bool IsFlag(int v) { return v == 0 || v == 1; }

// The port's rule for the last block of a read made of whole blocks; false when it changes
// nothing.
bool LastBlockRule(const std::vector<uint8_t>& read, PrinterFlags& f) {
  const size_t n = read.size();
  const uint8_t a = read[n - 4], b = read[n - 3], c = read[n - 2], d = read[n - 1];
  const bool online = a == 0x10 || a == 0x14;
  const bool cover = a == 0x30 || a == 0x34 || a == 0x38 || a == 0x3C;
  const bool paperFirst = online || a == 0x18 || a == 0x1C;
  const bool normal = b == 0 && ((c == 0 && d == 0) || (c == 0 && d == 0x0F) || (c == 3 && d == 0x0F));
  if (normal && online) {
    int low = 0, high = 0;
    for (size_t i = n; i >= 4; i -= 4) {
      low += read[i - 4] == 0x10;
      high += read[i - 4] == 0x14;
    }
    f.coverOpen = f.paperEnd = 0;
    f.offline = low == high;   // a tie asks for status back again
    if (low != high) f.drawerState = low > high;
    return true;
  }
  const int askAgain = (a & 0x08) != 0;   // the interface's values carry the offline bit
  if (cover) {
    f.coverOpen = 1;
    f.paperEnd = 0;
    f.offline = askAgain;
    return true;
  }
  if (normal) return false;
  if (c == 0x0F && paperFirst) {
    f.paperEnd = 1;
    f.coverOpen = 0;
    f.offline = askAgain;
    return true;
  }
  if (c == 0x03 && online) {
    f.coverOpen = f.paperEnd = f.offline = 0;
    return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t ctl = data[0];
  const uint8_t* bytes = data + 1;
  const size_t n = size - 1;
  PrinterFlags start;
  start.coverOpen = ctl & 1;
  start.paperEnd = (ctl >> 1) & 1;
  start.offline = (ctl >> 2) & 1;
  start.drawerState = (ctl >> 3) & 1;
  const bool thermal = (ctl >> 4) & 1;

  PrinterFlags net = start, ref = start;
  const StatusReadResult r = DecodeNetworkStatusRead(bytes, n, thermal, net);
  const StatusReadResult s = DecodeStatusRead(bytes, n, thermal, ref);
  Require(IsFlag(net.coverOpen) && IsFlag(net.paperEnd) && IsFlag(net.offline) &&
              IsFlag(net.drawerState),
          "flags stay 0 or 1");
  Require(r.blocks == s.blocks && r.carry == s.carry && r.processIdSeen == s.processIdSeen &&
              r.replyCount == s.replyCount,
          "the read is split as every decoder splits it");
  for (int i = 0; i < r.replyCount; ++i) Require(r.replies[i] == s.replies[i], "same replies");
  Require(r.pendingDrawerState == -1, "the vote decides the drawer at once");

  // The same bytes shaped into whole blocks: first bytes from the block starts, the rest with
  // the bits that no block byte carries cleared.
  static const uint8_t kFirst[8] = {0x10, 0x14, 0x18, 0x1C, 0x30, 0x34, 0x38, 0x3C};
  std::vector<uint8_t> blocks;
  for (size_t i = 0; i + 4 <= n; i += 4) {
    blocks.push_back(kFirst[bytes[i] & 7]);
    for (int k = 1; k < 4; ++k) blocks.push_back(static_cast<uint8_t>(bytes[i + k] & 0x6F));
  }
  if (!blocks.empty()) {
    PrinterFlags got = start, want = start;
    const StatusReadResult b = DecodeNetworkStatusRead(blocks.data(), blocks.size(), true, got);
    Require(b.blocks == static_cast<int>(blocks.size() / 4) && b.carry == 0, "whole blocks");
    if (LastBlockRule(blocks, want))
      Require(got.coverOpen == want.coverOpen && got.paperEnd == want.paperEnd &&
                  got.offline == want.offline && got.drawerState == want.drawerState,
              "the last block's rule and the drawer vote");
  }
  return 0;
}
