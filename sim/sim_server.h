#pragma once
// Linux front end of the simulated printer: serves one PrinterCore on a pseudo-terminal or on
// TCP, plus the line-based control channel, from one poll loop (no threads, no locks).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/control_interpreter.h"
#include "sim/net_address.h"
#include "sim/printer_core.h"

namespace escpos {
namespace sim {

struct ServerOptions {
  std::string ptyLink;  // --pty LINK
  bool tcp = false;     // --tcp HOST:PORT
  NetAddress tcpAddress;
  bool control = false;  // --control HOST:PORT
  NetAddress controlAddress;
  std::string captureFile;     // --capture FILE
  std::string transcriptFile;  // --transcript FILE
  std::string modemFile;       // --modem-file FILE
  unsigned baud = 0;           // --baud N
  Model model = Model::Thermal;
  IdentityMode identity = IdentityMode::Ok;
  int drawerPin = 2;
  bool scanRealTime = false;  // --realtime scan
  unsigned kickDelayMs = 50;
  bool cts = true;
  bool dsr = true;
};

class SimServer : public LinkControls {
 public:
  SimServer();
  ~SimServer() override;

  // Creates the pty (and its link) or the listening socket, and the control socket.
  bool Start(const ServerOptions& options, std::string* error);
  // "tcp 127.0.0.1:PORT", "control 127.0.0.1:PORT" for addresses given with port 0.
  std::vector<std::string> Endpoints() const;
  // Serves until a byte arrives on `stopFd` (the signal handler's pipe).
  void Run(int stopFd);
  // Removes the link and closes everything; also done by the destructor.
  void Shutdown();

  // LinkControls
  void SetStall(bool stalled) override { stalled_ = stalled; }
  void SetModemLines(bool cts, bool dsr) override;
  void SetBaud(unsigned baud) override;
  bool SetAccept(bool accept) override;
  bool DropClient() override;
  bool ResetClient() override;
  std::string Connections() const override;
  bool DiscardUnread() override;
  bool SetFlow(bool on) override;
  bool SetPlugged(bool plugged) override;
  uint64_t BytesTaken() const override { return taken_; }
  void SetPowered(bool on) override;
  void SetBlackHole(bool on) override { blackHole_ = on; }
  bool SetReceiveWindow(unsigned long bytes) override;

 private:
  struct ControlClient {
    int fd = -1;
    std::string in;
    std::string out;
    ControlReply waiting;
    bool isWaiting = false;
    uint64_t deadline = 0;
    bool closing = false;
  };

  uint64_t NowMs() const;
  void ReadLink(uint64_t now);
  void WriteLink();
  void AcceptLinkClient();
  void AcceptControlClient();
  void ServeControlClient(ControlClient& c, uint64_t now);
  void CloseLinkClient();
  int LinkFd() const;
  // The pseudo-terminal and the link to its slave: made at the start and at a replug.
  bool OpenPty(std::string* error);
  void ClosePty();
  bool OpenListener(const NetAddress& where, int* fd, NetAddress* bound, std::string* error);

  ServerOptions options_;
  std::unique_ptr<PrinterCore> core_;
  std::unique_ptr<ControlInterpreter> interpreter_;
  int master_ = -1;
  int slave_ = -1;
  std::string slavePath_;
  bool linkCreated_ = false;
  int tcpListen_ = -1;
  int tcpClient_ = -1;
  NetAddress tcpBound_;
  int controlListen_ = -1;
  NetAddress controlBound_;
  std::vector<ControlClient> controls_;
  int capture_ = -1;
  int transcript_ = -1;
  bool stalled_ = false;
  bool blackHole_ = false;
  unsigned long accepted_ = 0;
  unsigned long window_ = 0;
  unsigned long refused_ = 0;
  unsigned baud_ = 0;
  double readTokens_ = 0;
  uint64_t lastRefill_ = 0;
  std::string linkOut_;
  uint64_t taken_ = 0;
  uint64_t startNs_ = 0;
};

}  // namespace sim
}  // namespace escpos
