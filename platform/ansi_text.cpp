/*
 * Converts text between BSTR and the ANSI code page with two Win32 calls each way: the first
 * measures, the second converts into a buffer of exactly that size.
 */
#include "platform/ansi_text.h"

#include <climits>

namespace platform {

std::string AnsiFromBstr(BSTR text) {
  const UINT length = text ? SysStringLen(text) : 0;
  // WideCharToMultiByte takes the length as an int, so longer text gives the empty string, as does
  // a failed conversion.
  if (length == 0 || length > INT_MAX) return std::string();
  const int needed =
      WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return std::string();
  std::string result(static_cast<size_t>(needed), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), &result[0], needed, nullptr,
                      nullptr);
  return result;
}

BSTR BstrFromAnsi(const std::string& text) {
  if (text.empty() || text.size() > INT_MAX) return SysAllocStringLen(L"", 0);
  const int length = static_cast<int>(text.size());
  const int needed = MultiByteToWideChar(CP_ACP, 0, text.data(), length, nullptr, 0);
  if (needed <= 0) return SysAllocStringLen(L"", 0);
  BSTR result = SysAllocStringLen(nullptr, static_cast<UINT>(needed));
  if (!result) return nullptr;
  MultiByteToWideChar(CP_ACP, 0, text.data(), length, result, needed);
  return result;
}

}  // namespace platform
