#pragma once
// The USB line under the shared port machinery: the printer's USB printing-support interface,
// found through SETUPAPI.DLL by vendor, product and serial tag, opened once per process for
// the printer and the drawer. The status thread's supervision checks that the device is still
// listed and reconnects by itself after it was unplugged or a write failed.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "transport/port/line_contract.h"
#include "transport/port/silence_test.h"
#include "transport/port/port_address.h"
#include "transport/protocol/usb_status_read.h"
#include "transport/usb/usb_log.h"
#include "transport/usb/usb_match.h"

class UsbLine {
 public:
  struct Traits : ports::LineTraits {
    // The device is opened without sharing: one process at a time holds it, and the side marks
    // and the open count are common to every process that loads the library.
    static constexpr bool kSharedAcrossProcesses = true;
    static constexpr int kNoAnswerCode = 106;
    // The USB printer's reading of automatic status back (usb_status_read.h).
    static constexpr ports::StatusDecoder kDecodeStatus = escpos::DecodeUsbStatusRead;
    // A claim asks the identity question a second time before it gives up; the answer is read
    // 10 ms after the question, then every 50 ms, 41 reads at most.
    static constexpr int kIdentityAttempts = 2;
    static constexpr unsigned long kIdentityFirstWaitMs = 10;
    static constexpr int kIdentityReads = 41;
    // The claim probe: cover, then paper, one request at a time, for at most 1500 ms; a claim
    // whose time ran out on a printer that said neither probes once more; a drawer beside a
    // running thermal printer takes that printer's flags.
    static constexpr unsigned long kClaimProbeMs = 1500;
    static constexpr bool kClaimProbeOneAtATime = true;
    static constexpr bool kFinalCheckAfterClaimTime = true;
    static constexpr bool kDrawerCheckFromPrinter = true;
    // Impact printers are probed as thermal ones; a drawer alone writes one NUL byte.
    static constexpr bool kClaimProbeEveryPrinter = true;
    // A Write of nothing on an open device is done at once, also while the device is being
    // opened again after a failed write.
    static constexpr int kEmptyWriteAnswer = 1;
    // A drawer claimed while the printer of the process is still in its claim asks the printer
    // itself: nobody reads the device for it yet.
    static constexpr bool kDrawerProbesBesideClaimingPrinter = true;
    // The printer's release gives the status thread a pass's time after asking it to stop.
    static constexpr unsigned long kCloseStopPauseMs = 600;
    // The USB debug log hears the port's life.
    static constexpr bool kHearsPortEvents = true;
    // Not kKeepsAcceptedBytes: a write cancelled at its time limit is reported with 0 bytes
    // under Wine's pipes even when the reader took part of it, so the count could not be
    // trusted.
  };

  // Between two reconnection attempts.
  static constexpr DWORD kReconnectMs = 500;
  // How long the device's read takes when the printer sends nothing: its total time-out.
  static constexpr unsigned long kQuietReadMs = 100;

  UsbLine();
  UsbLine(const UsbLine&) = delete;
  UsbLine& operator=(const UsbLine&) = delete;
  ~UsbLine();

  // The library holds one printer: every address names the same connection.
  static bool KeyOf(const PortAddress& address, std::string* key);
  bool Open(const PortAddress& address);
  void Close();
  int ReadWaiting(uint8_t* buffer, unsigned long maximum);
  bool Write(const uint8_t* data, long length);
  unsigned long OutputQueued() { return 0; }
  unsigned long ReplyDeadlineMs(unsigned long bytesOut, unsigned long bytesIn,
                                unsigned long queuedAhead) const;
  bool ReadyForData(const std::string&, bool*) { return handle_ != nullptr && !broken_; }
  void NoteClaimSignals() {}
  bool SignalLostSinceClaim() { return false; }
  void PortEvent(ports::PortEvent e, long value, const char* text);

  // Presence and reconnection: a device no longer listed is closed and reported off; a closed
  // device is looked for every kReconnectMs until it is back or the thread stops.
  template <class Status>
  void Supervise(Status& status) {
    supervised_ = true;
    // The slow-read rule: the second status read in a row that took 50 ms or more takes what was
    // downloaded to the printer as lost and switches automatic status back on again. A read of
    // the printer class driver that finds nothing ends only at its time-out (kQuietReadMs); reads
    // here take what has arrived without waiting, so one that brought nothing counts as that
    // long. A printer that lost its status-back setting while it stayed on the bus (switched off
    // and on, initialised) says nothing any more, and so gets it again within about a second.
    const unsigned long readMs = status.PassBytes() > 0 ? status.PassReadMs() : kQuietReadMs;
    if (slowReads_.AfterRead(readMs)) {
      status.ImagesLost();
      status.StatusBackAgain();
    }
    if (handle_ != nullptr && !broken_) {
      if (DevicePresent()) {
        status.PowerOn();
        return;
      }
      CloseDevice();
      status.PowerOff();
    }
    // Closed here after a failed write, the device may still be there: a printer that only
    // stalled keeps what it took, and what it has not confirmed must not be sent again. One
    // that left the bus meanwhile starts clean on the new connection (PowerOff, DownloadsLost).
    bool wentOff = handle_ == nullptr;
    if (handle_ != nullptr) CloseDevice();  // a write failed on it
    while (!status.Stopping()) {
      // A device that went while a write failed is off as well.
      if (!DevicePresent()) {
        status.PowerOff();
        wentOff = true;
      }
      for (DWORD waited = 0; waited < kReconnectMs && !status.Stopping(); waited += 10) Sleep(10);
      if (status.Stopping()) return;
      if (OpenDevice()) {
        if (wentOff) status.DownloadsLost();
        else status.ImagesLost();
        status.PowerOn();
        status.StatusBackAgain();
        return;
      }
    }
  }

 private:
  bool DevicePresent() const;
  // Finds the device and opens its pipe, replacing the handle held; false leaves none.
  bool OpenDevice();
  // Ends the pending read and closes the handle; Reads and Writes wait for it.
  void CloseDevice();
  void EndPendingRead();
  bool StartRead();

  long serialNumber_ = 0;
  int osKind_ = 0;
  // handleLock_: shared for every Read and Write, exclusive for closing and replacing the
  // handle, so that no I/O ever goes to a closed or reused handle value.
  SRWLOCK handleLock_ = SRWLOCK_INIT;
  HANDLE handle_ = nullptr;
  std::atomic<bool> broken_{false};  // a write failed: the status thread reconnects
  bool supervised_ = false;          // a status thread looks after the device
  // One read stays pending on the device; what it brought waits in `arrived_` to be taken.
  HANDLE readDone_ = nullptr;
  OVERLAPPED readOv_;
  bool readPending_ = false;
  uint8_t readBuffer_[256];
  uint8_t arrived_[512];
  unsigned long arrivedCount_ = 0;
  usb::UsbLog log_;
  ports::SilenceTest slowReads_{ports::kNt5OrLater};
};
