// The asynchronous output queue: groups, the writer's place after errors and clears, and a model
// run with random errors and answers in which every job must reach the printer once, in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "service/output_job_list.h"

using printer_core::OutputJob;
using printer_core::OutputJobList;

namespace {

OutputJob Job(const std::string& bytes, long id) { return OutputJob{bytes, id, true}; }

// The bytes of every job NextJob hands out until the group is handed out.
std::string TakeGroup(OutputJobList& jobs) {
  std::string out;
  while (auto job = jobs.NextJob()) out += job->bytes;
  return out;
}

}  // namespace

TEST(OutputJobList, GroupsEndAtTheFirstJobWithAnOutputId) {
  struct Case {
    const char* what;
    std::vector<OutputJob> queued;
    std::vector<std::string> groups;  // what successive passes write
  } cases[] = {
      {"nothing queued", {}, {}},
      {"only jobs without an identifier wait", {Job("p", 0), Job("q", 0)}, {}},
      {"one job per output", {Job("a", 1), Job("b", 2)}, {"a", "b"}},
      {"positions ride with the next output",
       {Job("p", 0), Job("a", 1), Job("q", 0), Job("r", 0), Job("b", 2), Job("s", 0)},
       {"pa", "qrb"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OutputJobList jobs;
    for (const OutputJob& j : c.queued) jobs.Append(j);
    // Output is outstanding from the queuing of a group until it is finished, also while it is
    // handed out; jobs waiting for an identifier are not.
    EXPECT_EQ(!c.groups.empty(), jobs.HoldsGroup());
    std::vector<std::string> written;
    while (jobs.BeginPass()) {
      written.push_back(TakeGroup(jobs));
      EXPECT_TRUE(jobs.HoldsGroup());
      jobs.FinishGroup();
    }
    EXPECT_EQ(c.groups, written);
    EXPECT_FALSE(jobs.PassActive());
    EXPECT_FALSE(jobs.HoldsGroup());
  }
}

TEST(OutputJobList, JobsQueuedDuringAPassBelongToLaterGroups) {
  OutputJobList jobs;
  jobs.Append(Job("a", 1));
  ASSERT_TRUE(jobs.BeginPass());
  jobs.Append(Job("p", 0));
  jobs.Append(Job("b", 2));
  EXPECT_EQ("a", TakeGroup(jobs));
  jobs.FinishGroup();
  EXPECT_EQ(2u, jobs.Size());
  ASSERT_TRUE(jobs.BeginPass());
  EXPECT_EQ("pb", TakeGroup(jobs));
}

// The writer holds a job while the queue is cleared under it: the job stays valid, nothing more
// of the old group is handed out, and finishing it removes nothing queued after the clear.
TEST(OutputJobList, AClearDuringAPassLosesNothingQueuedLater) {
  OutputJobList jobs;
  jobs.Append(Job("p", 0));
  jobs.Append(Job("a", 1));
  ASSERT_TRUE(jobs.BeginPass());
  auto held = jobs.NextJob();
  jobs.Clear();
  EXPECT_EQ("p", held->bytes);
  EXPECT_EQ(nullptr, jobs.NextJob());
  jobs.Append(Job("b", 2));
  jobs.FinishGroup();  // the pass ended with the clear: nothing is removed
  ASSERT_EQ(1u, jobs.Size());
  jobs.FinishGroup();  // on an idle queue too
  ASSERT_TRUE(jobs.BeginPass());
  EXPECT_EQ("b", TakeGroup(jobs));
  jobs.FinishGroup();
  jobs.FinishGroup();  // once more on the empty queue
  EXPECT_TRUE(jobs.Empty());
}

TEST(OutputJobList, ARetryResumesAtTheFailedJobOrAtTheGroupHead) {
  OutputJobList jobs;
  for (const OutputJob& j : {Job("p", 0), Job("q", 0), Job("a", 1)}) jobs.Append(j);
  ASSERT_TRUE(jobs.BeginPass());
  EXPECT_EQ("p", jobs.NextJob()->bytes);
  EXPECT_EQ("q", jobs.NextJob()->bytes);  // its status check fails: q was not written
  jobs.ResumeAtLastJob();
  EXPECT_EQ("qa", TakeGroup(jobs));
  jobs.ResumeAtGroupHead();  // the printer reported a fault after the whole group
  EXPECT_EQ("pqa", TakeGroup(jobs));
}

// The writer's loop against a model printer: errors strike at random before or after writes, the
// application answers retry or drop at random, jobs keep arriving. Every job of a completed group
// is written exactly once and in queue order; a dropped group's jobs are not written after it was
// dropped, and nothing of a later group comes before an earlier one.
TEST(OutputJobList, RandomErrorsAndAnswersNeitherLoseNorRepeatNorReorder) {
  for (unsigned seed = 1; seed <= 200; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    OutputJobList jobs;
    long nextId = 1;
    int nextJob = 0;
    std::vector<int> written;             // job numbers in write order
    std::vector<int> completed, dropped;  // job numbers by fate of their group
    std::vector<int> group;               // jobs of the group in progress, written once each
    auto queue = [&]() {
      const bool withId = rng() % 3 != 0;
      jobs.Append(OutputJob{std::to_string(nextJob++), withId ? nextId++ : 0, true});
    };
    for (int step = 0; step < 400; ++step) {
      if (rng() % 2) queue();
      if (!jobs.PassActive()) {
        if (!jobs.BeginPass()) continue;
        group.clear();
      }
      auto job = jobs.NextJob();
      if (!job) {
        jobs.EndPass();
        continue;
      }
      const int n = std::stoi(job->bytes);
      if (rng() % 5 == 0) {  // status error before the write: nothing of it went out
        jobs.ResumeAtLastJob();
        if (rng() % 2) {
          for (int g : group) dropped.push_back(g);
          jobs.FinishGroup();
        }
        continue;
      }
      written.push_back(n);
      group.push_back(n);
      if (job->outputId == 0) continue;
      for (int g : group) completed.push_back(g);
      jobs.FinishGroup();
    }
    // Written exactly once each, and in ascending (queue) order.
    for (size_t i = 1; i < written.size(); ++i) ASSERT_LT(written[i - 1], written[i]);
    for (int c : completed)
      EXPECT_EQ(1, std::count(written.begin(), written.end(), c)) << "job " << c;
  }
}

// Written groups wait for the printer's confirmation: a reply confirms its group and every one
// before it; a printer that lost what it took gets the waiting groups again, in front of what
// was queued since, and every job still reaches it once per pass, in order.
TEST(OutputJobList, WrittenGroupsWaitForTheirConfirmationAndRewindInOrder) {
  OutputJobList jobs;
  jobs.Append(Job("p", 0));
  jobs.Append(Job("a", 1));
  jobs.Append(Job("b", 2));
  jobs.Append(Job("c", 3));
  // "pa" and "b" share request 1001, "c" has 1002.
  const long confirmations[] = {1001, 1001, 1002};
  std::string written;
  for (long n : confirmations) {
    ASSERT_TRUE(jobs.BeginPass());
    written += TakeGroup(jobs);
    jobs.GroupWritten(n);
  }
  EXPECT_EQ("pabc", written);
  EXPECT_EQ(3u, jobs.Unconfirmed());
  EXPECT_TRUE(jobs.HoldsGroup());
  EXPECT_FALSE(jobs.Empty());
  EXPECT_EQ(1002, jobs.NewestConfirmation());
  EXPECT_TRUE(jobs.Confirm(5, 1000).empty()) << "no group waits for 5";
  EXPECT_EQ((std::vector<long>{1, 2}), jobs.Confirm(1, 1000));

  jobs.Append(Job("d", 4));
  jobs.Clear();  // ClearOutput: what is at the printer still completes
  EXPECT_EQ(1u, jobs.Unconfirmed());
  jobs.Append(Job("e", 5));
  jobs.Rewind();  // the printer lost "c"
  EXPECT_EQ(0u, jobs.Unconfirmed());
  std::string again;
  while (jobs.BeginPass()) {
    again += TakeGroup(jobs);
    jobs.GroupWritten(1003);
  }
  EXPECT_EQ("ce", again);
  EXPECT_EQ((std::vector<long>{3, 5}), jobs.Confirm(3, 1000));
  EXPECT_TRUE(jobs.Empty());
  EXPECT_FALSE(jobs.HoldsGroup());

  jobs.Append(Job("f", 6));
  ASSERT_TRUE(jobs.BeginPass());
  TakeGroup(jobs);
  jobs.GroupWritten(1004);
  jobs.ClearAll();
  EXPECT_TRUE(jobs.Empty());
}

// The printer answers its requests in order: an answer to a later request while an earlier one
// waits means it lost what lay between (it went deaf and came back with its link up). Nothing
// completes then. The Error's answer settles the groups up to the skipping answer's: a retry
// writes them again, in order, and the other answers give them up; either way the groups behind
// them still wait, and the answers that arrived behind the skipping one complete them.
TEST(OutputJobList, AnAnswerThatSkipsAnUnansweredRequestCompletesNothing) {
  struct Case {
    const char* what;
    std::vector<long> answers;  // in the order they arrive
    std::vector<long> completed;
    bool lost;
    std::string writtenAgain;          // on a retry
    std::vector<long> completeBehind;  // by the answers behind the skipping one, on any answer
  } const cases[] = {
      {"answers in order", {1, 2, 3}, {1, 2, 3, 4}, false, "", {}},
      {"one answer for all", {3}, {}, true, "abcd", {}},
      {"the last answer only after the first", {1, 3}, {1, 2}, true, "cd", {}},
      {"an answer again, then in order", {1, 1, 2}, {1, 2, 3}, false, "", {}},
      {"a stale answer nobody waits for", {7, 1}, {1, 2}, false, "", {}},
      {"the middle request unanswered", {1, 3, 2}, {1, 2}, true, "cd", {}},
      {"the second request answered first", {2, 3}, {}, true, "abc", {4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OutputJobList jobs;
    // "a" and "b" share request 1, "c" has 2, "d" has 3.
    const char* bytes[] = {"a", "b", "c", "d"};
    const long requests[] = {1, 1, 2, 3};
    for (int i = 0; i < 4; ++i) {
      jobs.Append(Job(bytes[i], i + 1));
      ASSERT_TRUE(jobs.BeginPass());
      TakeGroup(jobs);
      jobs.GroupWritten(requests[i]);
    }
    EXPECT_EQ(4u, jobs.UnconfirmedBytes());
    std::vector<long> completed;
    bool lost = false;
    long skipping = -1;  // the answer that skipped one
    size_t next = 0;
    for (; next < c.answers.size() && !lost; ++next) {
      const std::vector<long> ids = jobs.Confirm(c.answers[next], 1000, &lost);
      completed.insert(completed.end(), ids.begin(), ids.end());
      if (lost) skipping = c.answers[next];
    }
    EXPECT_EQ(c.completed, completed);
    EXPECT_EQ(c.lost, lost);
    if (!lost) continue;
    const auto behind = [&](OutputJobList& settled) {
      std::vector<long> ids;
      for (size_t i = next; i < c.answers.size(); ++i) {
        const std::vector<long> some = settled.Confirm(c.answers[i], 1000);
        ids.insert(ids.end(), some.begin(), some.end());
      }
      return ids;
    };
    OutputJobList givenUp = jobs;
    givenUp.DropUnconfirmedThrough(skipping, 1000);
    EXPECT_EQ(c.completeBehind, behind(givenUp)) << "given up";
    EXPECT_EQ(0u, givenUp.Unconfirmed());
    jobs.RewindThrough(skipping, 1000);
    EXPECT_EQ(c.completeBehind, behind(jobs)) << "written again";
    EXPECT_EQ(0u, jobs.UnconfirmedBytes());
    std::string again;
    while (jobs.BeginPass()) {
      again += TakeGroup(jobs);
      jobs.GroupWritten(4);
    }
    EXPECT_EQ(c.writtenAgain, again);
  }
}

// A request asked again under a number of its own: a slow printer answers the first request
// first and everything completes; one that lost what it took answers only the new one.
TEST(OutputJobList, ARequestAskedAgainTellsASlowPrinterFromOneThatLostItsInput) {
  struct Case {
    const char* what;
    std::vector<long> answers;
    std::vector<long> completed;
    bool lost;
  } const cases[] = {
      {"slow: both answers, in order", {1, 2}, {1}, false},
      {"slow: the first answer only", {1}, {1}, false},
      {"lost: only the new request answered", {2}, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OutputJobList jobs;
    jobs.Append(Job("a", 1));
    ASSERT_TRUE(jobs.BeginPass());
    TakeGroup(jobs);
    jobs.GroupWritten(1);
    jobs.AskedAgain(2);
    EXPECT_EQ(2, jobs.NewestConfirmation());
    std::vector<long> completed;
    bool lost = false;
    for (long n : c.answers) {
      const std::vector<long> ids = jobs.Confirm(n, 1000, &lost);
      completed.insert(completed.end(), ids.begin(), ids.end());
      if (lost) break;
    }
    EXPECT_EQ(c.completed, completed);
    EXPECT_EQ(c.lost, lost);
    if (lost) {
      jobs.Rewind();
      ASSERT_TRUE(jobs.BeginPass());
      EXPECT_EQ("a", TakeGroup(jobs)) << "the lost group goes again, the request alone does not";
    }
  }
}
