/*
 * Implements the sink's dispatch side. GetIDsOfNames maps each event method's name, ignoring case,
 * to its DISPID from one table. Invoke checks each call against that table's argument count,
 * decodes the arguments into a SinkEvent, records it under the mutex and signals the auto-reset
 * event that WaitUntil sleeps on. Whatever the setters installed is copied out under the same
 * mutex before any callback runs, so callbacks run without the lock and may call back into the
 * sink or the service object. Only SOError rewrites a by-reference argument, and SOError never
 * reaches the SetHandler callback.
 */
#include "tests/support/event_sink.h"

#include "tests/support/ansi_text.h"

namespace testco {
namespace {

struct SinkMethod {
  const wchar_t* name;
  DISPID id;
  UINT argCount;
};

// GetIDsOfNames and Invoke both consult this table. argCount is the exact cArgs that Invoke
// accepts: a call with more or fewer arguments gets DISP_E_BADPARAMCOUNT.
const SinkMethod kMethods[] = {
    {L"SODataDummy", EventSink::kSODataDummy, 1},
    {L"SODirectIO", EventSink::kSODirectIO, 3},
    {L"SOError", EventSink::kSOError, 4},
    {L"SOOutputComplete", EventSink::kSOOutputComplete, 1},
    {L"SOStatusUpdate", EventSink::kSOStatusUpdate, 1},
    {L"SOProcessID", EventSink::kSOProcessID, 0},
};

// Argument `index` counted from the left; automation stores them last to first.
VARIANTARG* ArgAt(DISPPARAMS* params, UINT index) {
  // For SOError (cArgs 4), index 0 is rgvarg[3] and index 3 is rgvarg[0]. It requires index <
  // cArgs, which Invoke ensures by checking cArgs before any read.
  return &params->rgvarg[params->cArgs - 1 - index];
}

// This is the same position as ArgAt, expressed as the raw rgvarg index that puArgErr reports.
UINT RawIndex(DISPPARAMS* params, UINT index) { return params->cArgs - 1 - index; }

// VariantChangeType coerces the argument, so a VT_I2, a numeric string or a by-reference long also
// reads as a long. Returns false only when coercion fails.
bool ReadLong(DISPPARAMS* params, UINT index, long* value) {
  VARIANT tmp;
  VariantInit(&tmp);
  if (FAILED(VariantChangeType(&tmp, ArgAt(params, index), 0, VT_I4))) return false;
  *value = tmp.lVal;
  return true;
}

// Returns a pointer into the caller's storage, so Invoke can read the by-reference long and
// overwrite it. The long may be passed directly by reference or inside a by-reference VARIANT
// holding VT_I4. Any other shape gives null, which Invoke reports as a type mismatch.
LONG* LongRef(DISPPARAMS* params, UINT index) {
  VARIANTARG* v = ArgAt(params, index);
  if (v->vt == (VT_BYREF | VT_I4)) return v->plVal;
  if (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal && v->pvarVal->vt == VT_I4) {
    return &v->pvarVal->lVal;
  }
  return nullptr;
}

// Works like LongRef but for a BSTR. Invoke only reads the string through it and never frees or
// replaces it.
BSTR* StringRef(DISPPARAMS* params, UINT index) {
  VARIANTARG* v = ArgAt(params, index);
  if (v->vt == (VT_BYREF | VT_BSTR)) return v->pbstrVal;
  if (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal && v->pvarVal->vt == VT_BSTR) {
    return &v->pvarVal->bstrVal;
  }
  return nullptr;
}

}  // namespace

// "?" is returned only for a value outside the enum.
const char* SinkEventName(SinkEventKind kind) {
  switch (kind) {
    case SinkEventKind::DataDummy: return "SODataDummy";
    case SinkEventKind::DirectIO: return "SODirectIO";
    case SinkEventKind::Error: return "SOError";
    case SinkEventKind::OutputComplete: return "SOOutputComplete";
    case SinkEventKind::StatusUpdate: return "SOStatusUpdate";
    case SinkEventKind::ProcessID: return "SOProcessID";
  }
  return "?";
}

// Auto-reset and initially unsignalled: each SetEvent releases one wait. WaitUntil re-checks all
// events after every wake, so a signal left over from an event it already saw costs only one extra
// loop.
EventSink::EventSink() { recorded_ = CreateEventW(nullptr, FALSE, FALSE, nullptr); }

EventSink::~EventSink() {
  if (recorded_) CloseHandle(recorded_);
}

void EventSink::SetErrorResponse(long response) {
  std::lock_guard<std::mutex> lock(mutex_);
  haveResponse_ = true;
  response_ = response;
}

void EventSink::ClearErrorResponse() {
  std::lock_guard<std::mutex> lock(mutex_);
  haveResponse_ = false;
}

void EventSink::SetBeforeErrorAnswer(std::function<void()> action) {
  std::lock_guard<std::mutex> lock(mutex_);
  beforeAnswer_ = std::move(action);
}

// Installing a handler restarts the count, so the next SOError is nth 1.
void EventSink::SetErrorHandler(std::function<long(int nth, long proposed)> handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  errorHandler_ = std::move(handler);
  errorsSeen_ = 0;
}

void EventSink::SetHandler(std::function<void(const SinkEvent&)> handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  handler_ = std::move(handler);
}

// Returns a copy, so callers inspect events without holding the lock while other threads append.
std::vector<SinkEvent> EventSink::Events() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return events_;
}

