// The parallel port: the exclusive open, reads of what has arrived, writes that are whole or
// failed, in overlapped or synchronous mode as the running Windows wants.
#include "transport/parallel/parallel_line.h"

#include <cctype>
#include <cstring>

#include "transport/parallel/null_device.h"
#include "transport/port/os_kind.h"
#include "transport/port/comm_queue.h"
#include "transport/port/overlapped_write.h"

namespace {
// A pending write attempt may take this long, and as many ms more as a long write has bytes.
constexpr DWORD kAttemptMs = 500;
constexpr long kLongWrite = 512;
// No further attempt starts this long after the Write began.
constexpr DWORD kRetryWithinMs = 500;
// The write time-out of a synchronous handle until a claim sets its own.
constexpr DWORD kOpenWriteTimeoutMs = 3000;
}  // namespace

bool ParallelLine::KeyOf(const PortAddress& address, std::string* key) {
  key->clear();
  for (char ch : address.name)
    key->push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(ch))));
  return !key->empty();
}

bool ParallelLine::Open(const PortAddress& address) {
  const int kind = ports::GetOSKind();
  osKind_ = kind;
  name_ = address.name;
  HANDLE h = OpenByName();
  if (h == nullptr) return false;
  HANDLE readDone = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (readDone == nullptr) {
    CloseHandle(h);
    return false;
  }
  // Nothing of ours is in flight yet: whatever is queued is left over from before.
  PurgeComm(h, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
  SetupComm(h, 1024, 0);
  handle_ = h;
  readDone_ = readDone;
  nullDevice_ = parallel::IsNullDevice(h);
  writeTimeoutMs_ = kOpenWriteTimeoutMs;
  off_ = false;
  lastOpenAgain_ = 0;
  silence_ = ports::SilenceTest(kind);
  power_ = parallel::PowerWatch();
  flags_ = parallel::Flags();
  flags_.answered = 1;
  // A synchronous read must end by itself even before the claim sets the line's time-outs.
  SetTimeouts(kOpenWriteTimeoutMs);
  return true;
}

HANDLE ParallelLine::OpenByName() const {
  const DWORD flags =
      FILE_ATTRIBUTE_NORMAL | (osKind_ == ports::kNt5OrLater ? FILE_FLAG_OVERLAPPED : 0);
  HANDLE h = CreateFileA(name_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         flags, nullptr);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  // Only a device is a port: a name that reaches a file, a pipe or a share would have the
  // claim's requests written into it.
  if (GetFileType(h) != FILE_TYPE_CHAR) {
    CloseHandle(h);
    return nullptr;
  }
  return h;
}

bool ParallelLine::Adopt(HANDLE h) {
  HANDLE readDone = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (readDone == nullptr) {
    CloseHandle(h);
    return false;
  }
  Close();
  // What the old handle had queued went with its device.
  PurgeComm(h, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
  SetupComm(h, 1024, 0);
  handle_ = h;
  readDone_ = readDone;
  SetTimeouts(writeTimeoutMs_);
  power_ = parallel::PowerWatch();
  lastAccepted_ = 0;
  lastWriteTaken_ = 1;
  return true;
}

void ParallelLine::Close() {
  if (handle_) CloseHandle(handle_);
  if (readDone_) CloseHandle(readDone_);
  handle_ = nullptr;
  readDone_ = nullptr;
}

void ParallelLine::SetTimeouts(DWORD writeConstantMs) {
  if (handle_ == nullptr) return;
  COMMTIMEOUTS to;
  std::memset(&to, 0, sizeof to);
  GetCommTimeouts(handle_, &to);
  to.ReadIntervalTimeout = 50;
  to.ReadTotalTimeoutMultiplier = 0;
  to.ReadTotalTimeoutConstant = 100;
  to.WriteTotalTimeoutMultiplier = 0;
  to.WriteTotalTimeoutConstant = writeConstantMs;
  SetCommTimeouts(handle_, &to);
}

void ParallelLine::PortEvent(ports::PortEvent e, long value, const char*) {
  if (e != ports::PortEvent::ClaimStart) return;
  writeTimeoutMs_ = static_cast<DWORD>(value);
  SetTimeouts(writeTimeoutMs_);
  off_ = false;
  // A printer that has just been claimed counts as having answered.
  silence_ = ports::SilenceTest(osKind_);
  power_ = parallel::PowerWatch();
  flags_ = parallel::Flags();
  flags_.answered = 1;
  askStatusBack_ = 0;
  onlineSeen_ = 0;
  heard_ = 0;
  offSeen_ = 0;
}

int ParallelLine::ReadWaiting(uint8_t* buffer, unsigned long maximum) {
  if (handle_ == nullptr || buffer == nullptr || maximum == 0) return 0;
  COMSTAT st;
  // Nothing queued: nothing to wait for.
  if (!ports::CommQueues(handle_, &st) || st.cbInQue == 0) return 0;
  DWORD got = 0;
  if (osKind_ != ports::kNt5OrLater) {
    // The read takes the whole reply: it ends 50 ms after the last byte. Whatever comes later
    // is a late reply and is dropped, so that it is never read as the answer to the next
    // request. Output is left alone: it may be another thread's, queued and not yet gone.
    if (!ReadFile(handle_, buffer, maximum, &got, nullptr)) got = 0;
    PurgeComm(handle_, PURGE_RXABORT | PURGE_RXCLEAR);
    return static_cast<int>(got);
  }
  const DWORD want = st.cbInQue < maximum ? st.cbInQue : maximum;
  return ports::ReadQueuedOverlapped(handle_, readDone_, buffer, want);
}

unsigned long ParallelLine::OutputQueued() { return ports::OutputQueuedOn(handle_); }

unsigned long ParallelLine::ReplyDeadlineMs(unsigned long bytesOut, unsigned long bytesIn,
                                            unsigned long queuedAhead) const {
  // A parallel port moves a reply at once; output queued in front of the request goes at
  // about 10 bytes a ms.
  return 200 + (bytesOut + bytesIn + queuedAhead) / 10;
}

bool ParallelLine::Write(const uint8_t* data, long length) {
  lastAccepted_ = 0;
  if (handle_ == nullptr || data == nullptr || length <= 0) return false;
  long accepted = 0;
  const bool ok = osKind_ == ports::kNt5OrLater ? WriteOverlapped(data, length, &accepted)
                                                : WriteSynchronous(data, length, &accepted);
  lastAccepted_ = static_cast<unsigned long>(accepted);
  lastWriteTaken_ = ok ? 1 : 0;
  if (heard_.exchange(0)) flags_.answered = 1;
  if (power_.AfterWrite(ok, flags_)) offSeen_ = 1;
  return ok;
}

// Attempts of up to kAttemptMs (plus a ms a byte for long writes) each, a new one only within
// kRetryWithinMs of the start. Only a Write that got every byte out succeeds; *accepted counts
// what the driver took, a cancelled attempt's part included.
bool ParallelLine::WriteOverlapped(const uint8_t* data, long length, long* accepted) {
  HANDLE ev = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (ev == nullptr) return false;
  const DWORD limit = kAttemptMs + (length >= kLongWrite ? static_cast<DWORD>(length) : 0);
  const DWORD start = GetTickCount();
  long written = 0;
  for (;;) {
    DWORD done = 0;
    const bool ok = ports::WriteChunkOverlapped(
        handle_, ev, data + written, static_cast<DWORD>(length - written), &done,
        [limit](HANDLE e) { return WaitForSingleObject(e, limit) == WAIT_OBJECT_0; });
    written += static_cast<long>(done);
    if (written >= length) break;
    // A cancelled attempt that had begun ends the Write: its bytes go out, and the rest is the
    // caller's (the port sends it first at the next write, or the caller goes on after it).
    if (!ok && done != 0) break;
    if (GetTickCount() - start >= kRetryWithinMs) break;
    if (!ok) Sleep(10);
  }
  CloseHandle(ev);
  *accepted = written;
  return written == length;
}

bool ParallelLine::WriteSynchronous(const uint8_t* data, long length, long* accepted) {
  DWORD done = 0;
  const bool ok = WriteFile(handle_, data, static_cast<DWORD>(length), &done, nullptr) != 0;
  *accepted = static_cast<long>(done);
  return ok && done == static_cast<DWORD>(length);
}

void ParallelLine::RefineStatusRead(const uint8_t* bytes, int count,
                                    const escpos::PrinterFlags& before, escpos::PrinterFlags& after,
                                    escpos::StatusReadResult& result) {
  parallel::Flags f;
  f.drawerState = after.drawerState;
  const parallel::ReadVerdict v = parallel::DecodeRead(bytes, static_cast<size_t>(count), f);
  switch (v.vote) {
    case parallel::DrawerVote::Open:
    case parallel::DrawerVote::Closed:
      after.drawerState = f.drawerState;
      result.pendingDrawerState = -1;
      break;
    case parallel::DrawerVote::Tie:
      // The blocks disagree: the state stays, and a fresh block is asked for.
      after.drawerState = before.drawerState;
      result.pendingDrawerState = -1;
      askStatusBack_ = 1;
      break;
    case parallel::DrawerVote::None: break;
  }
  // Every block of a printer that is on ends a power-off report, not the online one alone: a
  // printer back with its paper near end or its cover open sends no other.
  if (v.powerBack) onlineSeen_ = 1;
  if (f.answered) heard_ = 1;
}
