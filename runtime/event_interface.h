// CEventInterface: a service object's hidden event window, and its proxy of the control object.
// The window belongs to the thread that opened the service (the control object's thread); the
// event thread (event_runtime.h) hands it one record at a time and the window procedure makes
// the control-object call there, so the application receives every event on its own thread, in
// queue order.
#pragma once

#include <windows.h>

#include <memory>

#include "platform/dispatch_driver.h"
#include "platform/message_window.h"
#include "runtime/opos_event.h"

namespace opos_runtime {

// The control object's four event callbacks, found by name at OpenService. A service object
// names the ones it raises; the others stay unknown and are never called.
class CControlObjectProxy {
 public:
  enum Callback : unsigned {
    kSODirectIO = 1u << 0,
    kSOError = 1u << 1,
    kSOOutputComplete = 1u << 2,
    kSOStatusUpdate = 1u << 3,
    kAllCallbacks = kSODirectIO | kSOError | kSOOutputComplete | kSOStatusUpdate,
  };

  // Attaches with a reference (let go at Detach, at CloseService) and looks the named callbacks
  // up one by one, in the order above. On a failed lookup the proxy is detached again and the
  // answer is false.
  bool Bind(IDispatch* controlObject, unsigned callbacks);
  void Detach() { m_Driver.Detach(); }

  // One control-object call for the record; what the application changes (the DirectIO data
  // and text, the Error response) is written back into it.
  void Deliver(COPOSEvent& record);

  void InvokeSODirectIO(long eventNumber, long* pData, std::string* pString);
  void InvokeSOError(long resultCode, long resultCodeExtended, long errorLocus,
                     long* pErrorResponse);
  void InvokeSOOutputComplete(long outputId);
  void InvokeSOStatusUpdate(long data);

 private:
  platform::DispatchDriver m_Driver;
  DISPID m_idSODirectIO = DISPID_UNKNOWN;
  DISPID m_idSOError = DISPID_UNKNOWN;
  DISPID m_idSOOutputComplete = DISPID_UNKNOWN;
  DISPID m_idSOStatusUpdate = DISPID_UNKNOWN;
};

class CEventInterface {
 public:
  // Delivers one record on the window's thread; the owner supplies it.
  using Deliver = void (*)(void* owner, COPOSEvent& record);

  CEventInterface();
  ~CEventInterface();
  CEventInterface(const CEventInterface&) = delete;
  CEventInterface& operator=(const CEventInterface&) = delete;

  // Creates the window on the calling thread (once). `keepAlive` is the owner's COM identity:
  // it holds a reference while a delivery runs, since the application may let go of the owner
  // from inside its handler.
  bool Create(Deliver deliver, void* owner, IUnknown* keepAlive);
  bool Created() const { return m_Window.Handle() != nullptr; }

  // From EventThread: hands the record to the window's thread and waits until that record has
  // been delivered or `stop` is signalled. A record not yet delivered when stop comes is taken
  // back and dropped; one already being delivered finishes on the window's thread. The wait is
  // for this record alone: a delivery of an earlier run (an application that released and
  // claimed again inside its handler) ending meanwhile does not end it, nor does it undo the end
  // of this record's delivery where that came inside the earlier one and ended first.
  void FireEvent(std::unique_ptr<COPOSEvent> record, HANDLE stop);

 private:
  static bool OnMessage(void* context, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  void DeliverPending();

  // One record handed to the window's thread. Its delivery marks it when it ends, so that each
  // FireEvent learns of its own record's end whatever order nested deliveries end in.
  struct Handover {
    std::unique_ptr<COPOSEvent> record;
    bool delivered = false;  // under m_Lock
  };

  platform::MessageWindow m_Window;
  HANDLE m_hDelivered = nullptr;  // manual-reset: set when a delivery ended; reset under m_Lock
  CRITICAL_SECTION m_Lock;        // guards m_Pending and each handover's mark
  std::shared_ptr<Handover> m_Pending;  // handed over, not yet taken by the window's thread
  Deliver m_Deliver = nullptr;
  void* m_Owner = nullptr;
  IUnknown* m_KeepAlive = nullptr;  // no reference held outside a delivery
};

}  // namespace opos_runtime
