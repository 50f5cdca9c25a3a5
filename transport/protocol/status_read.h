#pragma once
// Decoding of what the status thread reads from the printer: automatic-status-back blocks,
// the process-identifier reply and stray DLE EOT reply bytes, in the order they arrived.
#include <cstddef>
#include <cstdint>

namespace escpos {

// The printer-side flags that status blocks drive. drawerState is raw: 1 = pin 3 low.
struct PrinterFlags {
  int coverOpen = 0;
  int paperEnd = 0;
  int offline = 0;
  int drawerState = 0;
};

struct StatusReadResult {
  static constexpr int kMaxReplies = 8;
  // More than a read of 264 bytes can hold (7 bytes each): none is ever left out.
  static constexpr int kMaxConfirmations = 40;
  bool processIdSeen = false;  // a reply to the transaction's request ("FFFF")
  // The number of the last confirmation reply in the read (ConfirmationRequest), -1: none.
  long lastConfirmation = -1;
  // Every confirmation reply of the read, in the order they arrived: a reply missing between
  // two of them is a request the printer did not answer.
  long confirmations[kMaxConfirmations] = {};
  int confirmationCount = 0;
  int blocks = 0;  // status blocks found
  // When the drawer changed and changed back inside one read, drawerState shows the passing
  // state now and the state of the last block waits here to be applied at the next pass; -1: none.
  int pendingDrawerState = -1;
  // Bytes at the end that begin a block or reply not complete yet: the caller keeps them in
  // front of the next read.
  size_t carry = 0;
  // The read asks for automatic status back to be switched on again now, not at the next pass
  // (a printer's reading that re-arms it without taking the printer as offline).
  bool statusBackNow = false;
  // DLE EOT reply bytes found among the rest, the last kMaxReplies of them, oldest first.
  uint8_t replies[kMaxReplies] = {};
  int replyCount = 0;
};

// The process-identifier request and the thermal printer's reply: 7 bytes, '7' first, 'F' sixth.
extern const uint8_t kProcessIdRequest[11];
constexpr size_t kProcessIdReplyLength = 7;

// A process-identifier request that confirms output: the printer answers it once everything
// written before it was printed, with the same identifier, so in order. Its identifier is the
// number modulo kConfirmationNumbers in three decimal digits, then 'F'; the transaction's "FFFF"
// is never one of them.
constexpr long kConfirmationNumbers = 1000;
void ConfirmationRequest(long number, uint8_t out[11]);

// Decodes one read. Each status block is applied in turn, so the flags end as the last block
// says; `thermal` selects the process-identifier reply's form (an impact printer answers 1 to 3
// bytes ending in CR or a space).
StatusReadResult DecodeStatusRead(const uint8_t* bytes, size_t count, bool thermal,
                                  PrinterFlags& flags);

// The split of one read that every decoder shares: complete status blocks are handed to
// `onBlock` in the order they arrived; process-identifier replies, DLE EOT reply bytes and the
// tail to carry are in the result. A printer's own reading of the blocks is the visitor's.
using StatusBlockVisitor = void (*)(const uint8_t* block, void* context);
StatusReadResult ScanStatusRead(const uint8_t* bytes, size_t count, bool thermal,
                                StatusBlockVisitor onBlock, void* context);

}  // namespace escpos
