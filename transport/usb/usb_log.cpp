/*
 * Writes the USB line's debug output to a per-day text file, with one exclusive SRW lock so that
 * Reopen, Close and writes never interleave. Reopen chooses the file. Line and TimedLine pass
 * their arguments to Put, which formats them into a fixed buffer and writes only while a handle is
 * open.
 */
#include "transport/usb/usb_log.h"

#include <cstdarg>
#include <cstdio>

namespace usb {
namespace {
constexpr char kFolder[] = "C:\\OposDebug";
}

void UsbLog::Reopen() {
  AcquireSRWLockExclusive(&lock_);
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  file_ = INVALID_HANDLE_VALUE;
  const DWORD attributes = GetFileAttributesA(kFolder);
  // When the folder is missing, file_ stays invalid, so Put writes nothing.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    char path[MAX_PATH];
    // The date is taken at reopen, so later lines stay in this file until Reopen runs again.
    std::snprintf(path, sizeof path, "%s\\Usb-%d-%02d-%02d.txt", kFolder, now.wYear, now.wMonth,
                  now.wDay);
    // OPEN_ALWAYS with append access creates today's file or appends to it. On failure the handle
    // is invalid and logging stays off.
    file_ = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  ReleaseSRWLockExclusive(&lock_);
}

void UsbLog::Close() {
  AcquireSRWLockExclusive(&lock_);
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  file_ = INVALID_HANDLE_VALUE;
  ReleaseSRWLockExclusive(&lock_);
}

void UsbLog::Put(bool timed, const char* format, va_list args) {
  AcquireSRWLockExclusive(&lock_);
  if (file_ != INVALID_HANDLE_VALUE) {
    char line[kLineChars];
    int used = 0;
    if (timed) {
      SYSTEMTIME now;
      GetLocalTime(&now);
      used = std::snprintf(line, sizeof line, "[%d-%d-%d]", now.wHour, now.wMinute, now.wSecond);
      if (used < 0) used = 0;
    }
    const int rest = std::vsnprintf(line + used, sizeof line - used, format, args);
    size_t length = used + (rest < 0 ? 0 : static_cast<size_t>(rest));
    // vsnprintf reports the full length. A 300-character message is cut to 255, keeping the last
    // byte for the terminator.
    if (length > sizeof line - 1) length = sizeof line - 1;  // cut to the buffer
    DWORD written = 0;
    WriteFile(file_, line, static_cast<DWORD>(length), &written, nullptr);
    FlushFileBuffers(file_);
  }
  ReleaseSRWLockExclusive(&lock_);
}

void UsbLog::Line(const char* format, ...) {
  va_list args;
  va_start(args, format);
  Put(false, format, args);
  va_end(args);
}

void UsbLog::TimedLine(const char* format, ...) {
  va_list args;
  va_start(args, format);
  Put(true, format, args);
  va_end(args);
}

}  // namespace usb
