// End to end: escpos-sim as a child process, reached through its pseudo-terminal or TCP port
// like a host would, and driven through its control channel. Every wait is bounded.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sim/net_address.h"
#include "sim/sim_control.h"
#include "sim/sim_launcher.h"

namespace escpos {
namespace sim {
namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;
constexpr int kWaitMs = 5000;

std::string TempDir() {
  char pattern[] = "/tmp/escpos-sim-test.XXXXXX";
  const char* d = mkdtemp(pattern);
  return d ? d : "";
}

// Reads until `want` bytes came or the bounded wait is over.
Bytes ReadFor(int fd, size_t want, int ms = kWaitMs) {
  Bytes got;
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  while (got.size() < want) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) break;
    uint8_t buf[256];
    const ssize_t n = read(fd, buf, std::min(sizeof buf, want - got.size()));
    if (n <= 0) break;
    got.insert(got.end(), buf, buf + n);
  }
  return got;
}

bool WriteAllFor(int fd, const Bytes& b) {
  size_t at = 0;
  const auto end = Clock::now() + std::chrono::milliseconds(kWaitMs);
  while (at < b.size() && Clock::now() < end) {
    const ssize_t n = write(fd, b.data() + at, b.size() - at);
    if (n > 0) at += static_cast<size_t>(n);
    else usleep(1000);
  }
  return at == b.size();
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class PtyPrinter : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = TempDir();
    ASSERT_FALSE(dir_.empty());
    link_ = dir_ + "/com";
    std::string error;
    ASSERT_TRUE(sim_.Start({"--pty", link_, "--capture", dir_ + "/capture", "--modem-file",
                            dir_ + "/modem", "--transcript", dir_ + "/transcript"},
                           &error))
        << error;
    ASSERT_TRUE(control_.Connect(sim_.ControlAddress()));
    EXPECT_EQ(sim_.PtyPath().compare(0, 9, "/dev/pts/"), 0) << sim_.PtyPath();
    // Open the link as a host opens its COM port.
    port_ = open(link_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(port_, 0);
    termios t{};
    tcgetattr(port_, &t);
    cfmakeraw(&t);
    tcsetattr(port_, TCSANOW, &t);
  }
  void TearDown() override {
    if (port_ >= 0) close(port_);
    control_.Close();
    EXPECT_TRUE(sim_.Stop()) << "escpos-sim did not end cleanly";
    struct stat st {};
    EXPECT_NE(lstat(link_.c_str(), &st), 0) << "the link outlived the simulator";
    for (const char* f : {"/capture", "/modem", "/transcript"}) std::remove((dir_ + f).c_str());
    rmdir(dir_.c_str());
  }
  std::string dir_, link_;
  SimProcess sim_;
  SimControl control_;
  int port_ = -1;
};

TEST_F(PtyPrinter, AnswersStatusRequestsAndFollowsTheControlChannel) {
  ASSERT_TRUE(WriteAllFor(port_, {0x10, 0x04, 0x01}));
  EXPECT_EQ(ReadFor(port_, 1), Bytes{0x16});
  ASSERT_TRUE(WriteAllFor(port_, {0x1D, 0x61, 0xFF}));
  EXPECT_EQ(ReadFor(port_, 4), (Bytes{0x14, 0x00, 0x00, 0x00}));
  ASSERT_TRUE(control_.Do("set cover open"));
  EXPECT_EQ(ReadFor(port_, 4), (Bytes{0x3C, 0x00, 0x00, 0x00}));
  ASSERT_TRUE(WriteAllFor(port_, {0x10, 0x04, 0x02}));
  EXPECT_EQ(ReadFor(port_, 1), Bytes{0x16});
  ASSERT_TRUE(control_.Do("set cover closed"));
  EXPECT_EQ(ReadFor(port_, 4), (Bytes{0x14, 0x00, 0x00, 0x00}));
  EXPECT_EQ(control_.Value("get state").find("cover=closed") != std::string::npos, true);
}

TEST_F(PtyPrinter, EveryByteValueArrivesUnchanged) {
  Bytes all;
  for (int round = 0; round < 4; ++round) {
    for (int v = 0; v < 256; ++v) all.push_back(static_cast<uint8_t>(v));
  }
  ASSERT_TRUE(WriteAllFor(port_, all));
  ASSERT_TRUE(control_.Do("wait bytes " + std::to_string(all.size()) + " 5000", 10000));
  EXPECT_EQ(ReadFile(dir_ + "/capture"), all);
  const std::string hex = control_.Value("get bytes 3");
  EXPECT_EQ(hex, "FD FE FF");
}

