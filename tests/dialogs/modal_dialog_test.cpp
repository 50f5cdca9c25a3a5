// The dialog helper finds a template only under its number and its exact language: a build's
// dialogs are never replaced by a template in another language, and a missing one is reported
// instead of shown.
#include <gtest/gtest.h>
#include <windows.h>

#include "dialog_script.h"
#include "platform/modal_dialog.h"
#include "runtime/dialogs_resources.h"

namespace {

TEST(ModalDialogTest, ATemplateNotThereUnderThatNumberAndLanguageIsNotShown) {
  const platform::DialogResource check = opos_runtime::CheckDialogResource();
  ASSERT_NE(FindResourceExW(check.module, reinterpret_cast<LPCWSTR>(RT_DIALOG),
                            MAKEINTRESOURCEW(check.id), check.language),
            nullptr)
      << "this program carries the templates it is built with";
  const WORD otherLanguage = check.language == 1033 ? 1042 : 1033;
  const struct {
    const char* name;
    platform::DialogResource resource;
  } cases[] = {
      {"other language", {check.module, check.id, otherLanguage}},
      {"unknown number", {check.module, 999, check.language}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DialogWatchdog watchdog(GetCurrentThreadId());
    platform::ModalDialog dialog(c.resource);
    EXPECT_EQ(dialog.DoModal(), -1);
    watchdog.Stop();
    EXPECT_FALSE(watchdog.Forced()) << "a dialog was shown";
    EXPECT_EQ(dialog.Handle(), nullptr);
  }
}

}  // namespace
