// The interactive CheckHealth dialog, driven through its buttons: Start runs the check of the
// object that opened it, on the caller's thread, as often as it is pressed; Close (or the
// system menu) ends it; nothing is left behind.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <functional>

#include "dialog_script.h"
#include "runtime/check_dialog.h"
#include "runtime/close_dialog.h"

namespace {

// Counts how often the dialog starts the check and keeps the thread of the latest start. It runs
// during inside the check so a test can act while the check is running.
struct FakeCheck : opos_runtime::CheckHealthTarget {
  int starts = 0;
  DWORD thread = 0;
  std::function<void()> during;
  void OnCheckHealthStart() override {
    ++starts;
    thread = GetCurrentThreadId();
    if (during) during();
  }
};

// The opener globals outlive a test, so they are reset on both sides of it. Otherwise a pointer to
// a destroyed fixture member could be left in g_pCheckPrinter or g_pCheckDrawer.
class CheckDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetOpeners(); }
  void TearDown() override { ResetOpeners(); }
  static void ResetOpeners() {
    opos_runtime::g_nCheckOwner = opos_runtime::kCheckOwnerPrinter;
    opos_runtime::g_pCheckPrinter = nullptr;
    opos_runtime::g_pCheckDrawer = nullptr;
    opos_runtime::g_pCheckDialog = nullptr;
  }

  FakeCheck printer_;
  FakeCheck drawer_;
};

constexpr wchar_t kCaption[] = L"CheckHealth";

// Runs once per owner with three steps. The first records the handle and the published dialog and
// presses Start. The second sees the dialog still open after one start and presses Start again.
// The third presses Close, so IDOK and two starts on this thread are expected.
TEST_F(CheckDialogTest, StartRunsTheOpenersCheckOnEveryPressAndCloseEndsTheDialog) {
  for (int owner : {opos_runtime::kCheckOwnerPrinter, opos_runtime::kCheckOwnerDrawer}) {
    SCOPED_TRACE(owner == opos_runtime::kCheckOwnerPrinter ? "printer" : "drawer");
    ResetOpeners();
    printer_ = FakeCheck();
    drawer_ = FakeCheck();
    // Because other is recorded too, a start that reached it would show up in other.starts, which
    // must stay 0.
    FakeCheck& opener = owner == opos_runtime::kCheckOwnerPrinter ? printer_ : drawer_;
    FakeCheck& other = owner == opos_runtime::kCheckOwnerPrinter ? drawer_ : printer_;
    // The other object opened a check earlier; its pointer stays set.
    (owner == opos_runtime::kCheckOwnerPrinter ? opos_runtime::g_pCheckDrawer
                                               : opos_runtime::g_pCheckPrinter) = &other;

    HWND seen = nullptr;
    HWND registered = nullptr;
    bool openAfterStart = false;
    DialogScript script(kCaption,
                        {
                            [&](HWND dialog) {
                              seen = dialog;
                              // Read while the dialog runs; only the printer owner's dialog is
                              // expected to be published here.
                              opos_runtime::CCheck* running = opos_runtime::g_pCheckDialog;
                              registered = running ? running->Handle() : nullptr;
                              Click(dialog, opos_runtime::CCheck::kStartButton);
                            },
                            [&](HWND dialog) {
                              openAfterStart = IsWindow(dialog) && opener.starts == 1;
                              Click(dialog, opos_runtime::CCheck::kStartButton);
                            },
                            [&](HWND dialog) { Click(dialog, opos_runtime::CCheck::kCloseButton); },
                        });
    const INT_PTR result = opos_runtime::RunCheckHealthDialog(owner, &opener);
    script.Stop();

    EXPECT_EQ(result, IDOK);
    EXPECT_FALSE(script.Forced()) << "the dialog had to be closed from outside";
    EXPECT_TRUE(script.AllStepsRan());
    EXPECT_TRUE(openAfterStart) << "Start leaves the dialog open";
    EXPECT_EQ(opener.starts, 2);
    EXPECT_EQ(opener.thread, GetCurrentThreadId()) << "the check runs on the caller's thread";
    EXPECT_EQ(other.starts, 0);
    EXPECT_EQ(opos_runtime::g_nCheckOwner.load(), owner);
    EXPECT_EQ((owner == opos_runtime::kCheckOwnerPrinter ? opos_runtime::g_pCheckPrinter
                                                         : opos_runtime::g_pCheckDrawer)
                  .load(),
              &opener)
        << "the opener stays recorded after the dialog has closed";
    // Only the printer's dialog is published while it runs.
    EXPECT_EQ(registered, owner == opos_runtime::kCheckOwnerPrinter ? seen : nullptr);
    // Once RunCheckHealthDialog returns, the published dialog is cleared and its window destroyed.
    EXPECT_EQ(opos_runtime::g_pCheckDialog.load(), nullptr);
    EXPECT_NE(seen, nullptr);
    EXPECT_FALSE(IsWindow(seen));
    EXPECT_TRUE(DialogsOfThisThread().empty());
  }
}

// Three ways to close without Start. The Close button ends with IDOK, while WM_CLOSE and an
// IDCANCEL command end with IDCANCEL; none may start a check.
TEST_F(CheckDialogTest, ClosingBeforeStartRunsNoCheck) {
  struct Case {
    const char* name;
    std::function<void(HWND)> close;
    INT_PTR result;
  };
  const Case cases[] = {
      {"Close button", [](HWND dialog) { Click(dialog, opos_runtime::CCheck::kCloseButton); },
       IDOK},
      {"system menu Close", [](HWND dialog) { PostMessageW(dialog, WM_CLOSE, 0, 0); }, IDCANCEL},
      {"Escape (IDCANCEL)", [](HWND dialog) { PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0); },
       IDCANCEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    printer_ = FakeCheck();
    DialogScript script(kCaption, {c.close});
    const INT_PTR result =
        opos_runtime::RunCheckHealthDialog(opos_runtime::kCheckOwnerPrinter, &printer_);
    script.Stop();
    EXPECT_EQ(result, c.result);
    EXPECT_FALSE(script.Forced());
    EXPECT_EQ(printer_.starts, 0);
    EXPECT_TRUE(DialogsOfThisThread().empty());
  }
}

