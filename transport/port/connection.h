#pragma once
// This process's side of a connection-table slot: the open line, its users and locks, and the
// routing of status replies. One array per line class, indexed like the shared record.
#include <windows.h>

#include <atomic>
#include <string>

#include "transport/port/reply_router.h"
#include "transport/port/shared_table.h"

template <class Line>
class CPort;

namespace ports {

// How long the status thread waits for its turn at the write lock, and a Write gives way to it.
constexpr DWORD kStatusTurnMs = 1000;

template <class Line>
struct Connection {
  Connection() {
    InitializeCriticalSection(&ioLock);
    InitializeCriticalSection(&writeLock);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  Line line;
  bool open = false;
  LONG users = 0;
  CPort<Line>* printerPort = nullptr;
  CPort<Line>* drawerPort = nullptr;
  // ioLock: reading and decoding what was read; writeLock: one whole Write at a time, so that
  // requests of other threads never land inside another write's commands. Order: writeLock
  // before ioLock; a thread that holds ioLock only ever tries writeLock.
  CRITICAL_SECTION ioLock;
  CRITICAL_SECTION writeLock;
  // Which status request each DLE EOT reply read while the status thread runs answers.
  ReplyRouter replies;
  // The status thread waits for the write lock: a new Write lets it go first.
  std::atomic<LONG> statusWaiting{0};
  // The rest of a write that failed after the line took its first bytes, for a writer that does
  // not go on after them itself: it goes first at the next write, so no command stays torn.
  // Under writeLock.
  std::string owed;
  // The printer may hold part of the output it had before (a new connection, a printer taken
  // as off): the next write sends escpos::CleanStart of this kind (escpos::CleanStartKind) first.
  std::atomic<LONG> startClean{0};
};

template <class Line>
Connection<Line>& LocalConnection(int slot) {
  static Connection<Line> connections[kSlots];
  return connections[slot];
}

// The record this line keeps its in-use marks in.
template <class Line>
SharedTable& TableOf() {
  return Line::Traits::kSharedAcrossProcesses ? CrossProcessTable() : ProcessTable();
}

}  // namespace ports
