/*
 * Turns an existing dialog push button into an owner-drawn one and paints it. AttachButton
 * switches the style to BS_OWNERDRAW but keeps whether the button was the default. WindowMessage
 * keeps that default state and the keyboard behaviour in step with the dialog manager. Paint draws
 * frame, face, edge, icon, wrapped caption and focus rectangle from the ODS_ flags. The object
 * owns the icon handle and frees it when it is replaced, released or destroyed.
 */
#include "tool/icon_hover_button.h"

#include <string>

namespace tool {
namespace {
// The low four bits of a button style hold its type, such as BS_DEFPUSHBUTTON or BS_OWNERDRAW.
constexpr LONG kButtonTypeMask = 0x0F;
}

IconHoverButton::~IconHoverButton() {
  Detach();
  if (icon_) DestroyIcon(icon_);
}

bool IconHoverButton::AttachButton(HWND button) {
  if (!Attach(button)) return false;
  const LONG style = GetWindowLongW(button, GWL_STYLE);
  // Read before the style is replaced, since BS_OWNERDRAW overwrites the type bits that record the
  // default state.
  default_ = (style & kButtonTypeMask) == BS_DEFPUSHBUTTON;
  SetWindowLongW(button, GWL_STYLE, (style & ~kButtonTypeMask) | BS_OWNERDRAW);
  InvalidateRect(button, nullptr, TRUE);
  return true;
}

void IconHoverButton::LoadButtonIcon(int id, int width, int height) {
  HICON icon = static_cast<HICON>(
      LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_ICON, width, height, 0));
  // The new icon is loaded before the old one is freed. If loading fails, icon_ becomes null and
  // the button is drawn without an icon.
  if (icon_) DestroyIcon(icon_);
  icon_ = icon;
  iconWidth_ = width;
  iconHeight_ = height;
  if (Handle()) InvalidateRect(Handle(), nullptr, TRUE);
}

void IconHoverButton::ReleaseIcon() {
  if (icon_) DestroyIcon(icon_);
  icon_ = nullptr;
}

void IconHoverButton::SetFlatLook(bool flat, bool repaint) {
  flat_ = flat;
  if (repaint && Handle()) InvalidateRect(Handle(), nullptr, TRUE);
}

HBRUSH IconHoverButton::ControlColor(HDC) {
  // A hollow brush lets the parent's background show behind the control.
  return static_cast<HBRUSH>(GetStockObject(HOLLOW_BRUSH));
}

bool IconHoverButton::WindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case WM_GETDLGCODE:
      *result = DLGC_BUTTON | (default_ ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
      return true;
    case BM_SETSTYLE:
      // The dialog manager moves the default look between buttons: keep drawing it ourselves.
      default_ = (wParam & kButtonTypeMask) == BS_DEFPUSHBUTTON;
      *result = DefaultProcedure(message, (wParam & ~kButtonTypeMask) | BS_OWNERDRAW, lParam);
      return true;
    // A double click is passed on as a second press, so each of two quick clicks registers.
    case WM_LBUTTONDBLCLK: *result = DefaultProcedure(WM_LBUTTONDOWN, wParam, lParam); return true;
    case WM_ENABLE:
      // When the focused button is disabled, focus moves to the next tab stop, or to the parent
      // when there is none. Returning false still lets the default handling run.
      if (!wParam) {
        HWND parent = GetParent(Handle());
        HWND next = parent ? GetNextDlgTabItem(parent, Handle(), FALSE) : nullptr;
        if (GetFocus() == Handle()) SetFocus(next && next != Handle() ? next : parent);
      }
      return false;
    default: return false;
  }
}

void IconHoverButton::DrawItem(const DRAWITEMSTRUCT& item) {
  Paint(item.hDC, item.rcItem, item.itemState);
}

void IconHoverButton::Paint(HDC dc, RECT rect, UINT state) const {
  const bool pressed = state & ODS_SELECTED;
  const bool focused = state & ODS_FOCUS;
  const bool disabled = state & ODS_DISABLED;

  // The one-pixel black frame comes first and everything else is drawn inset inside it.
  if (focused || default_) {
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    FrameRect(dc, &rect, black);
    InflateRect(&rect, -1, -1);
  }
  FillRect(dc, &rect, GetSysColorBrush(COLOR_BTNFACE));
  if (!flat_) {
    const COLORREF topLeft = GetSysColor(pressed ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT);
    const COLORREF bottomRight = GetSysColor(pressed ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW);
    HPEN light = CreatePen(PS_SOLID, 1, topLeft);
    HPEN dark = CreatePen(PS_SOLID, 1, bottomRight);
    HGDIOBJ old = SelectObject(dc, light);
    MoveToEx(dc, rect.left, rect.bottom - 1, nullptr);
    LineTo(dc, rect.left, rect.top);
    LineTo(dc, rect.right - 1, rect.top);
    SelectObject(dc, dark);
    LineTo(dc, rect.right - 1, rect.bottom - 1);
    // LineTo leaves out its end point, so ending at left - 1 still paints the bottom-left pixel.
    LineTo(dc, rect.left - 1, rect.bottom - 1);
    SelectObject(dc, old);
    DeleteObject(light);
    DeleteObject(dark);
  }

  wchar_t caption[256] = {};
  // Only the first 255 characters of the caption are read.
  if (Handle()) GetWindowTextW(Handle(), caption, 256);
  const bool hasCaption = caption[0] != 0;
  // A pressed button moves its icon and caption one pixel right and down.
  const int shift = pressed ? 1 : 0;
  RECT textArea = rect;
  if (icon_) {
    // With a caption, the icon sits 3 pixels from the left and the caption starts 3 pixels past
    // it. Without one, the icon is centred: a width of 100 and an icon of 32 give x = 34.
    int x, y = rect.top + (rect.bottom - rect.top - iconHeight_) / 2;
    if (hasCaption) {
      x = rect.left + 3;
      textArea.left = x + iconWidth_ + 3;
    } else {
      x = rect.left + (rect.right - rect.left - iconWidth_) / 2;
    }
    DrawIconEx(dc, x + shift, y + shift, icon_, iconWidth_, iconHeight_, 0, nullptr, DI_NORMAL);
  }
  if (hasCaption) {
    // Measure the wrapped caption, then centre that block vertically in the caption area.
    RECT measured = textArea;
    SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, caption, -1, &measured, DT_CENTER | DT_WORDBREAK | DT_CALCRECT);
    RECT textRect = textArea;
    const int height = measured.bottom - measured.top;
    textRect.top = textArea.top + (textArea.bottom - textArea.top - height) / 2;
    textRect.bottom = textRect.top + height;
    OffsetRect(&textRect, shift, shift);
    // Disabled text is drawn twice, first in the highlight colour one pixel down and right, then
    // in the shadow colour on top, for an etched look.
    if (disabled) {
      RECT emboss = textRect;
      OffsetRect(&emboss, 1, 1);
      SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
      DrawTextW(dc, caption, -1, &emboss, DT_CENTER | DT_WORDBREAK);
      SetTextColor(dc, GetSysColor(COLOR_BTNSHADOW));
    } else {
      SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    }
    DrawTextW(dc, caption, -1, &textRect, DT_CENTER | DT_WORDBREAK);
  }
  if (focused) {
    RECT focus = rect;
    // The focus rectangle sits 3 pixels inside the face.
    InflateRect(&focus, -3, -3);
    DrawFocusRect(dc, &focus);
  }
}

}  // namespace tool
