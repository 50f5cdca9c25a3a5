#pragma once
// The simulator's control language: one command per line, answered by data lines that begin
// "= " and a last line "ok" or "err <why>". Portable; the link-level settings (stalling, modem
// lines, TCP accept and drop, line speed) go to the front end through LinkControls.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sim/printer_core.h"

namespace escpos {
namespace sim {

class LinkControls {
 public:
  virtual ~LinkControls() = default;
  virtual void SetStall(bool stalled) = 0;
  virtual void SetModemLines(bool cts, bool dsr) = 0;  // as the printer drives them
  virtual void SetBaud(unsigned baud) = 0;
  virtual bool SetAccept(bool accept) = 0;      // TCP: listen (true) or refuse connections
  virtual bool DropClient() = 0;                // TCP: close the connected client (FIN)
  virtual bool ResetClient() { return false; }  // TCP: reset the connected client (RST)
  // TCP: "accepted=N refused=M open=0|1", the connections taken and reset since the start.
  virtual std::string Connections() const { return ""; }
  virtual bool DiscardUnread() = 0;  // pty: drop what the host has not read yet
  // pty: suspend (false) or resume the host's output to the printer, as a printer that does
  // not take data; the host's writes wait until it resumes.
  virtual bool SetFlow(bool on) = 0;
  // pty: take the pseudo-terminal away (a cable pulled out) or make a new one behind the same
  // link. False where the link has no such thing.
  virtual bool SetPlugged(bool) { return false; }
  // Bytes read from the link since the start, never cleared: how far the printer has taken
  // what a host (or a bridge in front of it) wrote.
  virtual uint64_t BytesTaken() const { return 0; }
  // The printer was switched off or on. TCP: a printer that goes off closes its connection and
  // takes no new one until it is back.
  virtual void SetPowered(bool) {}
  // A black hole: the connection stays, nothing is read and nothing is answered.
  virtual void SetBlackHole(bool) {}
  // TCP: the receive buffer of the connections taken from now on (0 leaves it), so that a
  // printer that reads slowly stops the host's sends soon.
  virtual bool SetReceiveWindow(unsigned long) { return false; }
};

struct ControlReply {
  std::vector<std::string> data;  // without the "= " prefix
  std::string error;              // empty: ok
  // A wait: the front end polls `until` and answers ok when it holds, "err timeout" after
  // `waitMs`. Null for commands answered at once.
  std::function<bool()> until;
  uint64_t waitMs = 0;

  std::string Render() const;  // the lines on the wire, each ending "\n"
};

class ControlInterpreter {
 public:
  ControlInterpreter(PrinterCore& core, LinkControls* link);
  ControlReply Execute(const std::string& line, uint64_t nowMs);

  // The modem lines as the host sees them: nothing is driven while the printer is off.
  void PublishModemLines();

 private:
  ControlReply Set(const std::vector<std::string>& w, uint64_t nowMs);
  ControlReply Get(const std::vector<std::string>& w);
  ControlReply Wait(const std::vector<std::string>& w);

  PrinterCore& core_;
  LinkControls* link_;
  bool cts_ = true;
  bool dsr_ = true;
  // The lines stay as set while the power is off (a three-wire cable, a printer holding DSR).
  bool modemHold_ = false;
  bool stalled_ = false;
  bool powered_ = true;
};

}  // namespace sim
}  // namespace escpos
