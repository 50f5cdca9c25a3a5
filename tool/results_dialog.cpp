/*
 * Shows one result message in a modal dialog over a gradient. Show stores the state and text, then
 * runs the dialog. OnInitDialog sets the texts, a bold font and the OK button's icon. OnMessage
 * paints the client area row by row and lets static text sit transparently over it. After each run
 * ReleaseResources frees the font and icon, so the next Show makes them anew.
 */
#include "tool/results_dialog.h"

#include "tool/gradient.h"
#include "tool/resource_ids.h"
#include "tool/window_layout.h"

namespace tool {

DisplayResultsDlg::DisplayResultsDlg()
    : ModalDialog({GetModuleHandleW(nullptr), IDD_DISPLAY_RESULTS, MIGRANO_LANGUAGE}) {}

void DisplayResultsDlg::Show(ResultState state, const std::string& message) {
  m_nState = state;
  m_strMessage = message;
  DoModal();
  // Runs only after DoModal returns, since the controls use the font until the window is gone.
  ReleaseResources();
}

BOOL DisplayResultsDlg::OnInitDialog() {
  HWND dialog = Handle();
  CenterOnParent(dialog);
  codePage_ = GetACP();
  // On this ANSI code page only the title and the OK button get fixed UTF-16 text. The message
  // always follows below.
  if (codePage_ == 949) {
    SetWindowTextW(dialog, L"\uC2E4\uD589 \uACB0\uACFC \uB2E4\uC774\uC5BC\uB85C\uADF8");
    SetDlgItemTextW(dialog, IDOK, L"\uD655\uC778");
  }
  // Set through the ANSI call, so the message bytes are read in the current ANSI code page.
  SetDlgItemTextA(dialog, IDC_RESULT_TEXT, m_strMessage.c_str());

  LOGFONTW logFont = {};
  HFONT dialogFont = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
  // Falls back to DEFAULT_GUI_FONT when the dialog has no font; only height and weight are then
  // changed.
  GetObjectW(dialogFont ? dialogFont : GetStockObject(DEFAULT_GUI_FONT), sizeof logFont, &logFont);
  logFont.lfHeight = 18;
  logFont.lfWeight = FW_BOLD;
  font_ = CreateFontIndirectW(&logFont);
  SendDlgItemMessageW(dialog, IDC_RESULT_TEXT, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  SendDlgItemMessageW(dialog, IDOK, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);

  okButton_.AttachButton(GetDlgItem(dialog, IDOK));
  okButton_.LoadButtonIcon(IDI_RESULT_OK, 32, 32);
  okButton_.SetFlatLook(false);
  return TRUE;
}

void DisplayResultsDlg::PaintGradient(HDC dc, const RECT& client, ResultState state) {
  const int height = client.bottom - client.top;
  if (height <= 0) return;  // minimised: nothing to paint, and no division by zero
  // DC_BRUSH must be selected for SetDCBrushColor to matter; the old brush is put back afterwards.
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(DC_BRUSH));
  // Fills one-pixel rows. For example, a height of 100 gives 100 FillRect calls with
  // GradientRow(state, y, 100) for y from 0 to 99.
  for (int y = 0; y < height; ++y) {
    const Rgb colour = GradientRow(state, y, height);
    SetDCBrushColor(dc, RGB(colour.red, colour.green, colour.blue));
    RECT row = {client.left, client.top + y, client.right, client.top + y + 1};
    FillRect(dc, &row, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
  }
  SelectObject(dc, oldBrush);
}

void DisplayResultsDlg::ReleaseResources() {
  okButton_.ReleaseIcon();
  if (font_) DeleteObject(font_);
  font_ = nullptr;
}

bool DisplayResultsDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR* result) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(Handle(), &paint);
      RECT client;
      GetClientRect(Handle(), &client);
      PaintGradient(dc, client, m_nState);
      EndPaint(Handle(), &paint);
      *result = TRUE;
      return true;
    }
    case WM_ERASEBKGND:
      *result = TRUE;  // the gradient covers it all
      return true;
    // A transparent background, black text and a hollow brush let the gradient show behind static
    // controls.
    case WM_CTLCOLORSTATIC:
      SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
      SetTextColor(reinterpret_cast<HDC>(wParam), RGB(0, 0, 0));
      *result = reinterpret_cast<INT_PTR>(GetStockObject(HOLLOW_BRUSH));
      return true;
    default: return false;
  }
}

}  // namespace tool
