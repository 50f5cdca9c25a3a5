// The hidden message-only window: messages reach the owner's handler on the creating thread.
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/message_window.h"

namespace {

// A private message number in the WM_APP range, so it cannot collide with system messages.
constexpr UINT kDouble = WM_APP + 1;

struct Owner {
  DWORD handlerThread = 0;
  int calls = 0;
  WPARAM last = 0;
};

// Returning true means the handler produced *result. Returning false sends the message on to
// default processing, which is how WM_GETTEXT still returns the title.
bool Handle(void* context, UINT message, WPARAM wParam, LPARAM, LRESULT* result) {
  if (message != kDouble) return false;
  auto* owner = static_cast<Owner*>(context);
  owner->handlerThread = GetCurrentThreadId();
  ++owner->calls;
  owner->last = wParam;
  *result = static_cast<LRESULT>(wParam * 2);
  return true;
}

TEST(MessageWindowTest, HandlerGetsItsMessagesOthersGetDefaultProcessing) {
  Owner owner;
  platform::MessageWindow window;
  ASSERT_TRUE(window.Create(L"PlatformProbeWindow", &Handle, &owner));
  // One MessageWindow holds at most one window, so a second Create fails while the first exists.
  EXPECT_FALSE(window.Create(L"Second", &Handle, &owner));
  // Message-only windows have HWND_MESSAGE as their parent, so this search finds the window by its
  // title.
  EXPECT_EQ(FindWindowExW(HWND_MESSAGE, nullptr, nullptr, L"PlatformProbeWindow"), window.Handle())
      << "a message-only window";
  EXPECT_EQ(SendMessageW(window.Handle(), kDouble, 21, 0), 42);
  EXPECT_EQ(owner.calls, 1);
  wchar_t title[64] = {};
  EXPECT_GT(SendMessageW(window.Handle(), WM_GETTEXT, 64, reinterpret_cast<LPARAM>(title)), 0);
  EXPECT_STREQ(title, L"PlatformProbeWindow");
  EXPECT_EQ(owner.calls, 1);
  const HWND handle = window.Handle();
  // The class cannot be released while a window of it exists. After Destroy the release succeeds,
  // and the next Create registers the class again.
  EXPECT_FALSE(platform::MessageWindow::ReleaseClass()) << "its window still exists";
  window.Destroy();
  EXPECT_FALSE(IsWindow(handle));

  // After the class is released (as at library unload) a new window registers it again.
  EXPECT_TRUE(platform::MessageWindow::ReleaseClass());
  ASSERT_TRUE(window.Create(L"Again", &Handle, &owner));
  EXPECT_EQ(SendMessageW(window.Handle(), kDouble, 4, 0), 8);
}

TEST(MessageWindowTest, PostFromAWorkerRunsOnTheCreatingThreadWhenItPumps) {
  Owner owner;
  platform::MessageWindow window;
  ASSERT_TRUE(window.Create(nullptr, &Handle, &owner));
  HWND target = window.Handle();
  HANDLE worker = CreateThread(
      nullptr, 0,
      [](LPVOID param) WINAPI -> DWORD {
        // PostMessageW only queues the message on the thread that created the window, so the
        // handler cannot run on this worker.
        PostMessageW(static_cast<HWND>(param), kDouble, 5, 0);
        return 0;
      },
      target, 0, nullptr);
  ASSERT_NE(worker, nullptr);
  ASSERT_EQ(WaitForSingleObject(worker, 10000), WAIT_OBJECT_0);
  CloseHandle(worker);
  EXPECT_EQ(owner.calls, 0) << "nothing runs before the thread pumps";
  MSG msg;
  // The loop pumps up to 1000 times with 5 ms sleeps, which bounds the wait at roughly five
  // seconds.
  for (int i = 0; i < 1000 && owner.calls == 0; ++i) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    if (owner.calls == 0) Sleep(5);
  }
  EXPECT_EQ(owner.calls, 1);
  EXPECT_EQ(owner.last, 5u);
  // The handler ran on the thread that created the window, not on the worker that posted the
  // message.
  EXPECT_EQ(owner.handlerThread, GetCurrentThreadId());
}

}  // namespace
