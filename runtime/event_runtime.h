// EventRuntime: a service object's event records from the worker thread that queues them to the
// control object. One queue in first-in first-out order, two freeze gates (the FreezeEvents
// property's and the control object's COFreezeEvents) and the queued signal, which the event
// thread waits for all at once; the hidden window on the thread that opened the service, where
// every record is delivered, one at a time, in queue order.
//
// The handles live as long as the object: a claim resets them (queue empty, gates shut until
// the owner opens them), and a late thread or window message never meets a closed handle.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>

#include "platform/worker_thread.h"
#include "runtime/event_interface.h"
#include "runtime/event_queue.h"
#include "runtime/opos_event.h"
#include "runtime/worker_set.h"

namespace opos_runtime {

class EventRuntime {
 public:
  // `holdEndText`: what the thread that ends an enabling's hold writes to the debugger output
  // as it leaves (the object's own text).
  explicit EventRuntime(const char* holdEndText = "");
  ~EventRuntime();
  EventRuntime(const EventRuntime&) = delete;
  EventRuntime& operator=(const EventRuntime&) = delete;

  // At OpenService, on the thread that opened the service: the window that delivers there.
  bool CreateDeliveryWindow(CEventInterface::Deliver deliver, void* owner, IUnknown* keepAlive) {
    return m_Window.Create(deliver, owner, keepAlive);
  }

  // At the claim: the queue empties, the gates shut and nothing is signalled.
  void Reset();
  // Starts the event thread as one of the owner's workers. It ends when the workers' stop is
  // raised and it is woken; the stop event ends a delivery wait (a record not yet delivered
  // then is dropped).
  bool Start(platform::WorkerThread& thread, opos_runtime::WorkerSet& workers);
  // Wakes the event thread so it sees the owner's stop.
  void Wake();
  // True on the event thread itself.
  bool OnEventThread() const { return GetCurrentThreadId() == m_ThreadId.load(); }

  // From any thread.
  void Queue(std::unique_ptr<COPOSEvent> record);
  // The application's freezes: FreezeEvents, and the control object's COFreezeEvents. Each is
  // kept, so that the hold after a claim never ends a freeze the application asked for.
  void SetFrozen(bool frozen) {
    m_bFrozen = frozen;
    Gate(m_hFreezeGate, !frozen);
  }
  void SetControlFrozen(bool frozen) {
    m_bControlFrozen = frozen;
    Gate(m_hCOFreezeGate, !frozen);
  }
  // Ends the hold after a claim: each gate opens unless the application froze it meanwhile.
  void OpenGates() {
    if (!m_bFrozen) Gate(m_hFreezeGate, true);
    if (!m_bControlFrozen) Gate(m_hCOFreezeGate, true);
  }
  // An enabling: about a second later the gates open (OpenGates), unless a working call, a
  // disabling, the release or a later enabling came in that time. Each enabling starts its own
  // thread among the owner's workers (the release joins it); a later one takes over the hold.
  void OpenGatesAfterEnabling();
  // A working call, a disabling or the release: the running hold opens nothing.
  void CancelGateOpening() { m_HoldEnabling = 0; }
  // ClearOutput's purge of queued Error and OutputComplete records (EventQueue::ArmPurge).
  long ArmPurge() { return m_Queue.ArmPurge(); }
  void Clear() { m_Queue.Clear(); }

 private:
  static void Thread(void* self, platform::WorkerThread& thread);
  static void HoldThread(void* self, platform::WorkerThread& thread);
  static void Gate(HANDLE gate, bool open) { open ? SetEvent(gate) : ResetEvent(gate); }

  opos_runtime::EventQueue m_Queue;
  CEventInterface m_Window;
  HANDLE m_hQueued = nullptr;
  HANDLE m_hFreezeGate = nullptr;
  HANDLE m_hCOFreezeGate = nullptr;
  std::atomic<bool> m_bFrozen{false};
  std::atomic<bool> m_bControlFrozen{false};
  opos_runtime::WorkerSet* m_Workers = nullptr;
  std::atomic<DWORD> m_ThreadId{0};
  // The hold after an enabling: the number of the enabling whose hold may still open the gates,
  // 0 once a call cancelled it. Read by the hold's thread before it confirms its start.
  const char* const m_HoldEndText;
  std::atomic<unsigned long> m_HoldEnabling{0};
  std::atomic<unsigned long> m_Enablings{0};
};

}  // namespace opos_runtime
