#include "service/status_change_queue.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "service/status_rules.h"

namespace printer_core {
namespace {

// Polls hand over bursts of codes while the handler takes them one at a time: every code
// arrives, in the order handed over.
TEST(StatusChangeQueue, KeepsEveryCodeInOrderAcrossThreads) {
  const std::vector<long> burst = {STATUS_CHANGE_POWER_ON, STATUS_CHANGE_COVER_OK,
                                   STATUS_CHANGE_REC_PAPEROK};
  const int polls = 3000;
  StatusChangeQueue queue;
  std::thread poller([&] {
    for (int i = 0; i < polls; ++i) queue.Push(burst);
  });
  std::vector<long> taken;
  const size_t expected = burst.size() * polls;
  // Bounded: a lost code ends the loop instead of hanging the test.
  for (long spins = 0; taken.size() < expected && spins < 50000000; ++spins) {
    long code;
    if (queue.Take(&code)) {
      taken.push_back(code);
    } else {
      std::this_thread::yield();
    }
  }
  poller.join();
  ASSERT_EQ(expected, taken.size());
  for (size_t i = 0; i < taken.size(); ++i) {
    ASSERT_EQ(burst[i % burst.size()], taken[i]) << "position " << i;
  }
  long extra;
  EXPECT_FALSE(queue.Take(&extra));
}

TEST(StatusChangeQueue, ClearDropsWhatWaits) {
  StatusChangeQueue queue;
  queue.Push({STATUS_CHANGE_COVER_OPEN, STATUS_CHANGE_COVER_OK});
  queue.Clear();
  long code;
  EXPECT_FALSE(queue.Take(&code));
  queue.Push({STATUS_CHANGE_REC_EMPTY});
  ASSERT_TRUE(queue.Take(&code));
  EXPECT_EQ(STATUS_CHANGE_REC_EMPTY, code);
}

}  // namespace
}  // namespace printer_core
