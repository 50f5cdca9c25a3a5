#pragma once
// What the fuzz targets over a printer's own reading of status reads share: the flags and the
// printer kind a target takes from its input's first byte, the properties every reading keeps
// (flags 0 or 1, the read split as the reference decoder splits it), and the input's bytes shaped
// into whole status blocks for a target's model of the last block's rule.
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
