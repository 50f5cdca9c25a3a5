#pragma once
// Text at the automation boundary: BSTRs are UTF-16, the tests and the service objects speak the
// ANSI code page, as the applications that drive OPOS controls do.
#include <windows.h>
#include <oleauto.h>

#include <string>

namespace testco {

std::wstring WidenAnsi(const std::string& text);
std::string NarrowToAnsi(const wchar_t* text, size_t length);
BSTR AnsiToBstr(const std::string& text);  // caller frees with SysFreeString
std::string BstrToAnsi(BSTR text);         // nullptr reads as ""

}  // namespace testco
