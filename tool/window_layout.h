#pragma once
#include <windows.h>

namespace tool {

// Moves `window` so that its centre is the centre of its owner (or parent), kept on the screen's
// work area; without either, centred on the work area.
void CenterOnParent(HWND window);

}  // namespace tool
