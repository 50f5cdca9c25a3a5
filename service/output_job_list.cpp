#include "service/output_job_list.h"

namespace printer_core {

void OutputJobList::Append(OutputJob job) {
  jobs_.push_back({nextSeq_++, std::make_shared<const OutputJob>(std::move(job))});
}

void OutputJobList::Clear() {
  jobs_.clear();
  active_ = false;
}

void OutputJobList::ClearAll() {
  Clear();
  DropUnconfirmed();
}

bool OutputJobList::HoldsGroup() const {
  if (!unconfirmed_.empty()) return true;
  for (const Entry& e : jobs_)
    if (e.job->outputId != 0) return true;
  return false;
}

bool OutputJobList::BeginPass() {
  active_ = false;
  for (const Entry& e : jobs_) {
    if (e.job->outputId == 0) continue;
    groupFirst_ = next_ = lastHanded_ = jobs_.front().seq;
    groupLast_ = e.seq;
    active_ = true;
    break;
  }
  return active_;
}

std::shared_ptr<const OutputJob> OutputJobList::NextJob() {
  if (!active_ || jobs_.empty() || next_ > groupLast_) return nullptr;
  // Sequence numbers in the queue are consecutive: jobs leave from the head or all at once.
  const std::uint64_t head = jobs_.front().seq;
  if (next_ < head) next_ = head;
  if (next_ > groupLast_ || next_ - head >= jobs_.size()) return nullptr;
  const Entry& e = jobs_[static_cast<std::size_t>(next_ - head)];
  lastHanded_ = next_++;
  return e.job;
}

void OutputJobList::ResumeAtLastJob() { next_ = lastHanded_; }

void OutputJobList::ResumeAtGroupHead() { next_ = groupFirst_; }

void OutputJobList::FinishGroup() {
  if (active_) {
    while (!jobs_.empty() && jobs_.front().seq <= groupLast_) jobs_.pop_front();
  }
  active_ = false;
}

bool OutputJobList::GroupFollows() const {
  if (!active_) return false;
  for (const Entry& e : jobs_)
    if (e.seq > groupLast_ && e.job->outputId != 0) return true;
  return false;
}

void OutputJobList::GroupWritten(long confirmation) {
  if (!active_) return;
  WrittenGroup g{{}, 0, confirmation, 0};
  while (!jobs_.empty() && jobs_.front().seq <= groupLast_) {
    g.outputId = jobs_.front().job->outputId;
    g.bytes += jobs_.front().job->bytes.size();
    g.jobs.push_back(std::move(jobs_.front().job));
    jobs_.pop_front();
  }
  if (!g.jobs.empty()) {
    unconfirmedBytes_ += g.bytes;
    unconfirmed_.push_back(std::move(g));
  }
  active_ = false;
}

// The index of the newest written group that waits for `confirmation`; -1 when none does.
// Numbers waiting are fewer than `modulo` apart, so a number names one of them at most.
long OutputJobList::WaitingFor(long confirmation, long modulo) const {
  long found = -1;
  if (modulo <= 0) return found;
  for (std::size_t i = 0; i < unconfirmed_.size(); ++i)
    if (unconfirmed_[i].confirmation % modulo == confirmation) found = static_cast<long>(i);
  return found;
}

void OutputJobList::DropUnconfirmedThrough(long confirmation, long modulo) {
  const long upTo = WaitingFor(confirmation, modulo);
  for (long i = 0; i <= upTo; ++i) {
    unconfirmedBytes_ -= unconfirmed_.front().bytes;
    unconfirmed_.pop_front();
  }
  DropLeadingRequests();
}

// A request asked again tells only whether an earlier one stays unanswered: with none before it,
// it has nothing to tell.
void OutputJobList::DropLeadingRequests() {
  while (!unconfirmed_.empty() && unconfirmed_.front().jobs.empty()) unconfirmed_.pop_front();
}

std::vector<long> OutputJobList::Confirm(long confirmation, long modulo, bool* lost) {
  std::vector<long> ids;
  if (lost) *lost = false;
  const long found = WaitingFor(confirmation, modulo);
  if (found < 0) return ids;
  const std::size_t upTo = static_cast<std::size_t>(found);
  // Confirmation numbers never go down along the queue: the oldest group's request is the
  // oldest one unanswered.
  if (unconfirmed_.front().confirmation != unconfirmed_[upTo].confirmation) {
    if (lost) *lost = true;
    return ids;
  }
  for (std::size_t i = 0; i <= upTo; ++i) {
    if (!unconfirmed_.front().jobs.empty()) ids.push_back(unconfirmed_.front().outputId);
    unconfirmedBytes_ -= unconfirmed_.front().bytes;
    unconfirmed_.pop_front();
  }
  DropLeadingRequests();
  return ids;
}

long OutputJobList::NewestConfirmation() const {
  return unconfirmed_.empty() ? -1 : unconfirmed_.back().confirmation;
}

void OutputJobList::AskedAgain(long confirmation) {
  if (!unconfirmed_.empty()) unconfirmed_.push_back(WrittenGroup{{}, 0, confirmation, 0});
}

void OutputJobList::Rewind() { RewindFirst(unconfirmed_.size()); }

void OutputJobList::RewindThrough(long confirmation, long modulo) {
  RewindFirst(static_cast<std::size_t>(WaitingFor(confirmation, modulo) + 1));
}

void OutputJobList::RewindFirst(std::size_t count) {
  active_ = false;
  if (count == 0) return;
  std::size_t n = 0;
  for (std::size_t i = 0; i < count; ++i) n += unconfirmed_[i].jobs.size();
  // Numbered just in front of the queue (or of the next job to come), so that the numbers in the
  // queue stay consecutive.
  std::uint64_t seq = (jobs_.empty() ? nextSeq_ : jobs_.front().seq) - n;
  std::deque<Entry> back;
  for (std::size_t i = 0; i < count; ++i) {
    for (auto& job : unconfirmed_.front().jobs) back.push_back({seq++, std::move(job)});
    unconfirmedBytes_ -= unconfirmed_.front().bytes;
    unconfirmed_.pop_front();
  }
  DropLeadingRequests();
  for (auto it = back.rbegin(); it != back.rend(); ++it) jobs_.push_front(std::move(*it));
}

}  // namespace printer_core
