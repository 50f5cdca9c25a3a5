/*
 * Holds the claim probe and decodes its three replies. DecodeClaimProbeReply picks out the reply
 * bytes and reads them with the inline tests of the header.
 */
#include "transport/protocol/status_bytes.h"

namespace escpos {

const uint8_t kClaimProbe[9] = {0x10, 0x04, 0x01, 0x10, 0x04, 0x02, 0x10, 0x04, 0x04};

int DrawerPinLowFromPrinterStatus(uint8_t reply) {
  if (reply == 0x12) return 1;
  if (reply == 0x16) return 0;
  return -1;
}

ProbeReply DecodeClaimProbeReply(const uint8_t* bytes, size_t count) {
  ProbeReply r;
  if (bytes == nullptr || count < 3) return r;
  // The last three reply-shaped bytes, wherever stale or stray bytes stand between them.
  uint8_t t[3];
  int found = 0;
  // Walks backwards and fills t from its end, so t keeps arrival order: t[0] is the DLE EOT 1
  // reply and t[2] is the DLE EOT 4 reply.
  for (size_t i = count; i-- > 0 && found < 3;)
    if (IsStatusReplyByte(bytes[i])) t[2 - found++] = bytes[i];
  // With fewer than three reply-shaped bytes, only a read of exactly three bytes is still decoded,
  // taken byte for byte.
  if (found < 3) {
    if (count != 3) return r;
    t[0] = bytes[0];
    t[1] = bytes[1];
    t[2] = bytes[2];
  }
  r.drawerPinLow = DrawerPinLowFromPrinterStatus(t[0]);
  // When both are set, cover open takes precedence over paper end.
  if (CoverOpenFromOfflineStatus(t[1])) r.verdict = ProbeVerdict::CoverOpen;
  else if (PaperEndFromPaperStatus(t[2])) r.verdict = ProbeVerdict::PaperEnd;
  else r.verdict = ProbeVerdict::Ready;
  return r;
}

}  // namespace escpos
