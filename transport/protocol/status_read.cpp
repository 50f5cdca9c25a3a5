#include "transport/protocol/status_read.h"

#include "transport/protocol/status_block.h"
#include "transport/protocol/status_bytes.h"

namespace escpos {

const uint8_t kProcessIdRequest[11] = {0x1D, 0x28, 0x48, 0x06, 0x00, 0x30,
                                       0x30, 0x46, 0x46, 0x46, 0x46};

void ConfirmationRequest(long number, uint8_t out[11]) {
  for (int i = 0; i < 11; ++i) out[i] = kProcessIdRequest[i];
  long n = number % kConfirmationNumbers;
  if (n < 0) n += kConfirmationNumbers;
  out[7] = static_cast<uint8_t>('0' + n / 100);
  out[8] = static_cast<uint8_t>('0' + n / 10 % 10);
  out[9] = static_cast<uint8_t>('0' + n % 10);
}

namespace {

constexpr uint8_t kIdFirst = 0x37, kIdSixth = 0x46;

// The second to fourth bytes of a block always have bits 4 and 7 clear. A block start followed
// by a byte that breaks this is a stray byte, or a block that lost bytes on the line; taking it
// with the next bytes as a block would misread them and swallow the block or reply they begin.
bool BlockTailPlausible(const uint8_t* tail, size_t count) {
  for (size_t i = 0; i < count && i < 3; ++i)
    if ((tail[i] & 0x90) != 0) return false;
  return true;
}

// One block's effect on the flags; the drawer state changes only through a normal online block.
void ApplyBlock(const uint8_t* blk, PrinterFlags& f) {
  const uint8_t a = blk[0], c = blk[2];
  const bool normal = IsNormalStatusBlock(blk);
  if (IsCoverOpenBlockStart(a)) {
    f.coverOpen = 1;
    f.paperEnd = 0;
    f.offline = 1;
    return;
  }
  if (normal && IsOnlineBlockStart(a)) {
    f.drawerState = a == kOnlinePinLow ? 1 : 0;
    ClearStatusFaults(f);
    return;
  }
  if (!normal && IsPaperEndBlock(a, c)) {
    f.coverOpen = 0;
    f.paperEnd = 1;
    f.offline = 1;
    return;
  }
  if (!normal && IsNearEndOnlineBlock(a, c)) ClearStatusFaults(f);
}

void KeepReply(StatusReadResult& r, uint8_t b) {
  if (r.replyCount == StatusReadResult::kMaxReplies) {
    for (int i = 1; i < r.replyCount; ++i) r.replies[i - 1] = r.replies[i];
    --r.replyCount;
  }
  r.replies[r.replyCount++] = b;
}

}  // namespace

StatusReadResult ScanStatusRead(const uint8_t* bytes, size_t count, bool thermal,
                                StatusBlockVisitor onBlock, void* context) {
  StatusReadResult r;
  if (bytes == nullptr || count == 0) return r;

  if (!thermal && count <= 3 && (bytes[count - 1] == 0x20 || bytes[count - 1] == 0x0D))
    r.processIdSeen = true;

  size_t i = 0;
  while (i < count) {
    const uint8_t b = bytes[i];
    const size_t left = count - i;
    if (thermal && b == kIdFirst) {
      if (left < kProcessIdReplyLength) {
        // The rest may still come, unless what is here already rules the reply out.
        if (left <= 5 || bytes[i + 5] == kIdSixth) {
          r.carry = left;
          break;
        }
      } else if (bytes[i + 5] == kIdSixth) {
        const uint8_t* id = bytes + i + 2;
        const bool number = id[0] >= '0' && id[0] <= '9' && id[1] >= '0' && id[1] <= '9' &&
                            id[2] >= '0' && id[2] <= '9';
        if (number) {
          r.lastConfirmation = (id[0] - '0') * 100 + (id[1] - '0') * 10 + (id[2] - '0');
          if (r.confirmationCount < StatusReadResult::kMaxConfirmations)
            r.confirmations[r.confirmationCount++] = r.lastConfirmation;
        } else r.processIdSeen = true;
        i += kProcessIdReplyLength;
        continue;
      }
      ++i;
      continue;
    }
    if (IsStatusBlockStart(b) && BlockTailPlausible(bytes + i + 1, left - 1)) {
      if (left < 4) {
        r.carry = left;
        break;
      }
      if (onBlock != nullptr) onBlock(bytes + i, context);
      ++r.blocks;
      i += 4;
      continue;
    }
    if (IsStatusReplyByte(b)) KeepReply(r, b);
    ++i;
  }
  return r;
}

namespace {
struct ReferenceReading {
  PrinterFlags* flags;
  int drawerBefore;
  int passing;  // a drawer state seen inside the read that differs from the start
};

void ApplyReferenceBlock(const uint8_t* block, void* context) {
  ReferenceReading& reading = *static_cast<ReferenceReading*>(context);
  ApplyBlock(block, *reading.flags);
  if (reading.flags->drawerState != reading.drawerBefore)
    reading.passing = reading.flags->drawerState;
}
}  // namespace

StatusReadResult DecodeStatusRead(const uint8_t* bytes, size_t count, bool thermal,
                                  PrinterFlags& flags) {
  ReferenceReading reading{&flags, flags.drawerState, flags.drawerState};
  StatusReadResult r = ScanStatusRead(bytes, count, thermal, ApplyReferenceBlock, &reading);

  // The drawer opened and closed again (or the reverse) between two reads: show the passing
  // state for one pass so that it is not missed, then the last block's state.
  if (flags.drawerState == reading.drawerBefore && reading.passing != reading.drawerBefore) {
    r.pendingDrawerState = flags.drawerState;
    flags.drawerState = reading.passing;
  }
  return r;
}

}  // namespace escpos
