#pragma once
// The control object's own IDispatch, handed to OpenService: the service object raises its events
// by calling these methods by name. Every call is recorded with the thread it arrived on; SOError
// answers the error response the test chose. Calls may come from any thread.
#include <windows.h>
#include <oleauto.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace testco {

enum class SinkEventKind { DataDummy, DirectIO, Error, OutputComplete, StatusUpdate, ProcessID };

const char* SinkEventName(SinkEventKind kind);

struct SinkEvent {
  SinkEventKind kind = SinkEventKind::DataDummy;
  DWORD threadId = 0;
  ULONGLONG tick = 0;  // GetTickCount64 when the call arrived
  // SOStatusUpdate Data, SOOutputComplete OutputID, SODataDummy Status, SODirectIO EventNumber.
  long value = 0;
  // SODirectIO: *pData and *pString as they arrived.
  long data = 0;
  std::string text;
  // SOError.
  long resultCode = 0;
  long resultCodeExtended = 0;
  long errorLocus = 0;
  long responseIn = 0;   // *pErrorResponse as the service object proposed it
  long responseOut = 0;  // what the sink left in *pErrorResponse
};

class EventSink : public IDispatch {
 public:
  enum : DISPID {
    kSODataDummy = 1,
    kSODirectIO,
    kSOError,
    kSOOutputComplete,
    kSOStatusUpdate,
    kSOProcessID,
  };

  EventSink();  // reference count 1

  // SOError writes this response back; without one it leaves the proposed response as it is.
  void SetErrorResponse(long response);
  void ClearErrorResponse();
  // Runs on the calling thread of each SOError before it answers, as an application that first
  // has the operator mend the printer (bounded by whatever the action waits for).
  void SetBeforeErrorAnswer(std::function<void()> action);
  // Runs on the calling thread of each SOError after the action above and answers what it
  // returns: an application that handles each Error its own way (it may call the service
  // object). `nth` counts the SOError calls from 1.
  void SetErrorHandler(std::function<long(int nth, long proposed)> handler);
  // Runs on the calling thread inside each other callback, once its event is recorded, as an
  // application's handler: it may call the service object and pump messages (WaitUntil).
  void SetHandler(std::function<void(const SinkEvent&)> handler);

  std::vector<SinkEvent> Events() const;
  void ClearEvents();

  // Pumps the calling thread's messages, as an application's UI thread does, until `done`
  // holds for the recorded events or `timeoutMs` passes. From inside a callback only where the
  // test means the application to pump there (SetHandler).
  bool WaitUntil(const std::function<bool(const std::vector<SinkEvent>&)>& done, DWORD timeoutMs);
  // Waits for the first event of `kind` and copies it to `out` when given.
  bool WaitForEvent(SinkEventKind kind, DWORD timeoutMs, SinkEvent* out = nullptr);

  // IUnknown / IDispatch
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid,
                                          DISPID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags,
                                   DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                                   UINT* argErr) override;

 private:
  virtual ~EventSink();
  void Record(const SinkEvent& event);

  std::atomic<ULONG> refs_{1};
  HANDLE recorded_ = nullptr;  // auto-reset, set after each recorded event
  mutable std::mutex mutex_;
  std::vector<SinkEvent> events_;
  bool haveResponse_ = false;
  long response_ = 0;
  std::function<void()> beforeAnswer_;
  std::function<long(int, long)> errorHandler_;
  int errorsSeen_ = 0;
  std::function<void(const SinkEvent&)> handler_;
};

}  // namespace testco
