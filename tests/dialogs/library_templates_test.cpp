// The dialog templates each service-object library ships: under which numbers and in which
// language, and what a dialog made from them looks like (caption, style, size, controls), read
// from the built libraries. The expected values are written out here, not taken from the build
// records.
#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Expected values for one library's templates; the positions and sizes are dialog units, turned
// into pixels by Pixels.
struct Library {
  const wchar_t* file;
  WORD closeId;
  WORD checkId;
  WORD language;
  WORD textId;  // 0xFFFF: the sentence has no number of its own
  int textX, textWidth, startX, closeX;
  int pauseSize;
};

// The first row's values differ from the other three rows in ids, language, sentence id and
// layout.
const Library kLibraries[] = {
    {L"Serivo.dll", 1003, 1004, 1042, 1002, 7, 161, 61, 114, 7},
    {L"Usbivo.dll", 1004, 1005, 1033, 0xFFFF, 10, 158, 62, 115, 5},
    {L"Netivo.dll", 1004, 1005, 1033, 0xFFFF, 10, 158, 62, 115, 5},
    {L"Parivo.dll", 1004, 1005, 1033, 0xFFFF, 10, 158, 62, 115, 5},
};

// The directory ends at the last backslash or slash; with neither, find_last_of gives npos, npos +
// 1 wraps to 0, and only the file name remains.
std::wstring BesideThisProgram(const wchar_t* file) {
  wchar_t exe[MAX_PATH * 2] = {};
  GetModuleFileNameW(nullptr, exe, MAX_PATH * 2);
  std::wstring path(exe);
  path.resize(path.find_last_of(L"\\/") + 1);
  return path + file;
}

// A numeric resource name is stored as its WORD; a named one becomes 0, which no expected set
// holds, so the set comparison fails.
BOOL CALLBACK CollectName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR out) {
  if (IS_INTRESOURCE(name))
    reinterpret_cast<std::set<WORD>*>(out)->insert(
        static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name)));
  else reinterpret_cast<std::set<WORD>*>(out)->insert(0);  // a named dialog: never expected
  return TRUE;
}

BOOL CALLBACK CollectLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR out) {
  reinterpret_cast<std::set<WORD>*>(out)->insert(language);
  return TRUE;
}

// Returns TRUE only for WM_INITDIALOG, so every other message gets the dialog manager's default
// handling.
INT_PTR CALLBACK InertDialogProc(HWND, UINT message, WPARAM, LPARAM) {
  return message == WM_INITDIALOG;
}

// A control as the user sees it: number, class, text and place in dialog units, turned into
// pixels by the dialog itself.
struct Control {
  WORD id;
  std::wstring className;
  std::wstring text;
  RECT place;  // left, top, width, height
  // place holds width and height in right and bottom, so all four fields must match.
  bool operator==(const Control& o) const {
    return id == o.id && className == o.className && text == o.text && place.left == o.place.left &&
           place.top == o.place.top && place.right == o.place.right &&
           place.bottom == o.place.bottom;
  }
};

// gtest prints a Control through this; each wide character is narrowed by a plain cast.
void PrintTo(const Control& c, std::ostream* os) {
  *os << c.id << " " << std::string(c.className.begin(), c.className.end()) << " \""
      << std::string(c.text.begin(), c.text.end()) << "\" " << c.place.left << "," << c.place.top
      << " " << c.place.right << "x" << c.place.bottom;
}

// MapDialogRect converts each of the four fields by the dialog's own font, so a width or height
// passed in right and bottom comes back as a pixel size.
RECT Pixels(HWND dialog, int x, int y, int width, int height) {
  RECT r = {x, y, width, height};
  MapDialogRect(dialog, &r);
  return r;
}

BOOL CALLBACK CollectControl(HWND child, LPARAM out) {
  Control c;
  c.id = static_cast<WORD>(GetDlgCtrlID(child));
  // The one 128-character buffer is reused for the class name and then the window text.
  wchar_t text[128] = {};
  GetClassNameW(child, text, 128);
  c.className = text;
  GetWindowTextW(child, text, 128);
  c.text = text;
  RECT r;
  GetWindowRect(child, &r);
  // Mapping from screen to parent coordinates gives the control's place in the dialog's client
  // area.
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
  c.place = {r.left, r.top, r.right - r.left, r.bottom - r.top};
  reinterpret_cast<std::vector<Control>*>(out)->push_back(c);
  return TRUE;
}

