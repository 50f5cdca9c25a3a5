// The USB printing-support interface: discovery, the exclusive open of its pipe, reads that
// never wait, writes in 1024-byte pieces with a time limit, and the handle's replacement.
#include "transport/usb/usb_line.h"

#include <cstring>

#include "transport/port/overlapped_write.h"
#include "transport/usb/setup_api.h"
#include "transport/usb/usb_match.h"

namespace {
constexpr long kWritePiece = 1024;
// A pending piece may take this long plus kWriteMsPerByte for every byte of the whole Write.
constexpr DWORD kWriteBaseMs = 500;
constexpr DWORD kWriteMsPerByte = 10;

HANDLE OpenExclusive(const std::string& path, DWORD flags) {
  return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, flags,
                     nullptr);
}
}  // namespace

UsbLine::UsbLine() {
  std::memset(&readOv_, 0, sizeof readOv_);
  std::memset(readBuffer_, 0, sizeof readBuffer_);
}

UsbLine::~UsbLine() { Close(); }

bool UsbLine::KeyOf(const PortAddress&, std::string* key) {
  *key = "USB";
  return true;
}

bool UsbLine::Open(const PortAddress& address) {
  serialNumber_ = address.usbSerial;
  osKind_ = usb::GetOSKind();
  broken_ = false;
  supervised_ = false;
  arrivedCount_ = 0;
  if (!usb::LoadSetupApi()) return false;
  return OpenDevice();
}

void UsbLine::Close() {
  CloseDevice();
  supervised_ = false;
  broken_ = false;
}

bool UsbLine::DevicePresent() const {
  for (const std::string& path : usb::ListPrinterInterfaces())
    if (usb::UsbDeviceMatch(path, serialNumber_, osKind_)) return true;
  return false;
}

bool UsbLine::OpenDevice() {
  // The first listed interface that qualifies and that no other program holds.
  const std::vector<std::string> paths = usb::ListPrinterInterfaces();
  const int found = usb::FirstUsable(paths, serialNumber_, osKind_, [](const std::string& path) {
    HANDLE probe = OpenExclusive(path, 0);
    if (probe == INVALID_HANDLE_VALUE) return false;
    CloseHandle(probe);
    return true;
  });
  if (found < 0) return false;
  std::string pipe;
  usb::PipePathOf(paths[static_cast<size_t>(found)], &pipe);

  CloseDevice();
  HANDLE h = OpenExclusive(pipe, FILE_FLAG_OVERLAPPED);
  if (h == INVALID_HANDLE_VALUE) return false;
  HANDLE readDone = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (readDone == nullptr) {
    CloseHandle(h);
    return false;
  }
  // No device time-outs are set: a read here never waits for its completion, so a driver or
  // pipe whose reads never end on their own cannot hold anyone up.
  AcquireSRWLockExclusive(&handleLock_);
  handle_ = h;
  readDone_ = readDone;
  readPending_ = false;
  broken_ = false;
  ReleaseSRWLockExclusive(&handleLock_);
  return true;
}

void UsbLine::EndPendingRead() {
  if (!readPending_) return;
  // The read must be over before its buffer and record are given up. What it brought is the
  // printer's and is kept.
  CancelIo(handle_);
  DWORD got = 0;
  if (GetOverlappedResult(handle_, &readOv_, &got, TRUE) || got > 0) {
    if (got > sizeof arrived_ - arrivedCount_)
      got = static_cast<DWORD>(sizeof arrived_ - arrivedCount_);
    std::memcpy(arrived_ + arrivedCount_, readBuffer_, got);
    arrivedCount_ += got;
  }
  readPending_ = false;
}

void UsbLine::CloseDevice() {
  AcquireSRWLockExclusive(&handleLock_);
  if (handle_ != nullptr) {
    EndPendingRead();
    CloseHandle(handle_);
  }
  if (readDone_ != nullptr) CloseHandle(readDone_);
  handle_ = nullptr;
  readDone_ = nullptr;
  // What the printer sent and nobody has taken yet stays to be read (its replies, its status):
  // a device opened again after a failed write is the same printer, and a confirmation
  // dropped here would look like output it lost.
  ReleaseSRWLockExclusive(&handleLock_);
}

// Starts the next read; what completes at once is kept. False when the device failed.
bool UsbLine::StartRead() {
  std::memset(&readOv_, 0, sizeof readOv_);
  readOv_.hEvent = readDone_;
  ResetEvent(readDone_);
  DWORD got = 0;
  if (ReadFile(handle_, readBuffer_, sizeof readBuffer_, &got, &readOv_)) {
    std::memcpy(arrived_ + arrivedCount_, readBuffer_, got);
    arrivedCount_ += got;
    return true;
  }
  const DWORD error = GetLastError();
  if (error == ERROR_IO_PENDING) {
    readPending_ = true;
    return true;
  }
  // A read ended by the device's time-outs brings nothing, as a quiet printer does.
  return error == ERROR_TIMEOUT;
}

