/*
 * Centres a window over its owner, else its parent, else the work area, then keeps it inside the
 * work area without resizing it.
 */
#include "tool/window_layout.h"

namespace tool {

void CenterOnParent(HWND window) {
  HWND parent = GetWindow(window, GW_OWNER);
  if (!parent) parent = GetParent(window);
  RECT work;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  RECT around = work;
  if (parent) GetWindowRect(parent, &around);
  RECT rect;
  GetWindowRect(window, &rect);
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  int x = around.left + ((around.right - around.left) - width) / 2;
  int y = around.top + ((around.bottom - around.top) - height) / 2;
  // Far edges are clamped first, so a 1200-wide window on a 0..1000 work area goes to -200 and
  // then to 0.
  if (x + width > work.right) x = work.right - width;
  if (y + height > work.bottom) y = work.bottom - height;
  if (x < work.left) x = work.left;
  if (y < work.top) y = work.top;
  SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace tool
