// MethodCallers: the application's callers inside an object's working methods, counted so that
// a release made on another thread waits until every one of them is out before it closes what
// they use. The wait ends on the last caller's leaving, not on a poll.
#pragma once

#include <condition_variable>
#include <mutex>

namespace opos_runtime {

class MethodCallers {
 public:
  // Counts one caller for as long as it lives.
  class Scope {
   public:
    explicit Scope(MethodCallers& callers) : callers_(callers) { callers_.Enter(); }
    ~Scope() { callers_.Leave(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    MethodCallers& callers_;
  };

  // Returns once no caller is inside; one that comes in later is not waited for.
  void WaitUntilNone() {
    std::unique_lock<std::mutex> lock(mutex_);
    none_.wait(lock, [this] { return inside_ == 0; });
  }

 private:
  void Enter() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++inside_;
  }
  void Leave() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (--inside_ == 0) none_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable none_;
  long inside_ = 0;
};

}  // namespace opos_runtime
