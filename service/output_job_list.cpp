#include "service/output_job_list.h"

namespace printer_core {

void OutputJobList::Append(OutputJob job) {
  jobs_.push_back({nextSeq_++, std::make_shared<const OutputJob>(std::move(job))});
}

void OutputJobList::Clear() {
  jobs_.clear();
  active_ = false;
}

bool OutputJobList::HoldsGroup() const {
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

}  // namespace printer_core
