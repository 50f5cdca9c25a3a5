#include "platform/picture_gdiplus.h"

#include <windows.h>
#include <gdiplus.h>

#include <mutex>

namespace platform {
namespace {

// Constant-initialised, so usable from any thread at any time after the module is loaded.
std::mutex gdiplusMutex;
long gdiplusUsers = 0;
ULONG_PTR gdiplusToken = 0;

}  // namespace

GdiplusUse::GdiplusUse() {
  std::lock_guard<std::mutex> lock(gdiplusMutex);
  if (gdiplusUsers == 0) {
    Gdiplus::GdiplusStartupInput input;  // version 1, GDI+'s own background thread
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return;
    gdiplusToken = token;
  }
  ++gdiplusUsers;
  started_ = true;
}

GdiplusUse::~GdiplusUse() {
  if (!started_) return;
  std::lock_guard<std::mutex> lock(gdiplusMutex);
  if (--gdiplusUsers == 0) {
    Gdiplus::GdiplusShutdown(gdiplusToken);
    gdiplusToken = 0;
  }
}

}  // namespace platform
