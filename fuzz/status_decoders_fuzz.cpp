// Fuzz target over the status decoders: what the status thread reads, the claim probe's reply
// and the drawer sensor, with the properties every answer must have.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "fuzz/status_fuzz_support.h"
#include "transport/protocol/drawer_sensor.h"
#include "transport/protocol/identity.h"
#include "transport/protocol/status_bytes.h"
#include "transport/protocol/status_read.h"

using namespace escpos;
using status_fuzz::IsFlag;
using status_fuzz::Require;

namespace {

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

  const PrinterFlags start = status_fuzz::StartFrom(ctl).flags;

  for (int thermal = 0; thermal < 2; ++thermal) {
    PrinterFlags whole = start;
    const StatusReadResult all = DecodeStatusRead(bytes, n, thermal != 0, whole);
    Require(status_fuzz::FlagsAreFlags(whole), "flags stay 0 or 1");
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

  // The identity answer is found exactly where a plain search finds it.
  if (n >= kIdentityRandomSize) {
    const IdentityAnswer expected = ExpectedIdentityAnswer(MakeIdentityChallenge(bytes));
    const uint8_t* rest = bytes + kIdentityRandomSize;
    const size_t restSize = n - kIdentityRandomSize;
    bool present = false;
    for (size_t i = 0; !present && i + expected.size() <= restSize; ++i)
      present = std::equal(expected.begin(), expected.end(), rest + i);
    Require(FindIdentityAnswer(rest, restSize, expected) == present, "identity answer search");
  }
  return 0;
}