void EventSink::ClearEvents() {
  std::lock_guard<std::mutex> lock(mutex_);
  events_.clear();
}

// The signal is raised after the lock is released, so a waiter woken by it already finds the new
// event in Events().
void EventSink::Record(const SinkEvent& event) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(event);
  }
  SetEvent(recorded_);
}

// Pumps messages first and then tests `done`, so an event recorded by a callback run from a pumped
// message is seen in the same pass. The deadline is fixed on entry: with timeoutMs 500 and 200 ms
// already spent, the next sleep is at most 300 ms.
bool EventSink::WaitUntil(const std::function<bool(const std::vector<SinkEvent>&)>& done,
                          DWORD timeoutMs) {
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (done(Events())) return true;
    const ULONGLONG now = GetTickCount64();
    // Even with timeoutMs 0, the loop pumps once and checks once before returning false.
    if (now >= deadline) return false;
    // Wakes for a recorded event or for any message that needs pumping.
    MsgWaitForMultipleObjectsEx(1, &recorded_, static_cast<DWORD>(deadline - now), QS_ALLINPUT,
                                MWMO_INPUTAVAILABLE);
  }
}

// Scans from the oldest recorded event, so it returns the earliest event of `kind`, including one
// recorded before this call. Call ClearEvents first to wait only for a new one.
bool EventSink::WaitForEvent(SinkEventKind kind, DWORD timeoutMs, SinkEvent* out) {
  return WaitUntil(
      [&](const std::vector<SinkEvent>& events) {
        for (const SinkEvent& e : events) {
          if (e.kind == kind) {
            if (out) *out = e;
            return true;
          }
        }
        return false;
      },
      timeoutMs);
}

HRESULT EventSink::QueryInterface(REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch)) {
    *object = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG EventSink::AddRef() { return ++refs_; }

// Deletes itself at zero. The destructor is private, so Release is the only way a sink ends.
ULONG EventSink::Release() {
  ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT EventSink::GetTypeInfoCount(UINT* count) {
  if (count == nullptr) return E_POINTER;
  *count = 0;
  return S_OK;
}

// No type information is offered, so callers must bind by name through GetIDsOfNames.
HRESULT EventSink::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info) *info = nullptr;
  return DISP_E_BADINDEX;
}

