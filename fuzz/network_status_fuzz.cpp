// Fuzz target over the Ethernet printer's status decoder: it splits every read as the reference
// decoder does, keeps its flags 0 or 1, and reads a run of whole blocks exactly as the port's
// rule for the last block and the drawer vote say (with the interface's values taken as well),
// naming the rule the last block matched.
#include <cstdint>
#include <vector>

#include "fuzz/status_fuzz_support.h"
#include "transport/protocol/network_status_read.h"
#include "transport/protocol/status_read.h"

using namespace escpos;
using status_fuzz::Require;

namespace {

// The rule the last block of a read made of whole blocks matches.
NetworkBlock LastBlockName(const std::vector<uint8_t>& read) {
  const size_t n = read.size();
  const uint8_t a = read[n - 4], b = read[n - 3], c = read[n - 2], d = read[n - 1];
  const bool online = a == 0x10 || a == 0x14;
  const bool normal = status_fuzz::NormalBlock(b, c, d);
  if (a == 0x30 || a == 0x34 || a == 0x38 || a == 0x3C)
    return normal ? NetworkBlock::CoverOpen : NetworkBlock::CoverOpenOther;
  if (normal) {
    if (!online) return NetworkBlock::None;
    return c == 0x03 ? NetworkBlock::OnlineNearEnd : NetworkBlock::Online;
  }
  if (c == 0x0F && (online || a == 0x18 || a == 0x1C)) return NetworkBlock::PaperEnd;
  if (c == 0x03 && online) return NetworkBlock::NearEndOther;
  return NetworkBlock::None;
}

// The port's rule for the last block of a read made of whole blocks; false when it changes
// nothing.
bool LastBlockRule(const std::vector<uint8_t>& read, PrinterFlags& f) {
  const size_t n = read.size();
  const uint8_t a = read[n - 4], b = read[n - 3], c = read[n - 2], d = read[n - 1];
  const bool online = a == 0x10 || a == 0x14;
  const bool cover = a == 0x30 || a == 0x34 || a == 0x38 || a == 0x3C;
  const bool paperFirst = online || a == 0x18 || a == 0x1C;
  const bool normal = status_fuzz::NormalBlock(b, c, d);
  if (normal && online) {
    const status_fuzz::DrawerVote v = status_fuzz::CountDrawerVote(read);
    f.coverOpen = f.paperEnd = f.offline = 0;  // a tie asks for status back, online
    if (v.low != v.high) f.drawerState = v.low > v.high;
    return true;
  }
  const int askAgain = (a & 0x08) != 0;  // the interface's values carry the offline bit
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
  const status_fuzz::Start start = status_fuzz::StartFrom(data[0]);
  const uint8_t* bytes = data + 1;
  const size_t n = size - 1;

  const status_fuzz::Reading read =
      status_fuzz::ReadBothWays(DecodeNetworkStatusRead, start, bytes, n);
  Require(read.result.processIdSeen == read.reference.processIdSeen,
          "same process-identifier verdict");

  // The same bytes shaped into whole blocks.
  const std::vector<uint8_t> blocks = status_fuzz::ShapeBlocks(bytes, n);
  if (!blocks.empty()) {
    PrinterFlags got = start.flags, want = start.flags;
    const StatusReadResult whole =
        status_fuzz::ReadWholeBlocks(DecodeNetworkStatusRead, blocks, got);
    const NetworkBlock last = LastBlockName(blocks);
    Require(LastNetworkBlock(blocks.data(), blocks.size()) == last,
            "the last block's rule is named");
    const status_fuzz::DrawerVote vote = status_fuzz::CountDrawerVote(blocks);
    const bool votes = last == NetworkBlock::Online || last == NetworkBlock::OnlineNearEnd;
    Require(whole.statusBackNow == (votes && vote.low == vote.high),
            "status back is asked for at once on a tie alone");
    if (LastBlockRule(blocks, want))
      Require(status_fuzz::SameFlags(got, want), "the last block's rule and the drawer vote");
  }
  return 0;
}
