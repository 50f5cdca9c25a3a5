// What the tool's dialogs and controls paint, read back in this process (Wine's null graphics
// driver keeps a window's pixels readable through its own device context), and what the
// controls draw into a bitmap.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <new>
#include <vector>

#include "tests/dialogs/dialog_script.h"
#include "tool/automation.h"
#include "tool/gradient.h"
#include "tool/icon_hover_button.h"
#include "tool/main_dialog.h"
#include "tool/resource_ids.h"
#include "tool/results_dialog.h"

namespace {

using tool::ResultState;

// Reads a window pixel through the window's own device context, which is released right after.
COLORREF Pixel(HWND window, int x, int y) {
  HDC dc = GetDC(window);
  const COLORREF colour = GetPixel(dc, x, y);
  ReleaseDC(window, dc);
  return colour;
}

// Posts a key down and a key up for Enter to the control, so both arrive through the dialog's
// message loop.
void PressEnter(HWND control) {
  PostMessageW(control, WM_KEYDOWN, VK_RETURN, 0);
  PostMessageW(control, WM_KEYUP, VK_RETURN, 0);
}

// A 24-bit bitmap selected into a memory device context, filled with one colour.
class Canvas {
 public:
  Canvas(int width, int height, COLORREF fill) : dc_(CreateCompatibleDC(nullptr)) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height makes a top-down bitmap, so row 0 is the top, as in window coordinates.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // The old bitmap is kept so the destructor can put it back before deleting the new one.
    old_ = SelectObject(dc_, bitmap_);
    RECT all = {0, 0, width, height};
    HBRUSH brush = CreateSolidBrush(fill);
    FillRect(dc_, &all, brush);
    DeleteObject(brush);
  }
  ~Canvas() {
    // The bitmap is swapped out before DeleteObject, because a bitmap still selected into a device
    // context cannot be deleted.
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  HDC dc() const { return dc_; }
  COLORREF At(int x, int y) const { return GetPixel(dc_, x, y); }
  // The first pixel of `colour` in reading order, or {-1, -1}.
  POINT Find(COLORREF colour, int width, int height) const {
    // Scans rows from top to bottom and each row from left to right, so the first match is the
    // topmost, then the leftmost.
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (At(x, y) == colour) return {x, y};
    return {-1, -1};
  }

 private:
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
};

TEST(ResultsDialogTest, PaintsItsGradientShowsTheMessageAndClosesOnEnter) {
  for (ResultState state : {ResultState::Success, ResultState::Failure}) {
    // The same checks run for both result states, and SCOPED_TRACE labels each failure with its
    // state.
    SCOPED_TRACE(state == ResultState::Success ? "success" : "failure");
    tool::DisplayResultsDlg dialog;
    std::wstring message;
    COLORREF okEdge = CLR_INVALID;
    DialogScript script(
        L"Display Results",
        {
            [&](HWND shown) {
              // Forces the pending paint before pixels are read; otherwise the client area may not
              // yet be drawn.
              UpdateWindow(shown);
              RECT client;
              GetClientRect(shown, &client);
              // Checks the first and last rows at x=2 against GradientRow for the same height, so
              // the painting and the formula must agree at both ends.
              for (int y : {0, static_cast<int>(client.bottom) - 1}) {
                const tool::Rgb want = tool::GradientRow(state, y, client.bottom);
                EXPECT_EQ(Pixel(shown, 2, y), RGB(want.red, want.green, want.blue)) << "row " << y;
              }
              wchar_t text[128] = {};
              GetDlgItemTextW(shown, IDC_RESULT_TEXT, text, 128);
              message = text;
              HWND ok = GetDlgItem(shown, IDOK);
              UpdateWindow(ok);
              RECT button;
              GetClientRect(ok, &button);
              okEdge =
                  Pixel(ok, 0, button.bottom / 2);  // the default button's black frame, our drawing
              // Pressing Enter on the OK button must close the dialog, which the Forced check
              // below confirms.
              PressEnter(ok);
            },
        });
    // Show returns once the dialog closes; the script step above runs while the dialog is shown.
    dialog.Show(state, "Failed to restore drawer");
    script.Stop();
    EXPECT_TRUE(script.AllStepsRan());
    EXPECT_FALSE(script.Forced());  // Enter closed it
    EXPECT_EQ(message, L"Failed to restore drawer");
    EXPECT_EQ(okEdge, RGB(0, 0, 0));
  }
}

TEST(ResultsDialogTest, AnEmptyClientAreaPaintsNothing) {
  Canvas canvas(8, 8, RGB(1, 2, 3));
  // A rectangle whose top equals its bottom has no rows, so the pixel at row 4 must keep the fill
  // colour.
  const RECT empty = {0, 4, 8, 4};
  tool::DisplayResultsDlg::PaintGradient(canvas.dc(), empty, ResultState::Failure);
  EXPECT_EQ(canvas.At(0, 4), RGB(1, 2, 3));
}

TEST(IconButtonTest, PressingSinksTheEdgeAndShiftsTheIcon) {
  tool::IconHoverButton button;
  button.LoadButtonIcon(IDI_EXIT, 32, 32);
  button.SetFlatLook(false);
  const COLORREF iconRed = RGB(200, 40, 40);
  // Up, the left edge is light and the right edge dark. Pressed, the two swap and the icon moves
  // one pixel right and one down. The icon is located by its first pixel of iconRed, which the
  // test expects the exit icon to contain.
  Canvas up(120, 60, RGB(9, 9, 9)), down(120, 60, RGB(9, 9, 9));
  button.Paint(up.dc(), {0, 0, 120, 60}, 0);
  button.Paint(down.dc(), {0, 0, 120, 60}, ODS_SELECTED);
  EXPECT_EQ(up.At(0, 30), GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(up.At(119, 30), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(down.At(0, 30), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(down.At(119, 30), GetSysColor(COLOR_BTNHIGHLIGHT));
  const POINT a = up.Find(iconRed, 120, 60), b = down.Find(iconRed, 120, 60);
  ASSERT_GE(a.x, 0);
  EXPECT_EQ(b.x, a.x + 1);
  EXPECT_EQ(b.y, a.y + 1);
  // Focused: a black frame around everything.
  Canvas focused(120, 60, RGB(9, 9, 9));
  button.Paint(focused.dc(), {0, 0, 120, 60}, ODS_FOCUS);
  // Focus adds a black outer frame and the raised edge moves one pixel in, so x=1 shows the
  // highlight.
  EXPECT_EQ(focused.At(0, 30), RGB(0, 0, 0));
  EXPECT_EQ(focused.At(1, 30), GetSysColor(COLOR_BTNHIGHLIGHT));
}

TEST(MainDialogTest, GroupBoxCaptionIsBlueInAGapOfTheFrameAndTheButtonsAreOurs) {
  tool::MigranoDlg dialog("", false);
  bool blue = false, gapClear = true;
  int frameRow = -1;
  COLORREF exitEdge = CLR_INVALID, exportEdge = CLR_INVALID;
  DialogScript script(
      L"OPOS Export / Import Program V.1.20",
      {
          [&](HWND main) {
            HWND box = GetDlgItem(main, IDC_EXPORT_INFO);
            UpdateWindow(main);
            UpdateWindow(box);
            RECT area;
            GetClientRect(box, &area);
            const COLORREF frame = GetSysColor(COLOR_BTNSHADOW);
            // Scans the top 30 rows, where the caption sits. Any pixel of the caption blue sets
            // `blue`, and the first frame-coloured pixel between x=9 and a sixth of the width
            // gives the frame's top row.
            for (int y = 0; y < 30 && y < area.bottom; ++y)
              for (int x = 0; x < area.right; ++x) {
                const COLORREF pixel = Pixel(box, x, y);
                if (pixel == RGB(16, 140, 231)) blue = true;
                if (frameRow < 0 && x > 8 && x < area.right / 6 && pixel == frame) frameRow = y;
              }
            // Across the middle fifth of that row, from 2/5 to 3/5 of the width, no frame pixel
            // may appear: the caption interrupts the line there.
            for (int x = area.right * 2 / 5; frameRow >= 0 && x < area.right * 3 / 5; ++x)
              if (Pixel(box, x, frameRow) == frame) gapClear = false;
            for (auto [id, edge] :
                 {std::pair<int, COLORREF*>{IDOK, &exitEdge}, {IDC_EXPORT_OPOS, &exportEdge}}) {
              HWND button = GetDlgItem(main, id);
              UpdateWindow(button);
              RECT rect;
              GetClientRect(button, &rect);
              *edge = Pixel(button, 0, rect.bottom / 2);
            }
            // Posts the Exit command, with no control handle, to close the dialog without waiting
            // for it.
            PostMessageW(main, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
          },
      });
  dialog.DoModal();
  script.Stop();
  EXPECT_TRUE(script.AllStepsRan());
  EXPECT_FALSE(script.Forced());
  EXPECT_TRUE(blue);
  EXPECT_GE(frameRow, 0);
  EXPECT_TRUE(gapClear);
  EXPECT_EQ(exitEdge, RGB(0, 0, 0));                       // the default button's frame
  EXPECT_EQ(exportEdge, GetSysColor(COLOR_BTNHIGHLIGHT));  // a raised edge
}

// The automation objects, created through COM in this process: each tells its host when it
// goes (and whether it was the last), and an object that outlives its dialog no longer reaches it.
class RecordingHost : public tool::AutomationHost {
 public:
  // Records each object's creation, and its destruction with the last-object flag, in order.
  void ProxyCreated(IDispatch* proxy) override { created.push_back(proxy); }
  void ProxyDestroyed(IDispatch* proxy, bool lastObject) override {
    destroyed.push_back({proxy, lastObject});
  }
  std::vector<IDispatch*> created;
  std::vector<std::pair<IDispatch*, bool>> destroyed;
};

// Creates the object through COM as a local server; the class object registered in this process
// answers. A failed HRESULT marks the test failed and gives null.
IDispatch* CreateApplicationObject() {
  IDispatch* object = nullptr;
  const HRESULT hr = CoCreateInstance(tool::kApplicationClsid, nullptr, CLSCTX_LOCAL_SERVER,
                                      IID_IDispatch, reinterpret_cast<void**>(&object));
  EXPECT_EQ(hr, S_OK);
  return SUCCEEDED(hr) ? object : nullptr;
}

// Order matters here. Releasing the second object while the first is held reports one destruction
// with lastObject false. After detaching, releasing the first object must report nothing.
TEST(AutomationTest, ObjectsTellTheirHostUntilItIsDetached) {
  ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
  {
    RecordingHost host;
    tool::ApplicationClassObject classObject(&host);
    ASSERT_TRUE(classObject.Register());
    IDispatch* first = CreateApplicationObject();
    IDispatch* second = CreateApplicationObject();
    ASSERT_TRUE(first && second);
    ASSERT_EQ(host.created.size(), 2u);

    second->Release();
    ASSERT_EQ(host.destroyed.size(), 1u);
    EXPECT_FALSE(host.destroyed[0].second) << "another object is still held";

    tool::DetachAutomationHost(&host);
    first->Release();
    EXPECT_EQ(host.destroyed.size(), 1u) << "a detached object still reached its host";
  }
  OleUninitialize();
}

// The main dialog ends before a client lets go of its object: the dialog's memory is reused
// (here: cleared), and the object's release must not call into it.
TEST(AutomationTest, AnObjectOutlivingTheMainDialogDoesNotCallIntoIt) {
  ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
  {
    // Raw storage lets the test destroy the dialog and clear its memory while the object still
    // exists.
    alignas(tool::MigranoDlg) unsigned char storage[sizeof(tool::MigranoDlg)];
    auto* dialog = new (storage) tool::MigranoDlg("", true);
    IDispatch* object = nullptr;
    {
      // The class object ends at the closing brace, before the dialog is destroyed, while the
      // created object is still held.
      tool::ApplicationClassObject classObject(dialog);
      ASSERT_TRUE(classObject.Register());
      object = CreateApplicationObject();
      ASSERT_NE(object, nullptr);
    }
    dialog->~MigranoDlg();
    // Zeroing the memory means any call through the destroyed dialog reads cleared data, not a
    // still-valid object.
    std::fill(std::begin(storage), std::end(storage), 0);
    object->Release();  // would call through the cleared dialog
  }
  OleUninitialize();
}

}  // namespace
