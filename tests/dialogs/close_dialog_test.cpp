// The self-closing pause: a real dialog window that ends itself, while the calling thread keeps
// dispatching its own windows' messages, and leaves no window behind.
#include <gtest/gtest.h>
#include <windows.h>

#include "dialog_script.h"
#include "platform/message_pump.h"
#include "platform/message_window.h"
#include "runtime/close_dialog.h"

namespace {

constexpr UINT kProbe = WM_APP + 7;

// A window of the caller's that must keep getting its messages during a pause; it notes what
// dialogs of its thread exist when its message arrives.
struct Probe {
  int calls = 0;
  bool pauseDialogOpen = false;
  bool pauseDialogBare = false;

  static bool Handle(void* context, UINT message, WPARAM, LPARAM, LRESULT* result) {
    if (message != kProbe) return false;
    auto* self = static_cast<Probe*>(context);
    ++self->calls;
    const auto dialogs = DialogsOfThisThread();
    self->pauseDialogOpen = dialogs.size() == 1;
    self->pauseDialogBare = self->pauseDialogOpen &&
                            (GetWindowLongW(dialogs[0], GWL_STYLE) & WS_CAPTION) != WS_CAPTION &&
                            !GetWindow(dialogs[0], GW_CHILD);
    *result = 0;
    return true;
  }
};

TEST(CloseDialogTest, PausesInARowEachEndOnTheirOwnWhileTheCallersMessagesFlow) {
  Probe probe;
  platform::MessageWindow window;
  ASSERT_TRUE(window.Create(nullptr, &Probe::Handle, &probe));
  DialogWatchdog watchdog(GetCurrentThreadId());
  // Three in a row, as when the drawer is enabled.
  for (int pause = 1; pause <= 3; ++pause) {
    SCOPED_TRACE(pause);
    probe.pauseDialogOpen = probe.pauseDialogBare = false;
    // Nothing but the pause's own message loop can dispatch this before it returns.
    ASSERT_TRUE(PostMessageW(window.Handle(), kProbe, 0, 0));
    EXPECT_EQ(opos_runtime::RunClosePause(), IDOK);
    EXPECT_EQ(probe.calls, pause);
    EXPECT_TRUE(probe.pauseDialogOpen) << "the message arrived while the pause window was open";
    EXPECT_TRUE(probe.pauseDialogBare) << "no caption, no controls";
    EXPECT_TRUE(DialogsOfThisThread().empty());
  }
  watchdog.Stop();
  EXPECT_FALSE(watchdog.Forced()) << "a pause had to be closed from outside";
}

TEST(CloseDialogTest, APauseWorksOnAThreadThatHasNoWindowOrQueueYet) {
  struct Run {
    INT_PTR result = 0;
    bool leftDialogs = true;
  } run;
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](LPVOID param) WINAPI -> DWORD {
        auto* r = static_cast<Run*>(param);
        r->result = opos_runtime::RunClosePause();
        r->leftDialogs = !DialogsOfThisThread().empty();
        return 0;
      },
      &run, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  DialogWatchdog watchdog(GetThreadId(thread));
  // The watchdog closes a pause that hangs well before this bound.
  const bool ended = WaitForSingleObject(thread, 45000) == WAIT_OBJECT_0;
  if (!ended) TerminateThread(thread, 1);  // it would outlive `run`
  CloseHandle(thread);
  ASSERT_TRUE(ended);
  watchdog.Stop();
  EXPECT_FALSE(watchdog.Forced());
  EXPECT_EQ(run.result, IDOK);
  EXPECT_FALSE(run.leftDialogs);
}

// The wait that stands in for a pause when no dialog can be shown.
TEST(MessagePumpTest, WaitDispatchesTheThreadsMessagesAndLeavesAQuitForTheOwnerLoop) {
  Probe probe;
  platform::MessageWindow window;
  ASSERT_TRUE(window.Create(nullptr, &Probe::Handle, &probe));
  ASSERT_TRUE(PostMessageW(window.Handle(), kProbe, 0, 0));
  platform::PumpMessagesFor(opos_runtime::CClose::kPauseMs);
  EXPECT_EQ(probe.calls, 1);

  PostQuitMessage(5);
  platform::PumpMessagesFor(opos_runtime::CClose::kPauseMs);
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 5u);
}

}  // namespace
