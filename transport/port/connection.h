#pragma once
// This process's side of a connection-table slot: the open line, its users and locks, and the
// routing of status replies. One array per line class, indexed like the shared record.
#include <windows.h>

#include "transport/port/reply_router.h"
#include "transport/port/shared_table.h"

template <class Line>
class CPort;

namespace ports {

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
};

template <class Line>
Connection<Line>& LocalConnection(int slot) {
  static Connection<Line> connections[kSlots];
  return connections[slot];
}

// The record this line keeps its in-use marks in.
template <class Line>
SharedTable& TableOf() {
  return Line::kSharedAcrossProcesses ? CrossProcessTable() : ProcessTable();
}

}  // namespace ports
