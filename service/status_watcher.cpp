#include "service/status_watcher.h"

#include "runtime/opos_codes.h"

namespace printer_core {

StatusWatcher::StatusWatcher(build::Port& port, printer_core::PrinterProperties& props,
                             opos_runtime::WorkerSet& workers, Owner& owner)
    : port_(port), props_(props), workers_(workers), owner_(owner) {
  // The events live as long as the object: a claim resets them, and a late thread never meets a
  // handle that a release has closed.
  poll_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  change_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

StatusWatcher::~StatusWatcher() {
  for (HANDLE h : {poll_, change_})
    if (h) CloseHandle(h);
}

void StatusWatcher::Reset() {
  ResetEvent(change_);
  ResetEvent(poll_);
  changes_.Clear();
}

bool StatusWatcher::Start(opos_runtime::CDebugLog& log) {
  log.Detail("%s", "Start StatusUpdate Handler \r\n");
  if (!workers_.Start(pollThread_, &StatusWatcher::PollThread, this)) return false;
  log.Detail("%s", "Start Status Handler \r\n");
  return workers_.Start(handlerThread_, &StatusWatcher::HandlerThread, this);
}

void StatusWatcher::OnEnable() {
  memory_.OnEnable();
  SetEvent(poll_);
}

void StatusWatcher::PollThread(void* param, platform::WorkerThread& thread) {
  auto* self = static_cast<StatusWatcher*>(param);
  thread.ConfirmStarted();
  const HANDLE wake[] = {self->poll_, self->workers_.StopEvent()};
  for (;;) {
    WaitForMultipleObjects(2, wake, FALSE, INFINITE);
    if (self->workers_.Stopping()) break;
    ResetEvent(self->poll_);
    if (!self->PollWhileEnabled()) break;
  }
}

// The first poll kStatusPollMs after enabling, then one every kStatusPollMs while claimed and
// enabled, or, where polls follow the port, one after each status pass that may have changed
// what it reports; false once the object stops. The polls wait on the stop event alone, and on
// the port's change event and the poll event (a new enabling starts over) where they follow it.
bool StatusWatcher::PollWhileEnabled() {
  const HANDLE stop = workers_.StopEvent();
  if (WaitForSingleObject(stop, build::kStatusPollMs) == WAIT_OBJECT_0) return false;
  const HANDLE changed = build::kStatusPollFollowsPort ? port_.StatusChangedEvent() : nullptr;
  for (;;) {
    if (!Claimed() || !Enabled()) return true;
    PollOnce();
    if (changed == nullptr || !port_.StatusThreadRuns()) {
      if (WaitForSingleObject(stop, build::kStatusPollMs) == WAIT_OBJECT_0) return false;
      continue;
    }
    const HANDLE wake[] = {stop, changed, poll_};
    const DWORD woke = WaitForMultipleObjects(3, wake, FALSE, INFINITE);
    if (woke == WAIT_OBJECT_0 || workers_.Stopping()) return false;
    if (woke == WAIT_OBJECT_0 + 2) return true;
    if (woke == WAIT_FAILED && WaitForSingleObject(stop, build::kStatusPollMs) == WAIT_OBJECT_0)
      return false;
  }
}

void StatusWatcher::PollOnce() {
  const long status = port_.GetStatus();
  const bool powerNotify = props_.Get(PIDX_PowerNotify) == OPOS_PN_ENABLED;
  const printer_core::PollOutcome outcome =
      memory_.Poll(status, port_.m_bPowerOff != 0, powerNotify);
  if (outcome.powerState) props_.Set(PIDX_PowerState, *outcome.powerState);
  if (outcome.clearDownloaded) owner_.ClearDownloadedImages();
  if (!outcome.codes.empty()) {
    changes_.Push(outcome.codes);
    SetEvent(change_);
  }
}

void StatusWatcher::HandlerThread(void* param, platform::WorkerThread& thread) {
  auto* self = static_cast<StatusWatcher*>(param);
  thread.ConfirmStarted();
  const HANDLE wake[] = {self->change_, self->workers_.StopEvent()};
  for (;;) {
    WaitForMultipleObjects(2, wake, FALSE, INFINITE);
    if (self->workers_.Stopping()) break;
    ResetEvent(self->change_);
    long code = 0;
    while (!self->workers_.Stopping() && self->changes_.Take(&code)) {
      if (!self->Claimed()) continue;
      const printer_core::StatusEffect effect = StatusRules::Effect(code);
      if (!effect.known) continue;
      if (effect.CoverOpen) self->props_.Set(PIDXPtr_CoverOpen, *effect.CoverOpen);
      if (effect.RecEmpty) self->props_.Set(PIDXPtr_RecEmpty, *effect.RecEmpty);
      if (effect.PowerState) self->props_.Set(PIDX_PowerState, *effect.PowerState);
      self->owner_.ShowStatusError(effect);
      self->owner_.QueueStatusUpdate(effect.StatusUpdateData);
    }
  }
}

}  // namespace printer_core
