#pragma once
// The USB line's own debug log: "C:\OposDebug\Usb-<year>-<month>-<day>.txt", written only
// while that folder exists, one flushed line at a time. Lines longer than the line buffer are
// cut, never overrun.
#include <windows.h>

namespace usb {

class UsbLog {
 public:
  static constexpr size_t kLineChars = 256;

  UsbLog() = default;
  UsbLog(const UsbLog&) = delete;
  UsbLog& operator=(const UsbLog&) = delete;
  ~UsbLog() { Close(); }

  // Closes a file still open and opens today's, when the folder exists.
  void Reopen();
  void Close();
  bool On() const { return file_ != INVALID_HANDLE_VALUE; }
  // A line as printf formats it.
  void Line(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // The same, after the "[hour-minute-second]" time prefix.
  void TimedLine(const char* format, ...) __attribute__((format(printf, 2, 3)));

 private:
  void Put(bool timed, const char* format, va_list args);

  HANDLE file_ = INVALID_HANDLE_VALUE;
  SRWLOCK lock_ = SRWLOCK_INIT;
};

}  // namespace usb
