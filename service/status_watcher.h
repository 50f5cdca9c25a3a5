#pragma once
// The printer's status watch: two worker threads, the poll and its change queue. The poll thread
// asks the port for the printer's status while the device is claimed and enabled and turns what
// changed into status-change codes (the build's status rules and their status memories); the
// handler thread turns each code into the status properties and a StatusUpdate event. PowerState
// follows the poll where the rules say so.
#include <windows.h>

#include "build_traits.h"
#include "platform/worker_thread.h"
#include "runtime/debug_log.h"
#include "runtime/worker_set.h"
#include "service/printer_properties.h"
#include "service/status_change_queue.h"
#include "service/status_rules.h"

namespace printer_core {

class StatusWatcher {
 public:
  // What the watch needs of its printer beyond the port and the property store.
  struct Owner {
    // The printer may have lost its stored images.
    virtual void ClearDownloadedImages() = 0;
    // A status change's ErrorLevel and error text, unless the asynchronous writer's Error waits
    // for its answer: the application reads the writer's then.
    virtual void ShowStatusError(const printer_core::StatusEffect& effect) = 0;
    virtual void QueueStatusUpdate(long data) = 0;

   protected:
    ~Owner() = default;
  };

  StatusWatcher(build::Port& port, printer_core::PrinterProperties& props,
                opos_runtime::WorkerSet& workers, Owner& owner);
  ~StatusWatcher();
  StatusWatcher(const StatusWatcher&) = delete;
  StatusWatcher& operator=(const StatusWatcher&) = delete;

  // At the claim, before the threads start: nothing signalled, no code waiting.
  void Reset();
  // Starts the poll thread and the handler thread among the printer's workers.
  bool Start(opos_runtime::CDebugLog& log);
  // Once the claim succeeded: the status memories start from a claimed printer.
  void OnClaim() { memory_.OnClaim(); }
  // On a change from disabled to enabled: every state is reported afresh, the poll starts over.
  void OnEnable();
  // At the release, once the threads have ended: codes not yet handled are dropped.
  void Clear() { changes_.Clear(); }

 private:
  using StatusRules = build::Differences::StatusRules;

  static void PollThread(void* self, platform::WorkerThread& thread);
  bool PollWhileEnabled();
  void PollOnce();
  static void HandlerThread(void* self, platform::WorkerThread& thread);

  bool Claimed() const { return props_.Get(PIDX_Claimed) != 0; }
  bool Enabled() const { return props_.Get(PIDX_DeviceEnabled) != 0; }

  build::Port& port_;
  printer_core::PrinterProperties& props_;
  opos_runtime::WorkerSet& workers_;
  Owner& owner_;

  HANDLE poll_ = nullptr;    // an enabling: the poll starts over
  HANDLE change_ = nullptr;  // codes wait in changes_
  StatusRules::Monitor memory_;
  printer_core::StatusChangeQueue changes_;
  platform::WorkerThread pollThread_;
  platform::WorkerThread handlerThread_;
};

}  // namespace printer_core
