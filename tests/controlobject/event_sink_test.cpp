// The control object's sink, called through IDispatch exactly as a service object calls it:
// names looked up one at a time, arguments by value and by reference, from any thread.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/ansi_text.h"
#include "tests/support/control_object.h"
#include "tests/support/event_sink.h"

using namespace testco;

namespace {

// Calls `name` on the sink as the service objects' event delivery does.
HRESULT CallSink(IDispatch* sink, const char* name, std::vector<VARIANTARG> argsLeftToRight,
                 VARIANT* result = nullptr, UINT* argErr = nullptr) {
  DISPID id = DISPID_UNKNOWN;
  HRESULT hr = LookUpName(sink, name, &id);
  if (FAILED(hr)) return hr;
  // IDispatch takes arguments right to left, so the caller's last argument goes first in rgvarg.
  std::vector<VARIANTARG> reversed(argsLeftToRight.rbegin(), argsLeftToRight.rend());
  // No array is passed for zero arguments, and there are no named arguments.
  DISPPARAMS params = {reversed.empty() ? nullptr : reversed.data(), nullptr,
                       static_cast<UINT>(reversed.size()), 0};
  UINT err = 0;
  // err receives the index, in the reversed array, of the argument that was refused.
  hr = sink->Invoke(id, IID_NULL, 0x0800, DISPATCH_METHOD, &params, result, nullptr, &err);
  if (argErr) *argErr = err;
  return hr;
}

VARIANTARG I4(long v) {
  VARIANTARG a;
  VariantInit(&a);
  a.vt = VT_I4;
  a.lVal = v;
  return a;
}

// By-reference arguments point at the caller's storage, which must outlive the call.
VARIANTARG RefI4(LONG* p) {
  VARIANTARG a;
  VariantInit(&a);
  a.vt = VT_BYREF | VT_I4;
  a.plVal = p;
  return a;
}

VARIANTARG RefBstr(BSTR* p) {
  VARIANTARG a;
  VariantInit(&a);
  a.vt = VT_BYREF | VT_BSTR;
  a.pbstrVal = p;
  return a;
}

class EventSinkTest : public ::testing::Test {
 protected:
  // Gives back the reference the fixture took with new.
  void TearDown() override { sink_->Release(); }
  ComApartment com_;
  EventSink* sink_ = new EventSink();
};

TEST_F(EventSinkTest, RecordsEachCallbackWithItsArgumentsAndThread) {
  struct Case {
    const char* name;
    long value;
    SinkEventKind kind;
  } cases[] = {{"SOStatusUpdate", 2001, SinkEventKind::StatusUpdate},
               {"SOOutputComplete", 7, SinkEventKind::OutputComplete},
               {"SODataDummy", 3, SinkEventKind::DataDummy}};
  for (const Case& c : cases) {
    // Cleared first so each callback must leave exactly one event.
    sink_->ClearEvents();
    ASSERT_EQ(S_OK, CallSink(sink_, c.name, {I4(c.value)})) << c.name;
    std::vector<SinkEvent> events = sink_->Events();
    ASSERT_EQ(1u, events.size()) << c.name;
    EXPECT_EQ(c.kind, events[0].kind) << c.name;
    EXPECT_EQ(c.value, events[0].value) << c.name;
    EXPECT_EQ(GetCurrentThreadId(), events[0].threadId) << c.name;
  }

  sink_->ClearEvents();
  LONG data = 9;
  BSTR text = AnsiToBstr("abc");
  ASSERT_EQ(S_OK, CallSink(sink_, "SODirectIO", {I4(5), RefI4(&data), RefBstr(&text)}));
  // The BSTR is freed before e.text is checked, so the sink must keep its own copy of the text.
  SysFreeString(text);
  SinkEvent e;
  // A timeout of 0 suffices because the event was recorded during the call.
  ASSERT_TRUE(sink_->WaitForEvent(SinkEventKind::DirectIO, 0, &e));
  EXPECT_EQ(5, e.value);
  EXPECT_EQ(9, e.data);
  EXPECT_EQ("abc", e.text);

  VARIANT result;
  VariantInit(&result);
  // SOProcessID takes no arguments and answers the current process id as VT_I4.
  ASSERT_EQ(S_OK, CallSink(sink_, "SOProcessID", {}, &result));
  EXPECT_EQ(VT_I4, result.vt);
  EXPECT_EQ(static_cast<long>(GetCurrentProcessId()), result.lVal);
}

TEST_F(EventSinkTest, ErrorResponseIsWrittenBackOnlyWhenTheTestSetsOne) {
  struct Case {
    bool set;
    long response;
    long proposed;
    long expected;
  } cases[] = {{false, 0, 11, 11}, {true, 12, 11, 12}, {true, 11, 12, 11}, {true, 13, 11, 13}};
  for (const Case& c : cases) {
    sink_->ClearEvents();
    if (c.set) {
      sink_->SetErrorResponse(c.response);
    } else {
      sink_->ClearErrorResponse();
    }
    LONG response = c.proposed;
    // Result code, extended code, locus, and the response by reference.
    ASSERT_EQ(S_OK, CallSink(sink_, "SOError", {I4(111), I4(201), I4(2), RefI4(&response)}));
    EXPECT_EQ(c.expected, response);
    SinkEvent e;
    ASSERT_TRUE(sink_->WaitForEvent(SinkEventKind::Error, 0, &e));
    EXPECT_EQ(111, e.resultCode);
    EXPECT_EQ(201, e.resultCodeExtended);
    EXPECT_EQ(2, e.errorLocus);
    EXPECT_EQ(c.proposed, e.responseIn);
    EXPECT_EQ(c.expected, e.responseOut);
  }
}

TEST_F(EventSinkTest, MalformedCallsFailWithoutRecording) {
  LONG response = 11;
  UINT argErr = 99;
  struct Case {
    const char* label;
    const char* name;
    std::vector<VARIANTARG> args;
    HRESULT hr;
  } cases[] = {
      {"too few arguments", "SOStatusUpdate", {}, DISP_E_BADPARAMCOUNT},
      {"too many arguments", "SOOutputComplete", {I4(1), I4(2)}, DISP_E_BADPARAMCOUNT},
      {"response by value", "SOError", {I4(111), I4(0), I4(2), I4(11)}, DISP_E_TYPEMISMATCH},
      {"data by value", "SODirectIO", {I4(1), I4(2), RefI4(&response)}, DISP_E_TYPEMISMATCH},
      {"unknown name", "SOData", {I4(1)}, DISP_E_UNKNOWNNAME},
  };
  for (Case& c : cases) {
    EXPECT_EQ(c.hr, CallSink(sink_, c.name, c.args, nullptr, &argErr)) << c.label;
  }
  // No rejected call may leave an event.
  EXPECT_TRUE(sink_->Events().empty());
  // The by-value response was the last argument: index 0 in the reversed array.
  CallSink(sink_, "SOError", {I4(111), I4(0), I4(2), I4(11)}, nullptr, &argErr);
  EXPECT_EQ(0u, argErr);
  // The response variable, passed only in the data-by-value case, was left untouched.
  EXPECT_EQ(11, response);
}

TEST_F(EventSinkTest, NamesResolveWithoutRegardToCase) {
  DISPID exact = DISPID_UNKNOWN, lower = DISPID_UNKNOWN;
  ASSERT_EQ(S_OK, LookUpName(sink_, "SOStatusUpdate", &exact));
  ASSERT_EQ(S_OK, LookUpName(sink_, "sostatusupdate", &lower));
  EXPECT_EQ(exact, lower);
}

TEST_F(EventSinkTest, CallsFromAnotherThreadAreRecordedWithThatThread) {
  struct Arg {
    EventSink* sink;
    DWORD threadId;
  } arg = {sink_, 0};
  // The thread stores its own id before calling, so the recorded thread can be compared with it.
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](LPVOID p) WINAPI -> DWORD {
        Arg* a = static_cast<Arg*>(p);
        a->threadId = GetCurrentThreadId();
        CallSink(a->sink, "SOOutputComplete", {I4(42)});
        return 0;
      },
      &arg, 0, nullptr);
  ASSERT_NE(nullptr, thread);
  SinkEvent e;
  // Waits up to 5 seconds for the other thread's event before joining that thread.
  EXPECT_TRUE(sink_->WaitForEvent(SinkEventKind::OutputComplete, 5000, &e));
  WaitForSingleObject(thread, 5000);
  CloseHandle(thread);
  EXPECT_EQ(42, e.value);
  EXPECT_EQ(arg.threadId, e.threadId);
  EXPECT_NE(GetCurrentThreadId(), e.threadId);
}

