#pragma once
// Where the running library keeps its two CheckHealth dialog templates: in its own module, under
// the numbers and the language of the deliverable it was built as.
#include "platform/modal_dialog.h"

namespace opos_runtime {

platform::DialogResource CheckDialogResource();
platform::DialogResource CloseDialogResource();

}  // namespace opos_runtime