// The simulator answers a wait only when it ends: the client reads that answer whatever shorter
// limit the caller gave, so the channel stays in step and the next command gets its own answer.
TEST_F(PtyPrinter, AWaitLongerThanTheCallersLimitKeepsTheChannelInStep) {
  ASSERT_TRUE(WriteAllFor(port_, {'a', '\n'}));
  ASSERT_TRUE(control_.Do("wait lines 1 5000"));
  const SimReply wait = control_.Send("wait lines 2 300", 50);  // one line only: it runs out
  EXPECT_FALSE(wait.ok);
  EXPECT_TRUE(control_.Connected()) << "the client gave up before the simulator answered";
  EXPECT_EQ("a", control_.Value("get printed"));
}

TEST_F(PtyPrinter, AStalledPrinterBlocksTheWriterUntilItReadsAgain) {
  ASSERT_TRUE(control_.Do("set stall on"));
  // Fill the line until the writer would block.
  const Bytes chunk(1024, 'x');
  size_t written = 0;
  const auto end = Clock::now() + std::chrono::milliseconds(kWaitMs);
  bool blocked = false;
  while (Clock::now() < end && written < (64u << 20)) {
    const ssize_t n = write(port_, chunk.data(), chunk.size());
    if (n > 0) {
      written += static_cast<size_t>(n);
    } else {
      blocked = true;
      break;
    }
  }
  ASSERT_TRUE(blocked) << "the line never filled up";
  EXPECT_EQ(control_.Value("get count"), "0");
  ASSERT_TRUE(control_.Do("set stall off"));
  EXPECT_TRUE(control_.Do("wait bytes " + std::to_string(written) + " 5000", 10000));
}

// A printer slower than the host's line: it takes the bytes no faster than its own speed, however
// fast they were written, and all of them in the end. (An upper bound only: a slow machine makes
// the count smaller, never larger.)
TEST_F(PtyPrinter, ASlowPrinterReadsNoFasterThanItsLine) {
  ASSERT_TRUE(control_.Do("set baud 2400"));  // 240 bytes a second
  const Bytes text(2000, 'x');
  const auto start = Clock::now();
  ASSERT_TRUE(WriteAllFor(port_, text));
  usleep(500 * 1000);
  const unsigned long count = std::stoul(control_.Value("get count"));
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  EXPECT_LE(count, static_cast<unsigned long>(240 * seconds) + 64) << "after " << seconds << " s";
  ASSERT_TRUE(control_.Do("set baud 0"));
  EXPECT_TRUE(control_.Do("wait bytes 2000 5000", 10000));
}

// The power cut set up by a byte count comes in the middle of the job; the modem lines drop with
// it, and the printer comes back when switched on.
TEST_F(PtyPrinter, PowerDropsMidJobAfterAByteCount) {
  ASSERT_TRUE(control_.Do("set power off after 6"));
  ASSERT_TRUE(WriteAllFor(port_, {'a', 'b', 0x0A, 'c', 'd', 'e', 'f', 0x0A}));
  ASSERT_TRUE(control_.Do("wait power off 5000", 10000));
  EXPECT_EQ(control_.Value("get count"), "6");
  EXPECT_EQ(control_.Send("get printed").data, std::vector<std::string>{"ab"});
  const Bytes lines = ReadFile(dir_ + "/modem");
  EXPECT_EQ(std::string(lines.begin(), lines.end()), "0x0\n");
  ASSERT_TRUE(WriteAllFor(port_, {0x10, 0x04, 0x01}));
  EXPECT_TRUE(ReadFor(port_, 1, 300).empty()) << "switched off: silent";
  ASSERT_TRUE(control_.Do("set power on"));
  ASSERT_TRUE(WriteAllFor(port_, {0x10, 0x04, 0x01}));
  EXPECT_EQ(ReadFor(port_, 1), Bytes{0x16});
}

TEST_F(PtyPrinter, ModemLinesFollowTheSettingsAndThePower) {
  struct Step {
    const char* line;
    const char* file;
  } steps[] = {{"set cts 0", "0x100\n"},
               {"set cts 1", "0x120\n"},
               {"set dsr 0", "0x20\n"},
               {"set power off", "0x0\n"},
               {"set power on", "0x20\n"},
               // Held: a three-wire cable shows no outage.
               {"set modemhold on", "0x20\n"},
               {"set power off", "0x20\n"},
               {"set modemhold off", "0x0\n"},
               {"set power on", "0x20\n"}};
  const Bytes start = ReadFile(dir_ + "/modem");
  EXPECT_EQ(std::string(start.begin(), start.end()), "0x120\n");
  for (const auto& s : steps) {
    ASSERT_TRUE(control_.Do(s.line)) << s.line;
    const Bytes b = ReadFile(dir_ + "/modem");
    EXPECT_EQ(std::string(b.begin(), b.end()), s.file) << s.line;
  }
}

