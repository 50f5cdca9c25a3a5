/*
 * Paints a dialog's group box itself. WM_PAINT is answered here with a rounded frame whose top
 * line passes through the middle of the caption, and a filled caption drawn over that line. Each
 * setter stores its value and invalidates the box and the part of the parent it covers. The font
 * is a private copy of the box's own, rebuilt from its LOGFONT when the weight changes.
 */
#include "tool/xp_group_box.h"

namespace tool {

XPGroupBox::XPGroupBox()
    : borderColor_(GetSysColor(COLOR_BTNSHADOW)),
      captionColor_(GetSysColor(COLOR_WINDOWTEXT)),
      captionBackground_(GetSysColor(COLOR_BTNFACE)),
      clientBackground_(GetSysColor(COLOR_BTNFACE)) {}

XPGroupBox::~XPGroupBox() {
  Detach();
  // font_ is owned here: each RebuildFont deletes the previous font, and this deletes the last
  // one.
  if (font_) DeleteObject(font_);
}

bool XPGroupBox::AttachGroupBox(HWND groupBox) {
  if (!Attach(groupBox)) return false;
  SetWindowLongW(groupBox, GWL_STYLE, GetWindowLongW(groupBox, GWL_STYLE) | BS_ICON);
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(groupBox, WM_GETFONT, 0, 0));
  // A box with no font set falls back to the stock system font; its LOGFONT is kept so that
  // SetBold can change only the weight.
  if (!font) font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
  GetObjectW(font, sizeof logFont_, &logFont_);
  RebuildFont();
  return true;
}

void XPGroupBox::RebuildFont() {
  if (font_) DeleteObject(font_);
  font_ = CreateFontIndirectW(&logFont_);
}

void XPGroupBox::Repaint() {
  HWND box = Handle();
  if (!box) return;
  RECT rect;
  GetWindowRect(box, &rect);
  HWND parent = GetParent(box);
  // The screen rectangle, taken as two points, becomes parent client coordinates, so the parent
  // also redraws what lies under the box.
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
  InvalidateRect(parent, &rect, TRUE);
  InvalidateRect(box, nullptr, TRUE);
}

XPGroupBox& XPGroupBox::SetBorderColor(COLORREF colour) {
  borderColor_ = colour;
  Repaint();
  return *this;
}

XPGroupBox& XPGroupBox::SetCaptionColor(COLORREF colour) {
  captionColor_ = colour;
  Repaint();
  return *this;
}

XPGroupBox& XPGroupBox::SetBackgroundColors(COLORREF caption, COLORREF client) {
  captionBackground_ = caption;
  clientBackground_ = client;
  Repaint();
  return *this;
}

XPGroupBox& XPGroupBox::SetCaption(const std::wstring& caption) {
  // The blanks widen the filled caption area, leaving a gap in the frame line on each side of the
  // text.
  caption_ = L" " + caption + L" ";
  Repaint();
  return *this;
}

XPGroupBox& XPGroupBox::SetBold(bool bold) {
  logFont_.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  RebuildFont();
  Repaint();
  return *this;
}

XPGroupBox& XPGroupBox::SetAlignment(int alignment) {
  alignment_ = (alignment == 1 || alignment == 2) ? alignment : 0;
  Repaint();
  return *this;
}

std::wstring XPGroupBox::ShownCaption() const {
  // Without a caption set, the window text (up to 255 characters) is padded the same way.
  if (!caption_.empty() || !Handle()) return caption_;
  wchar_t text[256] = {};
  GetWindowTextW(Handle(), text, 256);
  return L" " + std::wstring(text) + L" ";
}

RECT XPGroupBox::CaptionRect(HDC dc, const RECT& client) const {
  RECT area = client;
  InflateRect(&area, -1, -1);
  const std::wstring caption = ShownCaption();
  HGDIOBJ old = font_ ? SelectObject(dc, font_) : nullptr;
  SIZE size = {};
  GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &size);
  if (old) SelectObject(dc, old);
  RECT rect;
  rect.top = area.top;
  rect.bottom = area.top + size.cy;
  // For an inset area 1..199 and text 60 wide, centred gives 1+(198-60)/2=70, right gives
  // 199-10-60=129, and left gives 11.
  if (alignment_ == 1) {
    rect.left = area.left + (area.right - area.left - size.cx) / 2;
  } else if (alignment_ == 2) {
    rect.left = area.right - 10 - size.cx;
  } else {
    rect.left = area.left + 10;
  }
  rect.right = rect.left + size.cx;
  return rect;
}

void XPGroupBox::Paint(HDC dc, const RECT& client) const {
  RECT area = client;
  InflateRect(&area, -1, -1);
  const std::wstring caption = ShownCaption();
  const RECT captionRect = CaptionRect(dc, client);
  const int height = captionRect.bottom - captionRect.top;

  const int saved = SaveDC(dc);
  HPEN pen = CreatePen(PS_SOLID, 1, borderColor_);
  SelectObject(dc, pen);
  SelectObject(dc, GetStockObject(NULL_BRUSH));
  // The frame starts half a caption height down, so its top line crosses the middle of the
  // caption.
  RoundRect(dc, area.left, area.top + height / 2, area.right, area.bottom, 10, 10);

  // The caption hides the frame line behind it.
  IntersectClipRect(dc, captionRect.left, captionRect.top, captionRect.right, captionRect.bottom);
  HBRUSH background = CreateSolidBrush(captionBackground_);
  FillRect(dc, &captionRect, background);
  DeleteObject(background);

  if (font_) SelectObject(dc, font_);
  SetTextColor(dc, captionColor_);
  SetBkMode(dc, TRANSPARENT);
  RECT textRect = captionRect;
  DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &textRect,
            DT_SINGLELINE | DT_VCENTER | DT_NOCLIP);
  RestoreDC(dc, saved);
  // The pen is deleted only after RestoreDC has selected the old pen back.
  DeleteObject(pen);
}

bool XPGroupBox::WindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message != WM_PAINT) return false;
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(Handle(), &paint);
  RECT client;
  // The whole client area is painted, not only the invalid part.
  GetClientRect(Handle(), &client);
  Paint(dc, client);
  EndPaint(Handle(), &paint);
  *result = 0;
  return true;
}

}  // namespace tool
