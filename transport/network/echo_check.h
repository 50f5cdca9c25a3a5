#pragma once
// Echo supervision rules that need no Windows: whether an echo reply counts, and how many
// failed echoes in a row take the printer as gone.
#include <cstdint>

namespace net {

// One echo every 6 s while the printer answers; 1.5 s after a failure.
constexpr unsigned long kEchoPeriodMs = 6000;
constexpr unsigned long kEchoRetryMs = 1500;
constexpr unsigned long kEchoTimeoutMs = 2000;
constexpr int kEchoFailuresForGone = 2;
// The echo period goes in three steps: 2 s each, 1 s while the status poll runs fast (the
// transaction flush waits for the printer's reply).
inline unsigned long EchoStepMs(bool fastPoll) { return fastPoll ? 1000 : 2000; }
// A lost connection is tried again this long after the last attempt.
constexpr unsigned long kReconnectPeriodMs = 3000;

// A reply counts when it says success and comes from the address we connect to. Addresses are
// compared as numbers: "127.000.000.001" and "127.0.0.1" are one printer.
inline bool EchoReplyCounts(unsigned long replies, unsigned long status, uint32_t replyAddress,
                            uint32_t printerAddress) {
  return replies > 0 && status == 0 && replyAddress == printerAddress;
}

}  // namespace net
