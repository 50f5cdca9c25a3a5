// The COM port: opening with its line settings, reads of what is queued, paced overlapped
// writes, and the modem lines.
#include "transport/serial/serial_line.h"

#include <cstring>

#include "transport/port/arrival_wait.h"
#include "transport/port/comm_queue.h"
#include "transport/port/overlapped_write.h"
#include "transport/protocol/device_model.h"
#include "transport/serial/line_settings.h"

using namespace serial;

namespace {
constexpr DWORD kWriteChunkWaitMs = 1000;
// Output allowed ahead of the line: the transmit queue asked for at open.
constexpr unsigned long long kBytesAhead = 1024;
// Output that has to wait for the line waits until there is room for this much: a long job is
// written in a few large pieces, and short jobs in a row wait once for several of them.
constexpr unsigned long long kRoomAfterWait = kBytesAhead / 2;
// A piece takes at most this long on the wire, so that a printer that reads at the line's speed
// always shows progress well within kWriteChunkWaitMs (at 9600 baud: 240 bytes).
constexpr unsigned long long kPieceWireMs = kWriteChunkWaitMs / 4;
constexpr unsigned long long kSmallestPiece = 64;

// Microseconds of a steady clock: the pacing's arithmetic is in microseconds, and a coarser
// clock would make one wait for room end early and be followed by further short ones.
unsigned long long NowUs() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    if (!QueryPerformanceFrequency(&f) || f.QuadPart <= 0) f.QuadPart = 0;
    return f;
  }();
  LARGE_INTEGER count;
  if (frequency.QuadPart == 0 || !QueryPerformanceCounter(&count))
    return GetTickCount64() * 1000ull;
  const unsigned long long ticks = static_cast<unsigned long long>(count.QuadPart);
  const unsigned long long hz = static_cast<unsigned long long>(frequency.QuadPart);
  return ticks / hz * 1000000ull + ticks % hz * 1000000ull / hz;
}
}  // namespace

bool SerialLine::KeyOf(const PortAddress& address, std::string* key) {
  const int com = ComNumberOf(address.name);
  *key = com > 0 ? "COM" + std::to_string(com) : address.name;
  return !key->empty();
}

