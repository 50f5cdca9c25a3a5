#pragma once
// Text crosses the automation boundary as BSTR (UTF-16) and lives inside as multibyte text in the
// ANSI code page, as the service objects' callers and stored settings expect.
#include <windows.h>
#include <oleauto.h>

#include <string>

namespace platform {

// The BSTR's text in the ANSI code page; a null BSTR is the empty text. Embedded NULs are kept.
std::string AnsiFromBstr(BSTR text);

// A new BSTR holding `text` (ANSI code page); the caller owns it. Never null on success;
// null only when memory runs out.
BSTR BstrFromAnsi(const std::string& text);

}  // namespace platform
