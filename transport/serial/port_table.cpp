#include "transport/serial/port_table.h"

namespace serial {

namespace {
// Constant-initialised: a dynamic initialiser would run again in each process that loads the
// library and wipe the other processes' entries.
__attribute__((section(".shr"), shared)) SharedComPortTable g_SharedComPorts = {
    {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};

Connection g_local[kSlots];
SRWLOCK g_tableLock = SRWLOCK_INIT;
INIT_ONCE g_localOnce = INIT_ONCE_STATIC_INIT;

BOOL CALLBACK InitLocal(PINIT_ONCE, PVOID, PVOID*) {
  for (Connection& c : g_local) {
    InitializeCriticalSection(&c.ioLock);
    InitializeCriticalSection(&c.writeLock);
  }
  return TRUE;
}
}  // namespace

SharedComPortTable& Shared() { return g_SharedComPorts; }

Connection& LocalSlot(int slot) {
  InitOnceExecuteOnce(&g_localOnce, InitLocal, nullptr, nullptr);
  return g_local[slot];
}

void LockTable() {
  InitOnceExecuteOnce(&g_localOnce, InitLocal, nullptr, nullptr);
  AcquireSRWLockExclusive(&g_tableLock);
}
void UnlockTable() { ReleaseSRWLockExclusive(&g_tableLock); }

}  // namespace serial
