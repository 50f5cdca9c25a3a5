/*
 * Converts between ANSI code-page text and UTF-16 wide strings and BSTRs with the two-pass Win32
 * pattern: measure the output, allocate it, then convert.
 */
#include "tests/support/ansi_text.h"

namespace testco {

std::wstring WidenAnsi(const std::string& text) {
  if (text.empty()) return std::wstring();
  // The first pass with a null buffer only measures; a failed or zero-length conversion yields an
  // empty string rather than an error.
  int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &out[0], n);
  return out;
}

std::string NarrowToAnsi(const wchar_t* text, size_t length) {
  if (text == nullptr || length == 0) return std::string();
  int n =
      WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::string();
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), &out[0], n, nullptr, nullptr);
  return out;
}

BSTR AnsiToBstr(const std::string& text) {
  std::wstring wide = WidenAnsi(text);
  // The length comes from the wide string, so embedded null characters carry into the BSTR.
  return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

std::string BstrToAnsi(BSTR text) {
  return text == nullptr ? std::string() : NarrowToAnsi(text, SysStringLen(text));
}

}  // namespace testco