// A service object that delivers through a hidden window: the callback runs only when the
// waiting thread pumps its messages.
const UINT kDeliver = WM_APP + 1;

// On kDeliver, calls the sink carried in lParam with wParam as the status. Every other message
// goes to default handling.
LRESULT CALLBACK DeliveringWindow(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kDeliver) {
    CallSink(reinterpret_cast<IDispatch*>(lParam), "SOStatusUpdate",
             {I4(static_cast<long>(wParam))});
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

TEST_F(EventSinkTest, WaitPumpsMessagesSoWindowDeliveredEventsArrive) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = DeliveringWindow;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"ControlObjectTestDelivery";
  RegisterClassW(&wc);
  // HWND_MESSAGE makes a message-only window, which exists only to receive posted messages.
  HWND window = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                wc.hInstance, nullptr);
  ASSERT_NE(nullptr, window);
  struct Arg {
    HWND window;
    EventSink* sink;
  } arg = {window, sink_};
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](LPVOID p) WINAPI -> DWORD {
        Arg* a = static_cast<Arg*>(p);
        // The message is queued to the window's thread, which is the test thread, so the callback
        // runs only while WaitForEvent pumps messages there.
        PostMessageW(a->window, kDeliver, 2004, reinterpret_cast<LPARAM>(a->sink));
        return 0;
      },
      &arg, 0, nullptr);
  ASSERT_NE(nullptr, thread);
  SinkEvent e;
  EXPECT_TRUE(sink_->WaitForEvent(SinkEventKind::StatusUpdate, 5000, &e));
  EXPECT_EQ(2004, e.value);
  EXPECT_EQ(GetCurrentThreadId(), e.threadId);  // delivered on the pumping thread
  WaitForSingleObject(thread, 5000);
  CloseHandle(thread);
  DestroyWindow(window);
}

TEST_F(EventSinkTest, WaitGivesUpWhenNothingComes) {
  // Nothing has been recorded yet, so the first wait fails. A StatusUpdate then fails a wait for
  // Error too, yet still satisfies a wait for its own kind.
  EXPECT_FALSE(sink_->WaitForEvent(SinkEventKind::Error, 50));
  CallSink(sink_, "SOStatusUpdate", {I4(1)});
  EXPECT_FALSE(sink_->WaitForEvent(SinkEventKind::Error, 50));
  EXPECT_TRUE(sink_->WaitForEvent(SinkEventKind::StatusUpdate, 50));
}

}  // namespace
