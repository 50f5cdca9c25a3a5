#pragma once
// The table of open connections. The record below holds only what means the same in every
// process: each slot's connection name, the process that opened it and the two in-use marks.
// Handles, port objects and locks of a slot live in the opening process's own table
// (connection.h) under the same slot number.
//
// A transport that shares its connections across processes uses the record in the library's
// shared data section (one per library file, common to every process that loads it); one that
// keeps a connection per process uses a record of its own process.
//
// The record's fields change only through the Windows interlocked calls, which Windows promises
// for memory shared between processes (std::atomic is promised within one process only), and
// the shared record must stay constant-initialised (shared_table.cpp).
#include <windows.h>

namespace ports {

constexpr int kSlots = 4;
constexpr int kKeyChars = 64;

struct SharedTable {
  // 0 free; 1 being filled in by the process named in ownerPid; 2 in use.
  volatile LONG state[kSlots];
  char key[kSlots][kKeyChars];
  volatile LONG ownerPid[kSlots];
  // When the owner process started: a process id is reused once its process has ended, and only
  // the pair names the process that opened the connection.
  volatile LONG ownerStartLow[kSlots];
  volatile LONG ownerStartHigh[kSlots];
  volatile LONG printerInUse[kSlots];
  volatile LONG drawerInUse[kSlots];
  // Port objects, of every process, that have opened or joined the slot's connection.
  volatile LONG openCount[kSlots];
};

SharedTable& CrossProcessTable();
SharedTable& ProcessTable();

// The process that took the slot still runs (a process that took over the id of an ended
// owner holds nothing).
bool SlotOwnerAlive(const SharedTable& t, int slot);
// Takes a free slot for `key` on behalf of this process: the slot number, or -1 when all are
// taken. The slot is in use from here on.
int TakeSlot(SharedTable& t, const char* key);
void FreeSlot(SharedTable& t, int slot);
volatile LONG* SideMark(SharedTable& t, int slot, bool drawerSide);

// Serialises opening and leaving connections within this process.
void LockTable();
void UnlockTable();

}  // namespace ports