class LibraryTemplatesTest : public ::testing::TestWithParam<Library> {
 protected:
  void SetUp() override {
    // Loaded as a data file, the library's resources can be read without running any of its code.
    module_ = LoadLibraryExW(BesideThisProgram(GetParam().file).c_str(), nullptr,
                             LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
  }

  // A (hidden) dialog made from the library's template in its language.
  HWND Make(WORD id) {
    // FindResourceExW looks only under the given language, so a template in another language
    // yields nullptr.
    HRSRC found = FindResourceExW(module_, reinterpret_cast<LPCWSTR>(RT_DIALOG),
                                  MAKEINTRESOURCEW(id), GetParam().language);
    if (!found) return nullptr;
    const auto* dialogTemplate =
        static_cast<LPCDLGTEMPLATEW>(LockResource(LoadResource(module_, found)));
    // The template is used as loaded; InertDialogProc gives the dialog no behaviour of its own.
    return CreateDialogIndirectParamW(GetModuleHandleW(nullptr), dialogTemplate, nullptr,
                                      &InertDialogProc, 0);
  }

  HMODULE module_ = nullptr;
};

TEST_P(LibraryTemplatesTest, ShipsExactlyItsTwoDialogsInItsOneLanguage) {
  const Library& lib = GetParam();
  std::set<WORD> names;
  EnumResourceNamesW(module_, reinterpret_cast<LPCWSTR>(RT_DIALOG), &CollectName,
                     reinterpret_cast<LONG_PTR>(&names));
  // Comparing whole sets means any extra dialog, including a named one, fails the test.
  EXPECT_EQ(names, (std::set<WORD>{lib.closeId, lib.checkId}));
  for (WORD id : {lib.closeId, lib.checkId}) {
    SCOPED_TRACE(id);
    std::set<WORD> languages;
    EnumResourceLanguagesW(module_, reinterpret_cast<LPCWSTR>(RT_DIALOG), MAKEINTRESOURCEW(id),
                           &CollectLanguage, reinterpret_cast<LONG_PTR>(&languages));
    EXPECT_EQ(languages, std::set<WORD>{lib.language});
    EXPECT_NE(FindResourceExW(module_, reinterpret_cast<LPCWSTR>(RT_DIALOG), MAKEINTRESOURCEW(id),
                              lib.language),
              nullptr);
  }
}

TEST_P(LibraryTemplatesTest, CheckDialogHasItsCaptionFrameSentenceAndTwoButtons) {
  const Library& lib = GetParam();
  HWND dialog = Make(lib.checkId);
  ASSERT_NE(dialog, nullptr);
  wchar_t caption[64] = {};
  GetWindowTextW(dialog, caption, 64);
  EXPECT_STREQ(caption, L"CheckHealth");
  const LONG style = GetWindowLongW(dialog, GWL_STYLE);
  EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU | DS_MODALFRAME),
            WS_CAPTION | WS_SYSMENU | DS_MODALFRAME);
  RECT client;
  GetClientRect(dialog, &client);
  // The client area must be exactly 175 by 49 dialog units converted by this dialog's font.
  const RECT size = Pixels(dialog, 0, 0, 175, 49);
  EXPECT_EQ(client.right, size.right);
  EXPECT_EQ(client.bottom, size.bottom);

  std::vector<Control> controls;
  EnumChildWindows(dialog, &CollectControl, reinterpret_cast<LPARAM>(&controls));
  const std::vector<Control> expected = {
      {lib.textId, L"Static", L"Please Push the [Start] button to start the CheckHealth Method.",
       Pixels(dialog, lib.textX, 8, lib.textWidth, 17)},
      {1000, L"Button", L"Start", Pixels(dialog, lib.startX, 28, 52, 12)},
      {1001, L"Button", L"Close", Pixels(dialog, lib.closeX, 28, 52, 12)},
  };
  // EnumChildWindows lists children in window order, so the vector comparison also checks the
  // controls' order.
  EXPECT_EQ(controls, expected);
  for (int id : {1000, 1001}) {
    // Either a plain or a default push button is accepted for each of the two buttons.
    const LONG type = GetWindowLongW(GetDlgItem(dialog, id), GWL_STYLE) & BS_TYPEMASK;
    EXPECT_TRUE(type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) << id;
  }
  DestroyWindow(dialog);
}

TEST_P(LibraryTemplatesTest, PauseDialogIsASmallWindowWithoutCaptionOrControls) {
  const Library& lib = GetParam();
  HWND dialog = Make(lib.closeId);
  ASSERT_NE(dialog, nullptr);
  // Only the full caption bit pair is checked; WS_BORDER alone shares a bit with WS_CAPTION.
  EXPECT_NE(GetWindowLongW(dialog, GWL_STYLE) & WS_CAPTION, WS_CAPTION);
  EXPECT_EQ(GetWindow(dialog, GW_CHILD), nullptr);
  RECT client;
  GetClientRect(dialog, &client);
  // The pause window is square: pauseSize dialog units in both directions.
  const RECT size = Pixels(dialog, 0, 0, lib.pauseSize, lib.pauseSize);
  EXPECT_EQ(client.right, size.right);
  EXPECT_EQ(client.bottom, size.bottom);
  DestroyWindow(dialog);
}

// The test name is the file name up to its first dot, for example Serivo.
std::string LibraryName(const ::testing::TestParamInfo<Library>& info) {
  std::string out;
  for (const wchar_t* p = info.param.file; *p && *p != L'.'; ++p)
    out.push_back(static_cast<char>(*p));
  return out;
}

INSTANTIATE_TEST_SUITE_P(Libraries, LibraryTemplatesTest, ::testing::ValuesIn(kLibraries),
                         LibraryName);

}  // namespace
