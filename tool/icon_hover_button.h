#pragma once
// The tool's large push buttons: drawn by their owner with an icon beside a wrapped caption, a
// raised or (pressed) sunken edge and a black frame while focused or default. Only the raised,
// single-icon look the tool uses is built.
#include <windows.h>

#include "platform/owner_drawn_control.h"

namespace tool {

class IconHoverButton : public platform::OwnerDrawnControl {
 public:
  ~IconHoverButton() override;

  // Makes the dialog's button owner-drawn, remembering whether it was the default button.
  bool AttachButton(HWND button);
  // Loads icon `id` of the program at width x height and repaints; the icon it replaces is freed.
  void LoadButtonIcon(int id, int width, int height);
  void SetFlatLook(bool flat, bool repaint = true);
  void ReleaseIcon();

  void DrawItem(const DRAWITEMSTRUCT& item) override;
  HBRUSH ControlColor(HDC dc) override;

  // Draws the button as the draw request `state` (ODS_* flags) says, into `dc` over `rect`.
  void Paint(HDC dc, RECT rect, UINT state) const;

 protected:
  bool WindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  HICON icon_ = nullptr;
  int iconWidth_ = 0;
  int iconHeight_ = 0;
  bool default_ = false;
  bool flat_ = true;
};

}  // namespace tool
