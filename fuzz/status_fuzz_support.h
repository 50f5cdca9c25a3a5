#pragma once
// What the status fuzz targets share: the flags and the
// printer kind a target takes from its input's first byte, the properties every reading keeps
// (flags 0 or 1, the read split as the reference decoder splits it), and the input's bytes shaped
// into whole status blocks for a target's model of the last block's rule and the drawer vote.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "transport/protocol/status_read.h"

namespace status_fuzz {

inline void Require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "status reading property broken: %s\n", what);
    std::abort();
  }
}

inline bool IsFlag(int v) { return v == 0 || v == 1; }

inline bool FlagsAreFlags(const escpos::PrinterFlags& f) {
  return IsFlag(f.coverOpen) && IsFlag(f.paperEnd) && IsFlag(f.offline) && IsFlag(f.drawerState);
}

inline bool SameFlags(const escpos::PrinterFlags& a, const escpos::PrinterFlags& b) {
  return a.coverOpen == b.coverOpen && a.paperEnd == b.paperEnd && a.offline == b.offline &&
         a.drawerState == b.drawerState;
}

// Bits 0 to 3 of the control byte: cover, paper, offline, drawer; bit 4: a thermal printer.
struct Start {
  escpos::PrinterFlags flags;
  bool thermal;
};
inline Start StartFrom(uint8_t ctl) {
  Start s;
  s.flags.coverOpen = ctl & 1;
  s.flags.paperEnd = (ctl >> 1) & 1;
  s.flags.offline = (ctl >> 2) & 1;
  s.flags.drawerState = (ctl >> 3) & 1;
  s.thermal = (ctl >> 4) & 1;
  return s;
}

// A printer's reading splits the read as the reference decoder does: the same blocks, carry,
// process-identifier verdict and DLE EOT replies.
inline void RequireSameSplit(const escpos::StatusReadResult& r, const escpos::StatusReadResult& s) {
  Require(r.blocks == s.blocks && r.carry == s.carry && r.replyCount == s.replyCount,
          "the read is split as every decoder splits it");
  for (int i = 0; i < r.replyCount; ++i) Require(r.replies[i] == s.replies[i], "same replies");
}

using StatusDecoder = escpos::StatusReadResult (*)(const uint8_t* bytes, size_t count, bool thermal,
                                                   escpos::PrinterFlags& flags);

// One read through a printer's reading and through the reference decoder, both from `start`.
struct Reading {
  escpos::PrinterFlags flags;          // the printer's reading's flags after the read
  escpos::StatusReadResult result;     // the printer's reading
  escpos::StatusReadResult reference;  // the reference decoder's
};

// Reads the bytes both ways and checks what such a reading keeps: flags 0 or 1, the reference
// decoder's split, and the drawer decided at once (no pending state).
inline Reading ReadBothWays(StatusDecoder decode, const Start& start, const uint8_t* bytes,
                            size_t n) {
  Reading out;
  out.flags = start.flags;
  escpos::PrinterFlags ref = start.flags;
  out.result = decode(bytes, n, start.thermal, out.flags);
  out.reference = escpos::DecodeStatusRead(bytes, n, start.thermal, ref);
  Require(FlagsAreFlags(out.flags), "flags stay 0 or 1");
  RequireSameSplit(out.result, out.reference);
  Require(out.result.pendingDrawerState == -1, "the vote decides the drawer at once");
  return out;
}

// A read of whole blocks (ShapeBlocks) through a thermal printer's reading: every block found,
// nothing carried.
inline escpos::StatusReadResult ReadWholeBlocks(StatusDecoder decode,
                                                const std::vector<uint8_t>& blocks,
                                                escpos::PrinterFlags& flags) {
  const escpos::StatusReadResult r = decode(blocks.data(), blocks.size(), true, flags);
  Require(r.blocks == static_cast<int>(blocks.size() / 4) && r.carry == 0, "whole blocks");
  return r;
}

// A block's last three bytes in one of the online forms: 00 00 00, 00 00 0F or 00 03 0F.
inline bool NormalBlock(uint8_t b, uint8_t c, uint8_t d) {
  return b == 0 && ((c == 0 && d == 0) || (c == 0 && d == 0x0F) || (c == 3 && d == 0x0F));
}

// The drawer vote over a read of whole blocks: blocks starting 10 (pin 3 low) and 14 (high).
struct DrawerVote {
  int low = 0;
  int high = 0;
};
inline DrawerVote CountDrawerVote(const std::vector<uint8_t>& blocks) {
  DrawerVote v;
  for (size_t i = 0; i + 4 <= blocks.size(); i += 4) {
    v.low += blocks[i] == 0x10;
    v.high += blocks[i] == 0x14;
  }
  return v;
}

// The bytes as whole blocks: first bytes from the block starts, the rest with the bits that no
// block byte carries cleared.
inline std::vector<uint8_t> ShapeBlocks(const uint8_t* bytes, size_t n) {
  static const uint8_t kFirst[8] = {0x10, 0x14, 0x18, 0x1C, 0x30, 0x34, 0x38, 0x3C};
  std::vector<uint8_t> blocks;
  for (size_t i = 0; i + 4 <= n; i += 4) {
    blocks.push_back(kFirst[bytes[i] & 7]);
    for (int k = 1; k < 4; ++k) blocks.push_back(static_cast<uint8_t>(bytes[i + k] & 0x6F));
  }
  return blocks;
}

}  // namespace status_fuzz
