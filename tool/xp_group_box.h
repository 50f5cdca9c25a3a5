#pragma once
// The main dialog's group box: a rounded frame with a coloured caption that interrupts the frame
// line. Only the rounded style (0) and the setters the tool uses are built.
#include <windows.h>

#include <string>

#include "platform/owner_drawn_control.h"

namespace tool {

class XPGroupBox : public platform::OwnerDrawnControl {
 public:
  XPGroupBox();
  ~XPGroupBox() override;

  // Takes over painting of the dialog's group box and copies its font.
  bool AttachGroupBox(HWND groupBox);

  // Each repaints the box and returns it, so that calls chain.
  XPGroupBox& SetBorderColor(COLORREF colour);
  XPGroupBox& SetCaptionColor(COLORREF colour);
  XPGroupBox& SetBackgroundColors(COLORREF caption, COLORREF client);
  XPGroupBox& SetCaption(const std::wstring& caption);  // shown with one blank on each side
  XPGroupBox& SetBold(bool bold);
  XPGroupBox& SetAlignment(int alignment);  // 1 centred, 2 right, anything else left

  // Draws the box into `dc` over the client rectangle `client`.
  void Paint(HDC dc, const RECT& client) const;
  // Where Paint puts the caption, for `client`.
  RECT CaptionRect(HDC dc, const RECT& client) const;

 protected:
  bool WindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  std::wstring ShownCaption() const;
  void RebuildFont();
  void Repaint();

  std::wstring caption_;
  LOGFONTW logFont_ = {};
  HFONT font_ = nullptr;
  COLORREF borderColor_;
  COLORREF captionColor_;
  COLORREF captionBackground_;
  COLORREF clientBackground_;
  int alignment_ = 0;
};

}  // namespace tool