int UsbLine::ReadWaiting(uint8_t* buffer, unsigned long maximum) {
  if (buffer == nullptr || maximum == 0) return 0;
  AcquireSRWLockShared(&handleLock_);
  if (handle_ != nullptr) {
    // Collect what the device has for us now, a few reads at most, never waiting.
    for (int rounds = 0; rounds < 4 && arrivedCount_ + sizeof readBuffer_ <= sizeof arrived_;
         ++rounds) {
      if (readPending_) {
        DWORD got = 0;
        if (!GetOverlappedResult(handle_, &readOv_, &got, FALSE)) {
          const DWORD error = GetLastError();
          if (error == ERROR_IO_INCOMPLETE) break;
          readPending_ = false;
          if (error != ERROR_TIMEOUT && error != ERROR_OPERATION_ABORTED) break;
          continue;
        }
        readPending_ = false;
        std::memcpy(arrived_ + arrivedCount_, readBuffer_, got);
        arrivedCount_ += got;
        if (got == 0) break;
        continue;
      }
      const unsigned long before = arrivedCount_;
      if (!StartRead() || (!readPending_ && arrivedCount_ == before)) break;
    }
  }
  const unsigned long n = arrivedCount_ < maximum ? arrivedCount_ : maximum;
  std::memcpy(buffer, arrived_, n);
  std::memmove(arrived_, arrived_ + n, arrivedCount_ - n);
  arrivedCount_ -= n;
  ReleaseSRWLockShared(&handleLock_);
  return static_cast<int>(n);
}

bool UsbLine::Write(const uint8_t* data, long length) {
  if (length <= 0) return true;
  if (broken_) return false;
  AcquireSRWLockShared(&handleLock_);
  bool ok = handle_ != nullptr;
  HANDLE ev = ok ? CreateEventA(nullptr, TRUE, FALSE, nullptr) : nullptr;
  if (ev == nullptr) ok = false;
  const DWORD limit = kWriteBaseMs + kWriteMsPerByte * static_cast<DWORD>(length);
  bool outOfTime = false;
  while (ok && length > 0) {
    const DWORD piece = static_cast<DWORD>(length < kWritePiece ? length : kWritePiece);
    DWORD done = 0;
    if (!ports::WriteChunkOverlapped(handle_, ev, data, piece, &done,
                                     [limit, &outOfTime](HANDLE e) {
                                       outOfTime = WaitForSingleObject(e, limit) != WAIT_OBJECT_0;
                                       return !outOfTime;
                                     })) {
      ok = false;
      break;
    }
    data += done;
    length -= static_cast<long>(done);
  }
  if (ev != nullptr) CloseHandle(ev);
  ReleaseSRWLockShared(&handleLock_);
  // The status thread closes the device and opens it again; without one (a drawer alone) the
  // handle stays for the next try. A write that only ran out of time on a device still listed
  // met a printer that takes nothing for now (stalled, or silent with its link up): the handle
  // is good and stays. Opening the device again would give up what the printer sends meanwhile
  // (the answers to requests it already took), and those answers are what tells the output it
  // printed from the output it lost.
  if (!ok && supervised_ && !(outOfTime && DevicePresent())) broken_ = true;
  return ok;
}

unsigned long UsbLine::ReplyDeadlineMs(unsigned long bytesOut, unsigned long bytesIn,
                                       unsigned long queuedAhead) const {
  // Full-speed USB moves a reply at once; the printer needs its own time, and output queued in
  // front of the request is taken at about 10 bytes per ms.
  return 100 + (bytesOut + bytesIn + queuedAhead) / 10;
}

void UsbLine::PortEvent(ports::PortEvent e, long value, const char* text) {
  using ports::PortEvent;
  switch (e) {
    case PortEvent::InitStart:
      log_.Reopen();
      log_.TimedLine("USB: Start InitPort = %s \r\n", text);
      break;
    case PortEvent::Joined: log_.Line(" - Alread opened : count = %ld \r\n", value); break;
    case PortEvent::Opened: log_.Line("USB: InitPort success : count = %ld \r\n", value); break;
    case PortEvent::OpenFailed: log_.Line(" - failed \r\n"); break;
    case PortEvent::CloseStart:
      log_.TimedLine("USB: ClosePort Start : count = %ld \r\n", value);
      break;
    case PortEvent::Closed:
      // One side left. If it was the printer, no status thread looks after the device any more
      // (a remaining printer's thread says so again at its next pass), and the drawer keeps the
      // handle as it is.
      supervised_ = false;
      broken_ = false;
      if (value == 0) {
        log_.Line("USB: ClosePort Success Count = %ld \r\n", value);
        log_.Close();
      }
      break;
    case PortEvent::ClaimStart:
      log_.TimedLine("USB: Start Claim : timeout = %ld \r\n", value);
      break;
    case PortEvent::CheckPassed: log_.Line(" - Check : Success \r\n"); break;
    case PortEvent::IdentityPassed: log_.Line(" - Id : Success \r\n"); break;
    case PortEvent::IdentityFailed: log_.Line(" - Id : Failed \r\n"); break;
    case PortEvent::ClaimDone: log_.Line("USB: Claim success \r\n"); break;
    case PortEvent::DrawerStatusStart: log_.TimedLine("USB: DrawerStatus Start \r\n"); break;
    case PortEvent::DrawerStatusRead:
      if (value & 0x100)
        log_.Line(" - DrawerOpened = TRUE : OpenLevel = %s [%lx] \r\n", text, value & 0xFF);
      else log_.Line(" - DrawerOpened = FALSE : OpenLevel = %s [%lx]\r\n", text, value & 0xFF);
      break;
    default: break;  // moments this log does not record
  }
}