TEST_F(PtyPrinter, DiscardDropsRepliesTheHostHasNotRead) {
  ASSERT_TRUE(control_.Do("set cover open"));
  ASSERT_TRUE(WriteAllFor(port_, {0x10, 0x04, 0x02}));
  ASSERT_TRUE(control_.Do("wait sent 1 5000", 10000));
  ASSERT_EQ(control_.Value("get sent"), "16");
  ASSERT_TRUE(control_.Do("discard"));
  ASSERT_TRUE(control_.Do("set cover closed"));
  ASSERT_TRUE(WriteAllFor(port_, {0x10, 0x04, 0x02}));
  EXPECT_EQ(ReadFor(port_, 1), Bytes{0x12}) << "the unread reply of the open cover must be gone";
}

TEST_F(PtyPrinter, UnpluggedPtyFailsTheHostAndAReplugServesAgainBehindTheSameLink) {
  ASSERT_TRUE(control_.Do("set plug off"));
  struct stat st {};
  EXPECT_NE(lstat(link_.c_str(), &st), 0) << "the link stays while unplugged";
  // The host's open port now reads end of file or an error, never a status byte.
  uint8_t b = 0;
  pollfd p{port_, POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, kWaitMs), 1);
  EXPECT_LE(read(port_, &b, 1), 0);
  close(port_);
  port_ = -1;
  EXPECT_FALSE(control_.Do("set plug maybe"));

  ASSERT_TRUE(control_.Do("set plug on"));
  port_ = open(link_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(port_, 0);
  termios t{};
  tcgetattr(port_, &t);
  cfmakeraw(&t);
  tcsetattr(port_, TCSANOW, &t);
  ASSERT_TRUE(WriteAllFor(port_, {0x10, 0x04, 0x01}));
  EXPECT_EQ(ReadFor(port_, 1), Bytes{0x16});
  // What the printer took from its link counts on through "clear".
  ASSERT_TRUE(control_.Do("clear"));
  EXPECT_EQ(control_.Value("get taken"), "3");
}

TEST_F(PtyPrinter, DrawerKickOpensTheDrawer) {
  ASSERT_TRUE(control_.Do("set kickdelay 20"));
  ASSERT_TRUE(WriteAllFor(port_, {0x1B, 0x70, 0x30, 0x32, 0x64}));
  EXPECT_TRUE(control_.Do("wait drawer open 5000", 10000));
  EXPECT_EQ(control_.Send("kicks").data, std::vector<std::string>{"pin=2 on=100 off=200 opens=1"});
  ASSERT_TRUE(control_.Do("set drawer closed"));
  EXPECT_EQ(control_.Value("get drawer"), "closed");
}

int ConnectTo(const std::string& address) {
  NetAddress a;
  if (!ParseNetAddress(address, &a)) return -1;
  sockaddr_in s{};
  s.sin_family = AF_INET;
  s.sin_port = htons(a.port);
  inet_pton(AF_INET, a.host.c_str(), &s.sin_addr);
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (connect(fd, reinterpret_cast<sockaddr*>(&s), sizeof s) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// How the peer ended the connection within the bounded wait: 0 closed (FIN), ECONNRESET
// reset, -1 still open.
int EndedByPeer(int fd) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, kWaitMs) <= 0) return -1;
  char b;
  const ssize_t n = recv(fd, &b, 1, 0);
  if (n == 0) return 0;
  return n < 0 ? errno : -1;
}