// A CCheck built directly reports no target. Each case records an owner that has no object, or
// owner 2, which is neither constant. Start must then start nothing and leave the dialog open for
// the next step.
TEST_F(CheckDialogTest, StartDoesNothingWithoutAnObjectForTheRecordedOwner) {
  struct Case {
    const char* name;
    int owner;
    bool printerSet;
    bool drawerSet;
  };
  const Case cases[] = {
      {"printer owner, no printer", opos_runtime::kCheckOwnerPrinter, false, true},
      {"drawer owner, no drawer", opos_runtime::kCheckOwnerDrawer, true, false},
      {"unknown owner", 2, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    printer_ = FakeCheck();
    drawer_ = FakeCheck();
    opos_runtime::g_nCheckOwner = c.owner;
    opos_runtime::g_pCheckPrinter = c.printerSet ? &printer_ : nullptr;
    opos_runtime::g_pCheckDrawer = c.drawerSet ? &drawer_ : nullptr;
    bool openAfterStart = false;
    DialogScript script(kCaption,
                        {
                            [](HWND dialog) { Click(dialog, opos_runtime::CCheck::kStartButton); },
                            [&](HWND dialog) {
                              // Reaching this step shows that the Start press did not close the
                              // dialog.
                              openAfterStart = true;
                              Click(dialog, opos_runtime::CCheck::kCloseButton);
                            },
                        });
    opos_runtime::CCheck dialog;
    EXPECT_EQ(dialog.Target(), nullptr);
    const INT_PTR result = dialog.DoModal();
    script.Stop();
    EXPECT_EQ(result, IDOK);
    EXPECT_FALSE(script.Forced());
    EXPECT_TRUE(openAfterStart);
    EXPECT_EQ(printer_.starts + drawer_.starts, 0);
  }
}

// The first step rewrites the globals while this dialog is open. Start must still reach printer_,
// the target passed to RunCheckHealthDialog, exactly once.
TEST_F(CheckDialogTest, ACheckOpenedMeanwhileElsewhereDoesNotRedirectStart) {
  DialogScript script(kCaption,
                      {
                          [&](HWND) {
                            // What the drawer's interactive check on another thread
                            // records while this one is open.
                            opos_runtime::g_nCheckOwner = opos_runtime::kCheckOwnerDrawer;
                            opos_runtime::g_pCheckDrawer = &drawer_;
                          },
                          [](HWND dialog) { Click(dialog, opos_runtime::CCheck::kStartButton); },
                          [](HWND dialog) { Click(dialog, opos_runtime::CCheck::kCloseButton); },
                      });
  EXPECT_EQ(opos_runtime::RunCheckHealthDialog(opos_runtime::kCheckOwnerPrinter, &printer_), IDOK);
  script.Stop();
  EXPECT_FALSE(script.Forced());
  EXPECT_EQ(printer_.starts, 1);
  EXPECT_EQ(drawer_.starts, 0);
}

// The check opens a pause dialog of its own while it runs. depth counts nesting and deepest keeps
// its maximum. Two script presses must give exactly two starts, the pause must end with IDOK, and
// the check dialog must still exist during the pause.
TEST_F(CheckDialogTest, ACheckThatPausesKeepsTheDialogWorkingAndIsNotReentered) {
  HWND checkDialog = nullptr;
  INT_PTR pause = 0;
  bool checkStillOpenInPause = false;
  int depth = 0;
  int deepest = 0;
  drawer_.during = [&] {
    // Each run enters at depth 1, so the click below is sent during both starts; deepest stays 1
    // only if neither start re-enters OnCheckHealthStart.
    deepest = std::max(deepest, ++depth);
    // A click that arrives while the check is still running does not start it a second time.
    if (depth == 1) Click(checkDialog, opos_runtime::CCheck::kStartButton);
    // Called while OnCheckHealthStart is still on the stack, so the dialog keeps working
    // underneath a running check.
    pause = opos_runtime::RunClosePause();
    checkStillOpenInPause = IsWindow(checkDialog) != FALSE;
    --depth;
  };
  DialogScript script(kCaption,
                      {
                          [&](HWND dialog) {
                            checkDialog = dialog;
                            Click(dialog, opos_runtime::CCheck::kStartButton);
                          },
                          [](HWND dialog) { Click(dialog, opos_runtime::CCheck::kStartButton); },
                          [](HWND dialog) { Click(dialog, opos_runtime::CCheck::kCloseButton); },
                      });
  EXPECT_EQ(opos_runtime::RunCheckHealthDialog(opos_runtime::kCheckOwnerDrawer, &drawer_), IDOK);
  script.Stop();
  EXPECT_FALSE(script.Forced());
  EXPECT_EQ(pause, IDOK) << "the pause inside the check ended on its own";
  EXPECT_TRUE(checkStillOpenInPause);
  EXPECT_EQ(deepest, 1);
  EXPECT_EQ(drawer_.starts, 2) << "two presses after each other; the click inside is ignored";
  EXPECT_TRUE(DialogsOfThisThread().empty());
}

}  // namespace
