// The event queue: order, and the purge that ClearOutput arms.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/event_queue.h"

using opos_runtime::EventQueue;

namespace {

// 'S' StatusUpdate, 'E' Error, 'O' OutputComplete; each record carries its position.
void Fill(EventQueue& q, const std::string& kinds) {
  long n = 0;
  for (char k : kinds) {
    ++n;
    if (k == 'S') q.Push(std::make_unique<opos_runtime::CStatusUpdateEvent>(n));
    if (k == 'E') q.Push(std::make_unique<opos_runtime::CErrorEvent>(111, 100003, 1, n));
    if (k == 'O') q.Push(std::make_unique<opos_runtime::COutputCompleteEvent>(n));
  }
}

long Position(const opos_runtime::COPOSEvent& r) {
  switch (r.EventType) {
    case EVENT_STATUSUPDATE: return static_cast<const opos_runtime::CStatusUpdateEvent&>(r).Data;
    case EVENT_ERROR: return static_cast<const opos_runtime::CErrorEvent&>(r).ErrorResponse;
    default: return static_cast<const opos_runtime::COutputCompleteEvent&>(r).OutputID;
  }
}

std::vector<long> Drain(EventQueue& q) {
  std::vector<long> out;
  bool empty = false;
  while (auto r = q.TakeForDelivery(&empty)) out.push_back(Position(*r));
  EXPECT_TRUE(empty);
  return out;
}

TEST(EventQueue, DeliversInQueueOrder) {
  EventQueue q;
  Fill(q, "SOSES");
  EXPECT_EQ((std::vector<long>{1, 2, 3, 4, 5}), Drain(q));
}

TEST(EventQueue, PurgeDropsEverythingUpToTheLastOutputRecordQueued) {
  struct Case {
    const char* queued;
    long armedFor;
    std::vector<long> delivered;
    const char* later;  // queued after the purge was armed and drained
    std::vector<long> deliveredLater;
  } cases[] = {
      // StatusUpdates between the output records go with them.
      {"OSO", 2, {}, "S", {1}},
      {"OSOS", 2, {4}, "", {}},
      {"SOS", 1, {3}, "", {}},
      {"EO", 2, {}, "SO", {1, 2}},
      // Nothing to purge: nothing is armed, and later events all arrive.
      {"", 0, {}, "SSO", {1, 2, 3}},
      {"SS", 0, {1, 2}, "O", {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.queued);
    EventQueue q;
    Fill(q, c.queued);
    EXPECT_EQ(c.armedFor, q.ArmPurge());
    EXPECT_EQ(c.armedFor > 0, q.PurgeArmed());
    EXPECT_EQ(c.delivered, Drain(q));
    Fill(q, c.later);
    EXPECT_EQ(c.deliveredLater, Drain(q));
    EXPECT_FALSE(q.PurgeArmed());
  }
}

TEST(EventQueue, ClearDropsRecordsAndDisarms) {
  EventQueue q;
  Fill(q, "OOS");
  q.ArmPurge();
  q.Clear();
  EXPECT_TRUE(q.Empty());
  EXPECT_FALSE(q.PurgeArmed());
  Fill(q, "O");
  EXPECT_EQ(std::vector<long>{1}, Drain(q));
}

}  // namespace
