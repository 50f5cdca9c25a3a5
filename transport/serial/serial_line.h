#pragma once
// The serial line under the shared port machinery: a COM port opened for overlapped I/O, its
// line settings, paced writes, and the modem lines (CTS: the printer is on; DSR: an impact
// printer can take data).
#include <windows.h>

#include <cstdint>
#include <string>

#include "transport/port/line_contract.h"
#include "transport/port/port_address.h"

class SerialLine {
 public:
  struct Traits : ports::LineTraits {
    static constexpr bool kSharedAcrossProcesses = true;
    static constexpr int kNoAnswerCode = 112;
    // The driver's count of what it took (LastWriteAccepted), and a read that ends at a
    // reply's first byte (BeginArrivalWait).
    static constexpr bool kKeepsAcceptedBytes = true;
    static constexpr bool kWaitsForArrival = true;
  };

  SerialLine() = default;
  SerialLine(const SerialLine&) = delete;
  SerialLine& operator=(const SerialLine&) = delete;

  // "COM3" (any case) -> "COM3"; a name that is not COMn is its own key.
  static bool KeyOf(const PortAddress& address, std::string* key);
  bool Open(const PortAddress& address);
  void Close();
  int ReadWaiting(uint8_t* buffer, unsigned long maximum);
  // Waiting for a reply's first byte (transport/port/arrival_wait.h): a read of one byte that
  // ends when it comes, or after the port's read time-out (100 ms).
  int BeginArrivalWait();
  void AwaitArrival(unsigned long ms);
  void EndArrivalWait();
  bool Write(const uint8_t* data, long length);
  // Bytes of the last Write that the driver took; they go out even when the Write failed.
  unsigned long LastWriteAccepted() const { return lastAccepted_; }
  unsigned long OutputQueued();
  unsigned long ReplyDeadlineMs(unsigned long bytesOut, unsigned long bytesIn,
                                unsigned long queuedAhead) const;
  bool ReadyForData(const std::string& deviceName, bool* offline);
  void NoteClaimSignals() { ctsOffAtClaim_ = !CtsOn(); }
  bool SignalLostSinceClaim();

  // Power detection: a printer that drives CTS is on; without CTS the printer is asked for its
  // offline status, and silence means it is off.
  template <class Status>
  void Supervise(Status& status) {
    if (CtsOn()) {
      // m_bOffline stays as it is: only a status block that actually arrives shows that
      // automatic status back is on again after a power cycle.
      if (!ctsOffAtClaim_) status.PowerOn();
      return;
    }
    const int heard = status.AskOfflineStatus();
    if (heard < 0 || status.Stopping()) return;  // output is going out: ask next pass
    if (heard > 0) status.PowerOn();
    else status.PowerOff();
    // A printer switched off and on again has automatic status back off: it is switched on at
    // every pass. Marked offline only then, so the flag shows what the last block said between
    // passes, not for the moment between the probe's reply and the pass's end.
    status.StatusBackNextPass();
  }

 private:
  bool CtsOn(bool* known = nullptr) const;
  // Waits for the pending write whose event is `done`.
  bool AwaitWrite(HANDLE done);
  bool WriteChunk(HANDLE ev, const uint8_t* data, DWORD length, DWORD* written);
  DWORD PaceForLine(long length);

  HANDLE handle_ = nullptr;
  HANDLE readDone_ = nullptr;     // the one read's event: reads run under the connection's ioLock
  HANDLE writeDone_ = nullptr;    // the one write's event: writes run under its writeLock
  HANDLE arrivalDone_ = nullptr;  // the wait for a first byte's event
  OVERLAPPED arrival_ = {};
  uint8_t arrivalByte_ = 0;
  bool arrivalPending_ = false;  // under ioLock, like every read
  int arrived_ = 0;              // the byte that ended a wait, not read yet (0 or 1)
  unsigned long baud_ = 0;
  bool ctsOffAtClaim_ = false;
  // When the line will have sent everything written so far, in microseconds of the tick count.
  unsigned long long wireFreeAtUs_ = 0;
  unsigned long lastAccepted_ = 0;
};
