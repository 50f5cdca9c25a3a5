// The asynchronous writer's queue of output jobs and the group it is writing. Jobs are written in
// groups: a group runs from the head of the queue up to and including the first job that carries
// an OutputID; jobs without one (positions, preambles) wait for the next job that has one.
//
// Jobs are numbered as they are queued, so the writer's place in the queue survives anything the
// owner does to it meanwhile: finishing a group removes exactly the jobs of that group and stops
// at an empty queue, and a job that the writer holds stays valid after the queue was cleared.
// A printer that confirms its output gets a group written, then a confirmation request (one
// request may follow several groups): a written group waits among the unconfirmed groups until
// the printer answers its request, and goes back to the head of the queue when the printer lost
// what it had taken, or is given up.
// Not locked: the owner guards it with its job mutex. Portable: no Windows header.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace printer_core {

struct OutputJob {
  std::string bytes;    // explicit length; may hold 00 bytes
  long outputId = 0;    // 0: the job does not end an output
  bool textJob = true;  // false for binary commands, never searched for picture escapes
};

class OutputJobList {
 public:
  void Append(OutputJob job);
  // Nothing queued and nothing waiting for its confirmation.
  bool Empty() const { return jobs_.empty() && unconfirmed_.empty(); }
  std::size_t Size() const { return jobs_.size(); }
  // A queued job carries an OutputID, or a written group waits for its confirmation: a group
  // waits or is being written. Jobs without one wait for a later job and are written with it.
  bool HoldsGroup() const;
  // Every queued job goes; a pass in progress ends. Written groups still wait for their
  // confirmation (they are at the printer already).
  void Clear();
  // Clear, and the written groups are given up too: they complete no more.
  void ClearAll();

  // Starts a pass over the group at the head. False (and no pass) when no queued job carries an
  // OutputID.
  bool BeginPass();
  bool PassActive() const { return active_; }
  // The next job of the group, or null once the whole group was handed out (or has gone).
  std::shared_ptr<const OutputJob> NextJob();
  // Where the next pass of the same group resumes after an error: at the job last handed out
  // (nothing of it reached the printer, or not all of it), or at the head of the group (the
  // printer reported a fault after the whole group was written).
  void ResumeAtLastJob();
  void ResumeAtGroupHead();
  // A complete group is queued behind the group of the pass.
  bool GroupFollows() const;
  // Removes the group's jobs from the head and ends the pass.
  void FinishGroup();
  void EndPass() { active_ = false; }

  // The group of the pass was written; its confirmation is the request numbered `confirmation`
  // (that follows it or a later group). It leaves the queue and waits. Ends the pass.
  void GroupWritten(long confirmation);
  // The printer answered the request numbered `confirmation` (modulo `modulo` as it travels):
  // the groups up to it, oldest first, leave; their OutputIDs (none for a request asked again).
  // Nothing for a number no written
  // group waits for. The printer answers in order, so an answer to a later request while an
  // earlier one is still unanswered means it lost what it took in between (it went deaf and
  // came back): nothing completes, *lost is set, and the groups stay for the caller to write
  // again (Rewind) or give up (DropUnconfirmedThrough).
  std::vector<long> Confirm(long confirmation, long modulo, bool* lost = nullptr);
  std::size_t Unconfirmed() const { return unconfirmed_.size(); }
  // The bytes of the written groups that wait for their confirmation.
  std::size_t UnconfirmedBytes() const { return unconfirmedBytes_; }
  // The written groups are given up: they complete no more.
  void DropUnconfirmed() {
    unconfirmed_.clear();
    unconfirmedBytes_ = 0;
  }
  // The written groups up to the one that waits for `confirmation` (modulo `modulo`) are given
  // up, oldest first; later ones still wait. Nothing for a number no written group waits for.
  void DropUnconfirmedThrough(long confirmation, long modulo);
  // The number of the newest group's confirmation, -1 when none waits.
  long NewestConfirmation() const;
  // The printer lost what it took: the written groups go back in front of the queue, in order,
  // to be written again. Ends the pass.
  void Rewind();
  // Rewind for the written groups up to the one that waits for `confirmation` (modulo
  // `modulo`); later ones still wait for their own answers. Ends the pass.
  void RewindThrough(long confirmation, long modulo);
  // The newest request was asked again under a number of its own, `confirmation`: its answer
  // completes what waits when every earlier request was answered first (a slow printer), and
  // is an answer that skips one while an earlier request stays unanswered (the printer lost
  // what it took). Waits in order like a written group that holds no job, while one waits
  // before it.
  void AskedAgain(long confirmation);

 private:
  struct Entry {
    std::uint64_t seq;
    std::shared_ptr<const OutputJob> job;
  };
  struct WrittenGroup {
    std::vector<std::shared_ptr<const OutputJob>> jobs;
    long outputId;
    long confirmation;
    std::size_t bytes;
  };
  long WaitingFor(long confirmation, long modulo) const;
  // Moves the first `count` written groups back in front of the queue.
  void RewindFirst(std::size_t count);
  void DropLeadingRequests();

  std::deque<Entry> jobs_;
  std::deque<WrittenGroup> unconfirmed_;
  std::size_t unconfirmedBytes_ = 0;
  std::uint64_t nextSeq_ = 1;
  bool active_ = false;
  std::uint64_t groupFirst_ = 0, groupLast_ = 0, next_ = 0, lastHanded_ = 0;
};

}  // namespace printer_core