bool SerialLine::Open(const PortAddress& address) {
  const unsigned long baud = BaudFromCode(address.baudCode);
  if (baud == 0 || !ParityCodeValid(address.parity) || !StopCodeValid(address.stop)) return false;
  HANDLE h = CreateFileA(OpenPathOf(address.name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  HANDLE readDone = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE writeDone = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE arrivalDone = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (readDone == nullptr || writeDone == nullptr || arrivalDone == nullptr) {
    if (readDone) CloseHandle(readDone);
    if (writeDone) CloseHandle(writeDone);
    if (arrivalDone) CloseHandle(arrivalDone);
    CloseHandle(h);
    return false;
  }
  SetupComm(h, 1024, 1024);
  // Nothing of ours is in flight yet: whatever is queued is left over from before.
  PurgeComm(h, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);

  COMMTIMEOUTS to;
  std::memset(&to, 0, sizeof to);
  GetCommTimeouts(h, &to);
  to.ReadIntervalTimeout = 50;
  to.ReadTotalTimeoutMultiplier = 0;
  to.ReadTotalTimeoutConstant = 100;
  to.WriteTotalTimeoutMultiplier = WriteMultiplierMs(baud);
  to.WriteTotalTimeoutConstant = 0;
  SetCommTimeouts(h, &to);

  DCB dcb;
  std::memset(&dcb, 0, sizeof dcb);
  dcb.DCBlength = sizeof dcb;
  GetCommState(h, &dcb);
  dcb.BaudRate = baud;
  dcb.ByteSize = 8;
  dcb.Parity = address.parity == 0 ? NOPARITY : address.parity == 1 ? EVENPARITY : ODDPARITY;
  dcb.fParity = address.parity == 0 ? FALSE : TRUE;
  dcb.StopBits = address.stop == 2 ? TWOSTOPBITS : ONESTOPBIT;
  dcb.fBinary = TRUE;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fRtsControl = RTS_CONTROL_ENABLE;
  dcb.fOutxCtsFlow = FALSE;
  dcb.fOutxDsrFlow = FALSE;
  dcb.fDsrSensitivity = FALSE;
  dcb.fTXContinueOnXoff = TRUE;
  dcb.fOutX = FALSE;
  dcb.fInX = FALSE;
  dcb.fErrorChar = FALSE;
  dcb.fNull = FALSE;
  dcb.fAbortOnError = FALSE;
  SetCommState(h, &dcb);

  handle_ = h;
  readDone_ = readDone;
  writeDone_ = writeDone;
  arrivalDone_ = arrivalDone;
  arrivalPending_ = false;
  arrived_ = 0;
  baud_ = baud;
  ctsOffAtClaim_ = false;
  wireFreeAtUs_ = 0;
  return true;
}

void SerialLine::Close() {
  if (handle_) CloseHandle(handle_);
  if (readDone_) CloseHandle(readDone_);
  if (writeDone_) CloseHandle(writeDone_);
  if (arrivalDone_) CloseHandle(arrivalDone_);
  handle_ = nullptr;
  readDone_ = nullptr;
  writeDone_ = nullptr;
  arrivalDone_ = nullptr;
  arrivalPending_ = false;
  arrived_ = 0;
}

bool SerialLine::CtsOn(bool* known) const {
  DWORD lines = 0;
  const bool ok = handle_ != nullptr && GetCommModemStatus(handle_, &lines);
  if (known) *known = ok;
  return ok && (lines & MS_CTS_ON) != 0;
}

bool SerialLine::SignalLostSinceClaim() {
  if (ctsOffAtClaim_) return false;
  bool known = false;
  const bool cts = CtsOn(&known);
  return known && !cts;
}

bool SerialLine::ReadyForData(const std::string& deviceName, bool* offline) {
  if (handle_ == nullptr) return false;
  if (!escpos::IsDotPrint(deviceName)) return true;
  DWORD lines = 0;
  // An impact printer drops DSR while it cannot take data. A line state that cannot be read
  // says nothing, and does not stop the write.
  if (GetCommModemStatus(handle_, &lines) && !(lines & MS_DSR_ON)) {
    *offline = true;
    return false;
  }
  return true;
}

int SerialLine::ReadWaiting(uint8_t* buffer, unsigned long maximum) {
  if (handle_ == nullptr || buffer == nullptr || maximum == 0) return 0;
  // The wait for a first byte takes the next byte that comes: nothing is read past it.
  if (arrivalPending_) return 0;
  int held = 0;
  if (arrived_ > 0) {
    *buffer++ = arrivalByte_;
    arrived_ = 0;
    held = 1;
    if (--maximum == 0) return held;
  }
  COMSTAT st;
  if (!ports::CommQueues(handle_, &st) || st.cbInQue == 0) return held;
  // Take what is queued, no more, so the read never waits for bytes that are not there.
  const DWORD want = st.cbInQue < maximum ? st.cbInQue : maximum;
  return held + ports::ReadQueuedOverlapped(handle_, readDone_, buffer, want);
}

// A pending read of one byte: it ends the moment the byte comes (or at the port's read
// time-out), so the reply loops wake with the reply and need not look again every few ms.
int SerialLine::BeginArrivalWait() {
  if (handle_ == nullptr || arrivalDone_ == nullptr || arrivalPending_)
    return ports::kArrivalUnavailable;
  if (arrived_ > 0) return ports::kArrivalNow;
  COMSTAT st;
  if (!ports::CommQueues(handle_, &st)) return ports::kArrivalUnavailable;
  if (st.cbInQue > 0) return ports::kArrivalNow;
  std::memset(&arrival_, 0, sizeof arrival_);
  arrival_.hEvent = arrivalDone_;
  DWORD got = 0;
  if (ReadFile(handle_, &arrivalByte_, 1, &got, &arrival_)) {
    // Ended at once: with a byte, it is read next; without one, this port does not wait.
    arrived_ = got > 0 ? 1 : 0;
    return got > 0 ? ports::kArrivalNow : ports::kArrivalUnavailable;
  }
  if (GetLastError() != ERROR_IO_PENDING) {
    ports::CommQueues(handle_, &st);
    return ports::kArrivalUnavailable;
  }
  arrivalPending_ = true;
  return ports::kArrivalPending;
}

void SerialLine::AwaitArrival(unsigned long ms) {
  if (arrivalDone_ != nullptr) WaitForSingleObject(arrivalDone_, ms);
}

void SerialLine::EndArrivalWait() {
  if (!arrivalPending_) return;
  arrivalPending_ = false;
  if (handle_ == nullptr) return;
  DWORD got = 0;
  if (!GetOverlappedResult(handle_, &arrival_, &got, FALSE)) {
    if (GetLastError() == ERROR_IO_INCOMPLETE) {
      // Nothing came: the read must be over before its record is used again. A byte that came
      // meanwhile still counts.
      CancelIo(handle_);
      got = 0;
      GetOverlappedResult(handle_, &arrival_, &got, TRUE);
    }
    COMSTAT st;
    ports::CommQueues(handle_, &st);  // a read ended by the time-out or a cancel leaves no error
  }
  arrived_ = got > 0 ? 1 : 0;
}

unsigned long SerialLine::OutputQueued() { return ports::OutputQueuedOn(handle_); }

unsigned long SerialLine::ReplyDeadlineMs(unsigned long bytesOut, unsigned long bytesIn,
                                          unsigned long queuedAhead) const {
  return serial::ReplyDeadlineMs(baud_, bytesOut, bytesIn, queuedAhead);
}

// Waits for a pending write. It fails when the printer took nothing for kWriteChunkWaitMs:
// while the output queue keeps shrinking the printer is reading, however slowly, and a driver
// that holds much more than one chunk may need longer than that to make room for it.
bool SerialLine::AwaitWrite(HANDLE done) {
  DWORD lastProgress = GetTickCount();
  DWORD lastQueued = MAXDWORD;
  for (;;) {
    if (WaitForSingleObject(done, 50) == WAIT_OBJECT_0) return true;
    DWORD errors = 0;
    COMSTAT st;
    std::memset(&st, 0, sizeof st);
    const DWORD now = GetTickCount();
    const BOOL got = ClearCommError(handle_, &errors, &st);
    if (got && st.cbOutQue < lastQueued) {
      if (lastQueued != MAXDWORD) lastProgress = now;
      lastQueued = st.cbOutQue;
    } else if (st.cbOutQue > lastQueued) {
      lastQueued = st.cbOutQue;
    }
    if (now - lastProgress >= kWriteChunkWaitMs) return false;
  }
}

// Keeps the output at most kBytesAhead ahead of what the line can have sent at its speed. A
// real port never runs further ahead than its queue; a driver with a much larger buffer (a
// pseudo-terminal) would otherwise take in a whole job at once and then make one piece wait
// for all of it to drain, which looks like a stalled printer. Returns how many of the `length`
// bytes go now: all the line has room for. Output with no room waits once, for kRoomAfterWait.
DWORD SerialLine::PaceForLine(long length) {
  const unsigned long long baud = baud_ ? baud_ : 9600;
  const unsigned long long bitsUs = 10ull * 1000000ull;  // a byte is 10 bits on the line
  unsigned long long cap = baud * kPieceWireMs / 10000ull;
  if (cap < kSmallestPiece) cap = kSmallestPiece;
  if (cap > kBytesAhead) cap = kBytesAhead;
  const unsigned long long afterWait = kRoomAfterWait < cap ? kRoomAfterWait : cap;
  const unsigned long long bytes =
      static_cast<unsigned long long>(length) < cap ? static_cast<unsigned long long>(length) : cap;
  unsigned long long least = bytes < afterWait ? bytes : afterWait;
  for (;;) {
    const unsigned long long now = NowUs();
    if (wireFreeAtUs_ < now) wireFreeAtUs_ = now;
    const unsigned long long aheadUs = wireFreeAtUs_ - now;
    const unsigned long long allowedUs = (kBytesAhead - least) * bitsUs / baud;
    if (aheadUs <= allowedUs) {
      const unsigned long long aheadBytes = (aheadUs * baud + bitsUs - 1) / bitsUs;
      unsigned long long room = aheadBytes < kBytesAhead ? kBytesAhead - aheadBytes : 0;
      if (room < least) room = least;
      return static_cast<DWORD>(bytes < room ? bytes : room);
    }
    least = afterWait;
    Sleep(static_cast<DWORD>((aheadUs - (kBytesAhead - least) * bitsUs / baud + 999) / 1000));
  }
}

bool SerialLine::WriteChunk(HANDLE ev, const uint8_t* data, DWORD length, DWORD* written) {
  return ports::WriteChunkOverlapped(
      handle_, ev, data, length, written, [this](HANDLE e) { return AwaitWrite(e); },
      ports::ChunkEvent::SharedNoCompletionPort);
}

bool SerialLine::Write(const uint8_t* data, long length) {
  if (handle_ == nullptr || writeDone_ == nullptr) return false;
  lastAccepted_ = 0;
  // Writes run one at a time (under the connection's write lock), so they share one event.
  HANDLE ev = writeDone_;
  bool ok = true;
  while (length > 0) {
    const DWORD chunk = PaceForLine(length);
    DWORD done = 0;
    if (!WriteChunk(ev, data, chunk, &done)) {
      // A cancelled write may still have taken some bytes: they go out, and count as taken.
      lastAccepted_ += done;
      ok = false;
      break;
    }
    data += done;
    length -= static_cast<long>(done);
    lastAccepted_ += done;
    wireFreeAtUs_ += done * 10ull * 1000000ull / (baud_ ? baud_ : 9600);
  }
  // Nothing is purged on a failure: the driver's queue holds earlier writes too, and what it
  // holds still goes out. The caller goes on after the lastAccepted_ bytes that it took.
  return ok;
}