// Only names[0], the method name, can resolve. With count 2, ids[1] is DISPID_UNKNOWN and the
// result is DISP_E_UNKNOWNNAME even when ids[0] is valid.
HRESULT EventSink::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  if (names == nullptr || ids == nullptr || count == 0) return E_INVALIDARG;
  HRESULT hr = S_OK;
  ids[0] = DISPID_UNKNOWN;
  for (const SinkMethod& m : kMethods) {
    if (names[0] && _wcsicmp(names[0], m.name) == 0) ids[0] = m.id;
  }
  if (ids[0] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
  for (UINT i = 1; i < count; ++i) {  // the methods have no named parameters
    ids[i] = DISPID_UNKNOWN;
    hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

HRESULT EventSink::Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params,
                          VARIANT* result, EXCEPINFO*, UINT* argErr) {
  if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
  if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
  const SinkMethod* method = nullptr;
  for (const SinkMethod& m : kMethods) {
    if (m.id == id) method = &m;
  }
  if (method == nullptr) return DISP_E_MEMBERNOTFOUND;
  if (params == nullptr) return E_INVALIDARG;
  if (params->cNamedArgs != 0) return DISP_E_NONAMEDARGS;
  if (params->cArgs != method->argCount) return DISP_E_BADPARAMCOUNT;
  if (params->cArgs && params->rgvarg == nullptr) return E_INVALIDARG;
  // result starts as VT_EMPTY; only SOProcessID fills it.
  if (result) VariantInit(result);

  auto mismatch = [&](UINT index) {
    if (argErr) *argErr = RawIndex(params, index);
    return DISP_E_TYPEMISMATCH;
  };

  SinkEvent e;
  e.threadId = GetCurrentThreadId();
  e.tick = GetTickCount64();
  // method was found in kMethods, so the id is one of the six cases below.
  switch (id) {
    case kSODataDummy:
    case kSOOutputComplete:
    case kSOStatusUpdate:
      e.kind = id == kSODataDummy        ? SinkEventKind::DataDummy
               : id == kSOOutputComplete ? SinkEventKind::OutputComplete
                                         : SinkEventKind::StatusUpdate;
      if (!ReadLong(params, 0, &e.value)) return mismatch(0);
      break;
    case kSODirectIO: {
      e.kind = SinkEventKind::DirectIO;
      if (!ReadLong(params, 0, &e.value)) return mismatch(0);
      LONG* data = LongRef(params, 1);
      if (data == nullptr) return mismatch(1);
      BSTR* text = StringRef(params, 2);
      if (text == nullptr) return mismatch(2);
      e.data = *data;
      e.text = BstrToAnsi(*text);
      break;
    }
    // A fixed response replaces the proposal first, and the handler then receives that as
    // `proposed`. For example, the service object proposes 12 and SetErrorResponse(11) was called:
    // the handler sees 11, responseIn is 12, and responseOut is whatever the handler returns.
    case kSOError: {
      e.kind = SinkEventKind::Error;
      if (!ReadLong(params, 0, &e.resultCode)) return mismatch(0);
      if (!ReadLong(params, 1, &e.resultCodeExtended)) return mismatch(1);
      if (!ReadLong(params, 2, &e.errorLocus)) return mismatch(2);
      LONG* response = LongRef(params, 3);
      if (response == nullptr) return mismatch(3);
      e.responseIn = *response;
      std::function<void()> beforeAnswer;
      std::function<long(int, long)> handler;
      int nth = 0;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (haveResponse_) *response = response_;
        beforeAnswer = beforeAnswer_;
        handler = errorHandler_;
        // Counted under the lock, so SOError calls arriving on different threads get distinct nth
        // values.
        nth = ++errorsSeen_;
      }
      // Runs without the lock, so the action may block or call the sink's own methods.
      if (beforeAnswer) beforeAnswer();
      if (handler) *response = handler(nth, *response);
      e.responseOut = *response;
      break;
    }
    case kSOProcessID:
      e.kind = SinkEventKind::ProcessID;
      e.value = static_cast<long>(GetCurrentProcessId());
      if (result) {
        result->vt = VT_I4;
        result->lVal = e.value;
      }
      break;
  }
  // The event is recorded before the handler runs, so a WaitUntil inside the handler already sees
  // this event.
  Record(e);
  if (e.kind != SinkEventKind::Error) {
    std::function<void(const SinkEvent&)> handler;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      handler = handler_;
    }
    if (handler) handler(e);
  }
  return S_OK;
}

}  // namespace testco
