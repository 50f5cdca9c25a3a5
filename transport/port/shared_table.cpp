/*
 * Provides the shared and per-process slot tables, claims and frees slots, and checks whether a
 * slot's owner still runs. TakeSlot moves a slot from 0 to 1 by compare-exchange, so two claimers
 * never get the same slot. It then fills in the owner and key and publishes the slot as 2.
 * FreeSlot clears every field and sets state to 0 last. LockTable serialises only within this
 * process.
 */
#include "transport/port/shared_table.h"

#include <cstring>

namespace ports {

namespace {
// Constant-initialised: a dynamic initialiser would run again in each process that loads the
// library and wipe the other processes' entries.
__attribute__((section(".shr"), shared)) SharedTable g_crossProcess = {};
SharedTable g_thisProcess = {};
SRWLOCK g_tableLock = SRWLOCK_INIT;

bool StartTimeOf(HANDLE process, FILETIME* start) {
  FILETIME exited, kernel, user;
  return GetProcessTimes(process, start, &exited, &kernel, &user) != 0;
}
}  // namespace

SharedTable& CrossProcessTable() { return g_crossProcess; }
SharedTable& ProcessTable() { return g_thisProcess; }

bool SlotOwnerAlive(const SharedTable& t, int slot) {
  const DWORD pid = static_cast<DWORD>(t.ownerPid[slot]);
  // A slot of this process needs no handle.
  if (pid == GetCurrentProcessId()) return true;
  HANDLE h = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  // Access denied means the process exists but cannot be opened, so it counts as alive; any other
  // failure counts as gone.
  if (h == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
  bool alive = WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
  FILETIME start;
  // A differing start time means the id now names another process. If the start time cannot be
  // read, the result rests on the wait alone.
  if (alive && StartTimeOf(h, &start))
    alive = static_cast<LONG>(start.dwLowDateTime) == t.ownerStartLow[slot] &&
            static_cast<LONG>(start.dwHighDateTime) == t.ownerStartHigh[slot];
  CloseHandle(h);
  return alive;
}

int TakeSlot(SharedTable& t, const char* key) {
  for (int s = 0; s < kSlots; ++s) {
    if (InterlockedCompareExchange(&t.state[s], 1, 0) != 0) continue;
    FILETIME start = {0, 0};
    // If the lookup fails, zeros are stored as the start time.
    StartTimeOf(GetCurrentProcess(), &start);
    InterlockedExchange(&t.ownerStartLow[s], static_cast<LONG>(start.dwLowDateTime));
    InterlockedExchange(&t.ownerStartHigh[s], static_cast<LONG>(start.dwHighDateTime));
    InterlockedExchange(&t.ownerPid[s], static_cast<LONG>(GetCurrentProcessId()));
    std::strncpy(t.key[s], key, kKeyChars - 1);
    t.key[s][kKeyChars - 1] = '\0';
    InterlockedExchange(&t.state[s], 2);  // published: other processes match the key from here
    return s;
  }
  return -1;
}

void FreeSlot(SharedTable& t, int slot) {
  InterlockedExchange(&t.printerInUse[slot], 0);
  InterlockedExchange(&t.drawerInUse[slot], 0);
  InterlockedExchange(&t.openCount[slot], 0);
  InterlockedExchange(&t.ownerPid[slot], 0);
  InterlockedExchange(&t.ownerStartLow[slot], 0);
  InterlockedExchange(&t.ownerStartHigh[slot], 0);
  std::memset(t.key[slot], 0, kKeyChars);
  InterlockedExchange(&t.state[slot], 0);  // last: the slot is free from here on
}

volatile LONG* SideMark(SharedTable& t, int slot, bool drawerSide) {
  return drawerSide ? &t.drawerInUse[slot] : &t.printerInUse[slot];
}

void LockTable() { AcquireSRWLockExclusive(&g_tableLock); }
void UnlockTable() { ReleaseSRWLockExclusive(&g_tableLock); }

}  // namespace ports