TEST(TcpPrinter, ServesOneClientAndRefusesOrDropsOnCommand) {
  SimProcess sim;
  std::string error;
  ASSERT_TRUE(sim.Start({"--tcp", "127.0.0.1:0"}, &error)) << error;
  SimControl control;
  ASSERT_TRUE(control.Connect(sim.ControlAddress()));

  const int first = ConnectTo(sim.TcpAddress());
  ASSERT_GE(first, 0);
  const Bytes probe{0x10, 0x04, 0x04};
  ASSERT_EQ(send(first, probe.data(), probe.size(), 0), 3);
  EXPECT_EQ(ReadFor(first, 1), Bytes{0x12});

  // A second client while the first is served is reset: a host that leaked its old socket
  // sees at once that its new one is not served.
  const int second = ConnectTo(sim.TcpAddress());
  ASSERT_GE(second, 0);
  EXPECT_EQ(EndedByPeer(second), ECONNRESET) << "a second client must not be served";
  close(second);
  EXPECT_EQ(control.Value("get connections"), "accepted=1 refused=1 open=1");

  ASSERT_TRUE(control.Do("drop"));
  EXPECT_EQ(EndedByPeer(first), 0) << "drop closes with FIN";
  close(first);

  // A new client is taken once the old one is gone; drop rst resets it.
  const int next = ConnectTo(sim.TcpAddress());
  ASSERT_GE(next, 0);
  ASSERT_EQ(send(next, probe.data(), probe.size(), 0), 3);
  EXPECT_EQ(ReadFor(next, 1), Bytes{0x12});
  ASSERT_TRUE(control.Do("drop rst"));
  EXPECT_EQ(EndedByPeer(next), ECONNRESET);
  close(next);
  EXPECT_FALSE(control.Do("drop")) << "no client left to drop";

  ASSERT_TRUE(control.Do("set accept off"));
  EXPECT_LT(ConnectTo(sim.TcpAddress()), 0) << "connections must be refused";
  ASSERT_TRUE(control.Do("set accept on"));

  // A printer switched off closes its connection and takes none until it is back.
  const int again = ConnectTo(sim.TcpAddress());
  ASSERT_GE(again, 0);
  ASSERT_EQ(send(again, probe.data(), probe.size(), 0), 3);
  EXPECT_EQ(ReadFor(again, 1), Bytes{0x12});
  ASSERT_TRUE(control.Do("set power off"));
  EXPECT_EQ(EndedByPeer(again), 0);
  close(again);
  EXPECT_LT(ConnectTo(sim.TcpAddress()), 0) << "a printer switched off takes no connection";
  ASSERT_TRUE(control.Do("set power on"));

  // A black hole keeps the connection and neither reads nor answers.
  const int hole = ConnectTo(sim.TcpAddress());
  ASSERT_GE(hole, 0);
  ASSERT_TRUE(control.Do("set blackhole on"));
  ASSERT_EQ(send(hole, probe.data(), probe.size(), 0), 3);
  EXPECT_TRUE(ReadFor(hole, 1, 300).empty());
  EXPECT_EQ(EndedByPeer(hole), -1) << "the connection stays";
  ASSERT_TRUE(control.Do("set blackhole off"));
  EXPECT_EQ(ReadFor(hole, 1), Bytes{0x12}) << "what waited is read once it reads again";
  close(hole);
  EXPECT_TRUE(sim.Stop());
}

// The status-back values of a cover or paper fault: the interface's carry the offline bit, a
// network interface's leave it clear.
TEST(TcpPrinter, StatusBackValuesFollowTheSwitch) {
  SimProcess sim;
  std::string error;
  ASSERT_TRUE(sim.Start({"--tcp", "127.0.0.1:0"}, &error)) << error;
  SimControl control;
  ASSERT_TRUE(control.Connect(sim.ControlAddress()));
  const int fd = ConnectTo(sim.TcpAddress());
  ASSERT_GE(fd, 0);
  const Bytes on{0x1D, 0x61, 0xFF};
  ASSERT_EQ(send(fd, on.data(), on.size(), 0), 3);
  EXPECT_EQ(ReadFor(fd, 4), (Bytes{0x14, 0x00, 0x00, 0x00}));
  struct Step {
    const char* command;
    Bytes block;
  } const steps[] = {
      {"set cover open", {0x3C, 0x00, 0x00, 0x00}},
      {"set cover closed", {0x14, 0x00, 0x00, 0x00}},
      {"set asbvalues network", {}},
      {"set cover open", {0x34, 0x00, 0x00, 0x00}},
      {"set cover closed", {0x14, 0x00, 0x00, 0x00}},
      {"set paper end", {0x14, 0x00, 0x0F, 0x0F}},
      {"set asbvalues interface", {0x1C, 0x00, 0x0F, 0x0F}},
  };
  for (const Step& s : steps) {
    ASSERT_TRUE(control.Do(s.command)) << s.command;
    if (!s.block.empty()) {
      EXPECT_EQ(ReadFor(fd, 4), s.block) << s.command;
    }
  }
  close(fd);
  EXPECT_TRUE(sim.Stop());
}

TEST(SimProcessStart, ReportsAFailureToStart) {
  SimProcess sim;
  std::string error;
  EXPECT_FALSE(sim.Start({"--pty", "/nonexistent-folder/com"}, &error, 5000));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(sim.Running());
}

}  // namespace
}  // namespace sim
}  // namespace escpos
