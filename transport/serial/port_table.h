#pragma once
// The COM port tables. The shared record (one per loaded library, common to every process that
// loads it) holds only what means the same in every process: the COM number of each slot, the
// process that opened it, and the two in-use marks. Handles, port objects and locks of a slot
// live in this process's own table, under the same slot number.
#include <windows.h>

#include <cstdint>

#include "transport/serial/reply_router.h"

class CSerialPort;

namespace serial {

constexpr int kSlots = 4;

struct SharedComPortTable {
  volatile LONG comNumber[kSlots];   // 0 free, -1 a port whose name is not COMn (never joined)
  volatile LONG ownerPid[kSlots];
  // When the owner process started: a process id is reused once its process has ended, and only
  // the pair names the process that opened the port.
  volatile LONG ownerStartLow[kSlots];
  volatile LONG ownerStartHigh[kSlots];
  volatile LONG printerInUse[kSlots];
  volatile LONG drawerInUse[kSlots];
};

// This process's side of a slot.
struct Connection {
  HANDLE hPort;
  LONG users;
  unsigned long baud;
  CSerialPort* owner;
  CSerialPort* printerPort;
  CSerialPort* drawerPort;
  // ioLock: reading and decoding what was read; writeLock: one whole Write at a time, so that
  // requests of other threads never land inside another write's commands. Order: writeLock
  // before ioLock; a thread that holds ioLock only ever tries writeLock.
  CRITICAL_SECTION ioLock;
  CRITICAL_SECTION writeLock;
  // When the line will have sent everything written so far, in microseconds of the tick count.
  unsigned long long wireFreeAtUs;
  // Which status request each DLE EOT reply read while the status thread runs answers.
  ReplyRouter replies;
};

SharedComPortTable& Shared();
Connection& LocalSlot(int slot);
// Serialises InitPort and ClosePort of this process.
void LockTable();
void UnlockTable();

}  // namespace serial
