/*
 * Builds the descriptors of the two dialog templates from the library's own module handle, the
 * dialog numbers and the language in the build record; the static_asserts stop the build when the
 * resource script's values differ.
 */
#include "runtime/dialogs_resources.h"

#include "build_traits.h"
#include "dialog_layout.h"
#include "platform/module_state.h"

namespace opos_runtime {

// The resource script reads dialog_layout.h, the code reads the build record: they must agree.
static_assert(DIALOG_CLOSE_ID == build::kCloseDialogId, "pause dialog number");
static_assert(DIALOG_CHECK_ID == build::kCheckDialogId, "CheckHealth dialog number");
static_assert(MAKELANGID(DIALOG_LANGUAGE_PRIMARY, DIALOG_LANGUAGE_SUB) == build::kDialogLanguage,
              "dialog language");

platform::DialogResource CheckDialogResource() {
  return {platform::ModuleState::Module(), static_cast<WORD>(build::kCheckDialogId),
          build::kDialogLanguage};
}

platform::DialogResource CloseDialogResource() {
  // Same module and language as the CheckHealth template; only the number differs.
  return {platform::ModuleState::Module(), static_cast<WORD>(build::kCloseDialogId),
          build::kDialogLanguage};
}

}  // namespace opos_runtime
