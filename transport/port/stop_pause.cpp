#include "transport/port/stop_pause.h"

namespace ports {
namespace {
using SleepOnCondition = BOOL(WINAPI*)(void* condition, CRITICAL_SECTION* lock, DWORD ms);
using WakeCondition = void(WINAPI*)(void* condition);

struct ConditionCalls {
  SleepOnCondition sleep = nullptr;
  WakeCondition wakeAll = nullptr;
  ConditionCalls() {
    // Looked up, not imported: the libraries still load on Windows versions without them.
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    if (kernel == nullptr) return;
    sleep = reinterpret_cast<SleepOnCondition>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "SleepConditionVariableCS")));
    wakeAll = reinterpret_cast<WakeCondition>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "WakeAllConditionVariable")));
    if (sleep == nullptr || wakeAll == nullptr) sleep = nullptr, wakeAll = nullptr;
  }
};

const ConditionCalls& Calls() {
  static const ConditionCalls calls;
  return calls;
}
}  // namespace

StopPause::StopPause(Wait how) : useCondition_(how == Wait::Best && Calls().sleep != nullptr) {
  InitializeCriticalSection(&lock_);
}

StopPause::~StopPause() {
  if (event_ != nullptr) CloseHandle(event_);
  DeleteCriticalSection(&lock_);
}

void StopPause::Reset() {
  stopped_ = 0;
  if (useCondition_) return;
  if (event_ == nullptr) event_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (event_ != nullptr) ResetEvent(event_);
}

void StopPause::Stop() {
  // Under the lock: a pause between its look at the flag and its sleep still wakes.
  EnterCriticalSection(&lock_);
  stopped_ = 1;
  LeaveCriticalSection(&lock_);
  if (useCondition_) Calls().wakeAll(&condition_);
  if (event_ != nullptr) SetEvent(event_);
}

void StopPause::Nudge() {
  EnterCriticalSection(&lock_);
  nudged_ = 1;
  LeaveCriticalSection(&lock_);
  if (useCondition_) Calls().wakeAll(&condition_);
  if (event_ != nullptr) SetEvent(event_);
}

bool StopPause::Pause(DWORD ms) {
  const DWORD start = GetTickCount();
  if (useCondition_) {
    EnterCriticalSection(&lock_);
    for (;;) {
      const DWORD waited = GetTickCount() - start;
      if (stopped_ || nudged_ || waited >= ms) break;
      // A wake without a stop goes round again; a timeout ends the pause (the tick count may
      // lag the wait's own clock by a tick).
      if (!Calls().sleep(&condition_, &lock_, ms - waited) && GetLastError() == ERROR_TIMEOUT)
        break;
    }
    LeaveCriticalSection(&lock_);
  } else if (event_ != nullptr) {
    if (!stopped_ && !nudged_) WaitForSingleObject(event_, ms);
    // The event is the stop's too: only a nudge's wake-up is taken back.
    EnterCriticalSection(&lock_);
    if (!stopped_ && nudged_) ResetEvent(event_);
    LeaveCriticalSection(&lock_);
  } else {
    while (!stopped_ && !nudged_ && GetTickCount() - start < ms) Sleep(10);
  }
  nudged_ = 0;
  return stopped_ != 0;
}

}  // namespace ports
