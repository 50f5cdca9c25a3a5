#pragma once
// The real-time status requests and automatic status back switches every port sends, the
// replies to DLE EOT 1, 2 and 4, and the claim probe that sends all three at once.
#include <cstddef>
#include <cstdint>

namespace escpos {

constexpr uint8_t kDle = 0x10, kEot = 0x04;

// DLE EOT 1 (printer status: the drawer connector's pin 3), DLE EOT 2 (offline status: cover),
// DLE EOT 4 (roll paper sensor).
inline constexpr uint8_t kPrinterStatusRequest[3] = {kDle, kEot, 0x01};
inline constexpr uint8_t kOfflineStatusRequest[3] = {kDle, kEot, 0x02};
inline constexpr uint8_t kPaperStatusRequest[3] = {kDle, kEot, 0x04};
// GS a 255 / GS a 0: automatic status back on for every item / off.
inline constexpr uint8_t kAutoStatusOn[3] = {0x1D, 0x61, 0xFF};
inline constexpr uint8_t kAutoStatusOff[3] = {0x1D, 0x61, 0x00};

// A write that is exactly one real-time status request, answered by one byte.
inline bool IsStatusRequest(const uint8_t* p, long n) {
  return n == 3 && p[0] == kDle && p[1] == kEot && p[2] >= 1 && p[2] <= 4;
}

// A DLE EOT reply byte always has bit 1 and bit 4 set and bits 0 and 7 clear; the first byte of
// an automatic-status-back block has bit 4 set and bits 0, 1 and 7 clear. The two never mix.
inline bool IsStatusReplyByte(uint8_t b) { return (b & 0x93) == 0x12; }
inline bool IsStatusBlockStart(uint8_t b) { return (b & 0x93) == 0x10; }

// DLE EOT 1: 0x12 = drawer connector pin 3 low, 0x16 = high. -1: a byte that says neither.
int DrawerPinLowFromPrinterStatus(uint8_t reply);
// DLE EOT 2: cover open.
inline bool CoverOpenFromOfflineStatus(uint8_t reply) { return (reply & 0x04) != 0; }
// DLE EOT 4: roll paper end.
inline bool PaperEndFromPaperStatus(uint8_t reply) { return (reply & 0x60) != 0; }

// The claim probe: DLE EOT 1, DLE EOT 2, DLE EOT 4 in one write.
extern const uint8_t kClaimProbe[9];

enum class ProbeVerdict { Incomplete, Ready, CoverOpen, PaperEnd };
struct ProbeReply {
  ProbeVerdict verdict = ProbeVerdict::Incomplete;
  int drawerPinLow = -1;  // from the DLE EOT 1 reply: 1 low, 0 high, -1 unknown
};

// Decodes the bytes collected after the claim probe: the replies are the last three bytes that
// have the shape of DLE EOT replies, so that a stale status block in front of them or between
// them is never read as cover open or paper end. Exactly three bytes are taken as they are.
ProbeReply DecodeClaimProbeReply(const uint8_t* bytes, size_t count);

}  // namespace escpos
