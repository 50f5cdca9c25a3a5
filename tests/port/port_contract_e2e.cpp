// The port contract end to end, once per line class: the Windows build under Wine against the
// simulated printer (tests/support/run_sim_e2e.sh starts it and tells where). The rig header,
// chosen by the build, names the port type and how the printer is reached.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sim/sim_control.h"
#include "tests/support/debugger_texts.h"
#include "tests/support/windows_version.h"
#include "transport/protocol/clean_start.h"
#include "transport/protocol/drawer_sensor.h"
#include "transport/protocol/status_read.h"
#include "transport/port/connection.h"
#include "transport/port/os_kind.h"
#include "transport/port/line_contract.h"
#include PORT_RIG_HEADER

// The service objects as the port sees them.
class CPOSPrinter {
 public:
  volatile LONG m_OutputComplemetFlag = 0;
  volatile LONG marksCleared = 0;
  volatile LONG pictureMarksCleared = 0;
};
class CCashDrawer {
 public:
  int openLevel = 1;
};
void PortOutputComplete(CPOSPrinter* p) { InterlockedExchange(&p->m_OutputComplemetFlag, 1); }
void PortClearDownloadMarks(CPOSPrinter* p) { InterlockedIncrement(&p->marksCleared); }
void PortClearImageMarks(CPOSPrinter* p) { InterlockedIncrement(&p->pictureMarksCleared); }
int PortDrawerOpenLevel(CCashDrawer* d) { return d->openLevel; }
// Its output state, read for a drawer beside it: a printer object that writes nothing itself.
int PortPrinterBusy(CPOSPrinter*) { return 0; }
unsigned long PortPrinterLastWriteTick(CPOSPrinter*) { return 0; }

namespace {

using Bytes = std::vector<uint8_t>;
escpos::sim::SimControl g_sim;

using rig::TestPort;

// Polls `done` every 20 ms for at most `ms`: bounds every wait of these tests.
bool WaitFor(const std::function<bool()>& done, DWORD ms) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (done()) return true;
    if (GetTickCount() - start > ms) return false;
    Sleep(20);
  }
}

bool ParseHex(const std::string& s, Bytes* out) {
  out->clear();
  for (size_t i = 0; i + 1 < s.size() + 1;) {
    while (i < s.size() && s[i] == ' ') ++i;
    if (i + 2 > s.size()) break;
    out->push_back(static_cast<uint8_t>(std::strtoul(s.substr(i, 2).c_str(), nullptr, 16)));
    i += 2;
  }
  return true;
}

Bytes Received() {
  Bytes b;
  ParseHex(g_sim.Value("get bytes", 20000), &b);
  return b;
}

bool Contains(const Bytes& hay, const Bytes& needle) {
  return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// One service object's port: sets the pointers as its ClaimDevice does and runs the InitPort
// loop for up to `ms`.
bool Open(TestPort& port, const char* deviceName, CPOSPrinter* printer, CCashDrawer* drawer,
          DWORD ms = 3000, int speedCode = rig::kFastSpeed) {
  port.m_strDeviceName = deviceName;
  port.m_pPrinter = printer;
  port.m_pDrawer = drawer;
  port.m_nDrawerClose = 1;
  return WaitFor([&] { return port.InitPort(rig::Address(speedCode)) == 1; }, ms);
}

bool ClaimPrinter(TestPort& port, CPOSPrinter& so, const char* name = "Thermal",
                  int speedCode = rig::kFastSpeed) {
  if (!Open(port, name, &so, nullptr, 3000, speedCode)) return false;
  if (port.Claim(3000) != 0) {
    port.ClosePort();
    return false;
  }
  return true;
}

// Writes in a thread of its own until stopped: printing going on while something else happens.
class BackgroundPrint {
 public:
  explicit BackgroundPrint(TestPort& port) : port_(port) {
    thread_ = CreateThread(nullptr, 0, &BackgroundPrint::Run, this, 0, nullptr);
  }
  ~BackgroundPrint() { Stop(); }
  void Stop() {
    if (!thread_) return;
    stop_ = 1;
    WaitForSingleObject(thread_, 30000);
    CloseHandle(thread_);
    thread_ = nullptr;
  }
  LONG Written() const { return written_; }

 private:
  static DWORD WINAPI Run(LPVOID p) {
    auto* self = static_cast<BackgroundPrint*>(p);
    std::string line;
    for (int i = 0; i < 40; ++i) line += "background printing 0123456789\n";
    while (!self->stop_) {
      if (self->port_.Write(line.data(), static_cast<long>(line.size())))
        InterlockedIncrement(&self->written_);
      Sleep(30);
    }
    return 0;
  }
  TestPort& port_;
  HANDLE thread_ = nullptr;
  volatile LONG stop_ = 0;
  volatile LONG written_ = 0;
};

class PortContract : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(g_sim.Connected());
    for (const char* cmd :
         {"set stall off", "set blackhole off", "set baud 0", "set power on", "set online on",
          "set cover closed", "set paper ok", "set drawer closed", "set identity ok",
          "set model thermal", "set prefix none", "set delay 0", "set split 0", "clear"})
      ASSERT_TRUE(g_sim.Do(cmd)) << cmd;
    for (const char* cmd : rig::kPowerOn) {
      if (cmd) {
        ASSERT_TRUE(g_sim.Do(cmd)) << cmd;
      }
    }
  }
};

// ---- output ----

TEST_F(PortContract, EveryByteValueAndA32KBlockArriveWholeAndInOrderAtReadingSpeed) {
  CPOSPrinter so;
  TestPort port;
  // The printer takes the bytes at the speed of a slow line, and so is the port set.
  ASSERT_TRUE(g_sim.Do(std::string("set baud ") + rig::kSlowSimBaud));
  ASSERT_TRUE(ClaimPrinter(port, so, "Thermal", rig::kSlowSpeed));

  Bytes image = {0x1D, 0x76, 0x30, 0x00, 0x20, 0x00, 0x08, 0x00};  // raster, 32 x 8 bytes
  for (int v = 0; v < 256; ++v) image.push_back(static_cast<uint8_t>(v));
  Bytes block;
  for (int line = 0; block.size() < 32768; ++line) {
    char text[64];
    std::snprintf(text, sizeof text, "line %05d abcdefghijklmnopqrstuvwxyz 0123456789\n", line);
    block.insert(block.end(), text, text + std::strlen(text));
  }
  block.resize(32768);
  block.back() = '\n';

  ASSERT_EQ(port.Write(image.data(), static_cast<long>(image.size())), 1);
  ASSERT_EQ(port.Write(block.data(), static_cast<long>(block.size())), 1);
  Bytes got;
  ASSERT_TRUE(WaitFor(
      [&] {
        got = Received();
        return got.size() >= image.size() + block.size() && Contains(got, block);
      },
      60000))
      << "received " << got.size() << " bytes";
  // Each write arrives whole and unbroken: nothing lost, doubled, reordered or wedged into it.
  const auto at = std::search(got.begin(), got.end(), image.begin(), image.end());
  ASSERT_NE(at, got.end());
  EXPECT_NE(
      std::search(at + static_cast<long>(image.size()), got.end(), block.begin(), block.end()),
      got.end());
  port.ClosePort();
}

DWORD WINAPI WriteBig(LPVOID p) {
  auto* port = static_cast<TestPort*>(p);
  static Bytes big(rig::kStallBytes, 'x');
  return static_cast<DWORD>(port->Write(big.data(), static_cast<long>(big.size())));
}

TEST_F(PortContract, StalledPrinterFailsTheWriteAndTheNextPrintGoesThrough) {
  CPOSPrinter so;
  TestPort port;
  ASSERT_TRUE(ClaimPrinter(port, so));
  ASSERT_TRUE(g_sim.Do(rig::kStallOn));
  HANDLE t = CreateThread(nullptr, 0, WriteBig, &port, 0, nullptr);
  ASSERT_NE(t, nullptr);
  const bool ended = WaitForSingleObject(t, 60000) == WAIT_OBJECT_0;
  DWORD result = 99;
  GetExitCodeThread(t, &result);
  CloseHandle(t);
  ASSERT_TRUE(ended) << "Write hung on a stalled printer";
  EXPECT_EQ(result, 0u);

  ASSERT_TRUE(g_sim.Do(rig::kStallOff));
  ASSERT_TRUE(WaitFor([] { return g_sim.Value("get count") == "0" || g_sim.Do("clear"); }, 1000));
  Sleep(300);  // what was still queued drains
  ASSERT_TRUE(g_sim.Do("clear"));
  const Bytes after = Text("printed after the stall\n");
  const auto write = [&] { return port.Write(after.data(), static_cast<long>(after.size())) == 1; };
  // A line that gave up its connection has it back once the status thread reconnected.
  if (rig::kReconnectMs == 0) EXPECT_TRUE(write());
  else EXPECT_TRUE(WaitFor(write, rig::kReconnectMs));
  EXPECT_TRUE(WaitFor([&] { return Contains(Received(), after); }, 10000))
      << Received().size() << " bytes arrived; " << g_sim.Value("get state");
  port.ClosePort();
}

// A line that keeps what it took of a failed write (Traits::kKeepsAcceptedBytes) throws nothing
// away: the job written before the stall and the part of the failed write that it took reach
// the printer once it reads again. After WriteCounted nothing beyond that part follows, so its
// caller can go on after it; after Write the port sends the rest first at the next write, so no
// command is left torn. The writes go on, rig::kStallBytes each, until one fails: a line whose
// driver holds more than one write fills it first, and the failed write is the one cut off in the
// middle.
struct CountedWrite {
  TestPort* port;
  Bytes bytes;
  bool counted = true;
  long accepted = -1;
  int result = -1;
  static DWORD WINAPI Run(LPVOID p) {
    auto* w = static_cast<CountedWrite*>(p);
    const long n = static_cast<long>(w->bytes.size());
    w->result = w->counted ? w->port->WriteCounted(w->bytes.data(), n, &w->accepted)
                           : w->port->Write(w->bytes.data(), n);
    return 0;
  }
};

// Writes chunks of rig::kStallBytes (from `fill`, a byte per chunk) on a thread of its own
// until one fails, at most `limitBytes` in all. The chunks written whole go to *whole; the
// failed one is returned. False when a write hung or none failed.
bool WriteUntilOneFails(TestPort& port, bool counted, uint8_t fill, size_t limitBytes, Bytes* whole,
                        CountedWrite* failed) {
  for (size_t total = 0; total < limitBytes; total += rig::kStallBytes) {
    CountedWrite w{&port, Bytes(rig::kStallBytes), counted};
    for (size_t i = 0; i < w.bytes.size(); ++i)
      w.bytes[i] = counted ? static_cast<uint8_t>('A' + (i + total) % 26) : fill;
    HANDLE t = CreateThread(nullptr, 0, &CountedWrite::Run, &w, 0, nullptr);
    if (t == nullptr) return false;
    const bool ended = WaitForSingleObject(t, 60000) == WAIT_OBJECT_0;
    CloseHandle(t);
    if (!ended) {
      ADD_FAILURE() << "Write hung on a stalled printer";
      return false;
    }
    if (w.result == 0) {
      *failed = w;
      return true;
    }
    whole->insert(whole->end(), w.bytes.begin(), w.bytes.end());
  }
  ADD_FAILURE() << "no write failed within " << limitBytes << " bytes";
  return false;
}

TEST_F(PortContract, AFailedWriteThrowsAwayNothingTheLineTook) {
  if (!rig::TestLine::Traits::kKeepsAcceptedBytes)
    GTEST_SKIP() << "the line keeps nothing of a failed write";
  // More than the pseudo-terminal and the line's driver hold together.
  constexpr size_t kFillLimit = 4u << 20;
  CPOSPrinter so;
  TestPort port;
  ASSERT_TRUE(ClaimPrinter(port, so));
  // The claim's traffic is over once automatic status back is on.
  ASSERT_TRUE(WaitFor([&] { return port.m_bOffline == 0; }, 10000));
  ASSERT_TRUE(g_sim.Do("clear"));
  ASSERT_TRUE(g_sim.Do("set stall on"));
  const Bytes before = Text("written before the printer stopped reading\n");
  long took = 0;
  ASSERT_EQ(port.WriteCounted(before.data(), static_cast<long>(before.size()), &took), 1);
  EXPECT_EQ(took, static_cast<long>(before.size()));
  Bytes expected = before;
  CountedWrite big{};
  ASSERT_TRUE(WriteUntilOneFails(port, true, 0, kFillLimit, &expected, &big));
  ASSERT_GT(big.accepted, 0);
  ASSERT_LT(big.accepted, static_cast<long>(big.bytes.size()));

  ASSERT_TRUE(g_sim.Do("set stall off"));
  expected.insert(expected.end(), big.bytes.begin(), big.bytes.begin() + big.accepted);
  Bytes got;
  // Without the line's own signs the status thread asks the printer for its state meanwhile,
  // and a line that probes a quiet printer with a NUL byte sends one between writes; a stall
  // long enough for the port to take the printer as off (a loaded machine) puts a clean start
  // before the next write. The data of this test holds none of these.
  const auto data = [] {
    Bytes out;
    const Bytes raw = Received();
    const auto clear = std::begin(escpos::kClearBuffers);
    const size_t clearLength = sizeof escpos::kClearBuffers;
    for (size_t i = 0; i < raw.size(); ++i) {
      if (raw.size() - i >= clearLength && std::equal(clear, clear + clearLength, &raw[i]))
        i += clearLength - 1;
      else if (i + 2 < raw.size() && raw[i] == 0x10 && raw[i + 1] == 0x04) i += 2;
      else if (i + 2 < raw.size() && raw[i] == 0x1D && raw[i + 1] == 0x61) i += 2;
      else if (raw[i] != 0x00) out.push_back(raw[i]);
    }
    return out;
  };
  // Whatever else the port would send arrives before a marker written after it: once the
  // marker is there, what came before it is all there is.
  const Bytes marker = Text("-- marker --\n");
  const auto untilMarker = [&] {
    EXPECT_EQ(port.Write(marker.data(), static_cast<long>(marker.size())), 1);
    EXPECT_TRUE(WaitFor(
        [&] {
          got = data();
          return got.size() >= marker.size() &&
                 std::equal(marker.begin(), marker.end(), got.end() - marker.size());
        },
        30000))
        << got.size() << " of " << expected.size() << " bytes arrived, then no marker";
    if (got.size() >= marker.size()) got.resize(got.size() - marker.size());
  };
  untilMarker();
  EXPECT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected) << "what arrived is not what the port took, in order";

  ASSERT_TRUE(g_sim.Do("clear"));
  ASSERT_TRUE(g_sim.Do("set stall on"));
  expected.clear();
  CountedWrite torn{};
  ASSERT_TRUE(WriteUntilOneFails(port, false, 'x', kFillLimit, &expected, &torn));
  ASSERT_TRUE(g_sim.Do("set stall off"));
  const Bytes after = Text("the next job\n");
  ASSERT_EQ(port.Write(after.data(), static_cast<long>(after.size())), 1);
  expected.insert(expected.end(), torn.bytes.begin(), torn.bytes.end());
  expected.insert(expected.end(), after.begin(), after.end());
  untilMarker();
  EXPECT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected) << "the torn write was not completed before the next one";
  port.ClosePort();
}

// A line whose failed write may have met a printer switched off and on again clears the marks
// of the pictures downloaded to it with that write, not only once a second failure in a row
// makes the printer count as off: a printer off and on again under one write has lost them.
#ifdef PORT_RIG_FAILED_WRITE_CLEARS_PICTURE_MARKS
TEST_F(PortContract, AFailedWriteClearsThePictureMarks) {
  if (!rig::FailedWriteClearsPictureMarks()) GTEST_SKIP() << "this mode keeps them";
  CPOSPrinter so;
  TestPort port;
  ASSERT_TRUE(ClaimPrinter(port, so));
  ASSERT_TRUE(WaitFor([&] { return port.GetStatus() == 0; }, 5000));
  const Bytes job = Text("taken whole\n");
  ASSERT_EQ(port.Write(job.data(), static_cast<long>(job.size())), 1);
  EXPECT_EQ(0, so.pictureMarksCleared) << "a whole write keeps the marks";

  ASSERT_TRUE(g_sim.Do(rig::kStallOn));
  Bytes whole;
  CountedWrite failed{};
  ASSERT_TRUE(WriteUntilOneFails(port, false, 'x', 64u << 10, &whole, &failed));
  EXPECT_GT(so.pictureMarksCleared, 0) << "the failed write left the marks";

  ASSERT_TRUE(g_sim.Do(rig::kStallOff));
  ASSERT_TRUE(
      WaitFor([&] { return port.Write(job.data(), static_cast<long>(job.size())) == 1; }, 10000))
      << "the printer takes data again";
  port.ClosePort();
}
#endif

#ifdef PORT_RIG_STATUS_BACK_OFF_NOT_RESENT
// The printer closed the connection: switching status back off (a release) fails and says so,
// and makes no new connection for it; any other write does.
TEST_F(PortContract, StatusBackOffOnALostConnectionIsNotSentAgain) {
  testco::DebuggerTexts texts;
  CPOSPrinter so;
  TestPort port;
  ASSERT_TRUE(Open(port, "Thermal", &so, nullptr));
  const auto accepted = [] {
    const std::string c = g_sim.Value("get connections");
    return std::strtol(c.c_str() + c.find("accepted=") + 9, nullptr, 10);
  };
  const long before = accepted();
  ASSERT_TRUE(g_sim.Do("drop fin"));
  const uint8_t off[3] = {0x1D, 0x61, 0x00};
  EXPECT_TRUE(WaitFor([&] { return port.Write(off, sizeof off) == 0; }, 5000))
      << "the write went out on the closed connection";
  EXPECT_EQ(1u, texts.Times("ASB OFF").size());
  EXPECT_EQ(before, accepted()) << "a new connection for it";
  const Bytes line = Text("after\n");
  EXPECT_EQ(1, port.Write(line.data(), static_cast<long>(line.size())));
  EXPECT_EQ(before + 1, accepted());
  port.ClosePort();
}
#endif

// ---- claim ----

struct ClaimCase {
  const char* what;
  const char* deviceName;
  std::vector<const char*> setup;
  int result;
};

TEST_F(PortContract, ClaimOutcomes) {
  // A line that drops what comes after its read's interval time-out (50 ms) gets its bytes
  // well within that interval (a loaded machine stretched 20 ms gaps past it); the others take
  // them further apart.
  const char* const byteAtATime = rig::KeepsLateReplies() ? "set split 40" : "set split 10";
  const bool probesImpact = rig::TestLine::Traits::kClaimProbeEveryPrinter;
  const ClaimCase cases[] = {
      {"healthy thermal", "Thermal", {}, 0},
      {"healthy, other thermal name", "RecPrinter.POSPrinter.T1", {}, 0},
      {"cover open", "Thermal", {"set cover open"}, 201},
      {"paper end", "Thermal", {"set paper end"}, 203},
      {"silent", "Thermal", {rig::kSilence}, rig::kSilentClaim},
      {"wrong identity answer", "Thermal", {"set identity wrong"}, 106},
      {"no identity answer", "Thermal", {"set identity none"}, 106},
      // A line that asks the identity question twice gets past one wrong answer.
      {"one wrong identity answer",
       "Thermal",
       {"set identity wrong-once"},
       rig::TestLine::Traits::kIdentityAttempts > 1 ? 0 : 106},
      {"stale status bytes in front of every reply", "Thermal", {"set prefix 14000F00"}, 0},
      {"replies a byte at a time", "Thermal", {byteAtATime}, 0},
      {"late replies", "Thermal", {"set delay 250"}, 0},
      {"replies later than the probe is sent again", "Thermal", {"set delay 500"}, 0},
      {"paper end, replies later than the probe is sent again",
       "Thermal",
       {"set paper end", "set delay 500"},
       203},
      {"cover open, late replies a byte at a time",
       "Thermal",
       {"set cover open", "set delay 150", "set split 30"},
       201},
      {"impact printer", "DotPrint", {"set model impact"}, 0},
      // A line that probes impact printers too refuses one that says it cannot print.
      {"impact printer, silent",
       "DotPrint",
       {"set model impact", rig::kSilence},
       probesImpact ? rig::kSilentClaim : 0},
      {"impact printer, cover open",
       "DotPrint30",
       {"set model impact", "set cover open"},
       probesImpact ? 201 : 0},
      {"impact printer, paper end",
       "DotPrint30",
       {"set model impact", "set paper end"},
       probesImpact ? 203 : 0},
  };
  for (const auto& c : cases) {
    const bool late = std::any_of(c.setup.begin(), c.setup.end(), [](const char* cmd) {
      return std::strncmp(cmd, "set delay", 9) == 0;
    });
    if (late && !rig::KeepsLateReplies()) continue;
    SetUp();
    for (const char* cmd : c.setup) ASSERT_TRUE(g_sim.Do(cmd)) << cmd;
    CPOSPrinter so;
    TestPort port;
    ASSERT_TRUE(Open(port, c.deviceName, &so, nullptr)) << c.what;
    EXPECT_EQ(port.Claim(3000), c.result) << c.what;
    port.ClosePort();
  }
}

// A probe that asks one question at a time, with replies so late that an attempt gives up with
// its paper question unanswered: that reply (paper end: the bit where a cover reply says open is
// set) comes while the next attempt asks for the cover. The cover is closed, and the claim
// never says otherwise; whether the last attempt got both answers in its time depends on the
// machine's pace, so paper end and silence both hold.
TEST_F(PortContract, ALateReplyOfAnEarlierAttemptIsNotTheNextAttemptsAnswer) {
  if (!rig::TestLine::Traits::kClaimProbeOneAtATime) GTEST_SKIP() << "this line asks all at once";
  if (!rig::KeepsLateReplies()) GTEST_SKIP() << "this line drops late replies";
  for (const char* cmd : {"set paper end", "set delay 1100"}) ASSERT_TRUE(g_sim.Do(cmd)) << cmd;
  CPOSPrinter so;
  TestPort port;
  ASSERT_TRUE(Open(port, "Thermal", &so, nullptr));
  const int r = port.Claim(3000);
  port.ClosePort();
  EXPECT_NE(201, r) << "a late paper reply read as the cover's";
  EXPECT_TRUE(r == 203 || r == rig::kSilentClaim) << r;
}

// ---- status ----

// Switches the printer off or on. How a printer goes off and comes back is the line's: the rig
// says what the simulator does.
bool SwitchPrinter(bool on) {
  for (const char* c : on ? rig::kPowerOn : rig::kPowerOff)
    if (c && !g_sim.Do(c)) return false;
  return true;
}

struct StatusStep {
  const char* command;
  const char* flag;
  std::function<int(const TestPort&)> value;
  int expected;
};

void RunStatusSteps(TestPort& port, CPOSPrinter& so) {
  const auto cover = [](const TestPort& p) { return int(p.m_bCoverOpen); };
  const auto paper = [](const TestPort& p) { return int(p.m_bPaperEnd); };
  const auto drawer = [](const TestPort& p) { return int(p.m_DrawerState); };
  const auto power = [](const TestPort& p) { return int(p.m_bPowerOff); };
  const StatusStep steps[] = {
      {"set cover open", "cover", cover, 1},
      {"set cover closed", "cover", cover, 0},
      {"set paper end", "paper", paper, 1},
      {"set paper ok", "paper", paper, 0},
      {"set drawer open", "drawer", drawer, 1},
      {"set drawer closed", "drawer", drawer, 0},
      {"set power off", "power off", power, 1},
      {"set power on", "power off", power, 0},
      // After the power came back, the port switches automatic status back on again, and
      // status blocks flow again.
      {"set cover open", "cover", cover, 1},
      {"set cover closed", "cover", cover, 0},
  };
  for (const auto& s : steps) {
    const std::string command = s.command;
    if (command == "set power off" || command == "set power on") {
      ASSERT_TRUE(SwitchPrinter(command == "set power on"));
    } else {
      ASSERT_TRUE(g_sim.Do(s.command)) << s.command;
    }
    EXPECT_TRUE(WaitFor([&] { return s.value(port) == s.expected; }, 10000))
        << s.command << ": " << s.flag << " stays " << s.value(port);
    if (std::string(s.command) == "set power on") {
      // A printer takes GS a only in turn with the data before it; until it has, a change
      // cannot be reported, so the next step waits for it.
      EXPECT_TRUE(WaitFor(
          [] { return g_sim.Value("get state").find(" asb=0 ") == std::string::npos; }, 10000))
          << "automatic status back was not switched on again";
    }
    if (std::string(s.command) == "set power off") {
      EXPECT_GT(so.marksCleared, 0) << "the printer's downloads are gone with the power";
      const int status = port.GetStatus();
      EXPECT_TRUE(rig::IsPowerOffStatus(status)) << "GetStatus " << status;
    }
  }
  EXPECT_EQ(port.GetStatus(), 0);
}

TEST_F(PortContract, StatusChangesReachThePortFlags) {
  CPOSPrinter so;
  TestPort port;
  ASSERT_TRUE(ClaimPrinter(port, so));
  RunStatusSteps(port, so);
  port.ClosePort();
}

TEST_F(PortContract, StatusChangesReachThePortFlagsWhilePrinting) {
  CPOSPrinter so;
  TestPort port;
  ASSERT_TRUE(ClaimPrinter(port, so));
  BackgroundPrint printing(port);
  RunStatusSteps(port, so);
  printing.Stop();
  EXPECT_GT(printing.Written(), 0);
  port.ClosePort();
}

// A healthy printer left idle stays ready: whatever the status thread asks it meanwhile (a line
// may probe a quiet printer), GetStatus never reports a fault and every print is taken.
void IdlePrinterStaysReady(DWORD idleMs, const char* printerSetup) {
  CPOSPrinter so;
  TestPort port;
  ASSERT_TRUE(ClaimPrinter(port, so));
  ASSERT_TRUE(WaitFor([&] { return port.GetStatus() == 0; }, 5000));
  if (printerSetup) {
    ASSERT_TRUE(g_sim.Do(printerSetup)) << printerSetup;
  }
  const Bytes text = Text("idle line\n");
  int faults = 0, failedWrites = 0, lastFault = 0;
  const DWORD start = GetTickCount();
  DWORD lastWrite = start;
  while (GetTickCount() - start < idleMs) {
    const int s = port.GetStatus();
    if (s != 0) {
      ++faults;
      lastFault = s;
    }
    if (GetTickCount() - lastWrite >= 1000) {
      if (port.Write(text.data(), static_cast<long>(text.size())) != 1) ++failedWrites;
      lastWrite = GetTickCount();
    }
    Sleep(50);
  }
  EXPECT_EQ(0, faults) << "GetStatus answered " << lastFault;
  EXPECT_EQ(0, failedWrites);
  port.ClosePort();
}

TEST_F(PortContract, AnIdlePrinterStaysReady) { IdlePrinterStaysReady(15000, nullptr); }

// Where the status thread asks an idle printer whether it is still there, one reply that comes
// late (a busy machine) does not make a silent printer of it.
#ifdef PORT_RIG_PROBES_IDLE_PRINTER
TEST_F(PortContract, AnIdlePrinterThatAnswersLateStaysReady) {
  if (!rig::ProbesAnIdlePrinter()) GTEST_SKIP() << "this mode does not probe an idle printer";
  IdlePrinterStaysReady(8000, "set delay 250");
}
#endif

// A line that says where a switched-off printer settles gets there, and the synchronous modes'
// cover open and paper end stay until the printer is back.
#ifdef PORT_RIG_SETTLED_POWER_OFF_STATUS
TEST_F(PortContract, ASwitchedOffPrinterSettlesOnTheLinesStatus) {
  CPOSPrinter so;
  TestPort port;
  ASSERT_TRUE(ClaimPrinter(port, so));
  ASSERT_TRUE(WaitFor([&] { return port.GetStatus() == 0; }, 5000));
  ASSERT_TRUE(SwitchPrinter(false));
  const int settled = rig::SettledPowerOffStatus();
  EXPECT_TRUE(WaitFor([&] { return port.GetStatus() == settled; }, 10000))
      << "GetStatus " << port.GetStatus();
  if (settled == 201) {
    EXPECT_EQ(1, int(port.m_bPaperEnd));
    // A pass writes to a printer that takes nothing: in the synchronous modes it lasts the
    // write's own time.
    for (int pass = 0; pass < 2; ++pass) {
      ASSERT_TRUE(port.AwaitStatusPass(30000)) << "the status thread made no pass";
      EXPECT_EQ(settled, port.GetStatus()) << "after pass " << pass;
    }
  }
  ASSERT_TRUE(SwitchPrinter(true));
  EXPECT_TRUE(WaitFor([&] { return port.GetStatus() == 0; }, 10000))
      << "GetStatus " << port.GetStatus();
  port.ClosePort();
}
#endif

// A Write of nothing sends nothing and answers as the line says, also while the printer is
// switched off and the line has given its device up.
TEST_F(PortContract, AnEmptyWriteAnswersAsTheLineSaysWhateverTheDevicesState) {
  constexpr int want = rig::kEmptyWriteAnswer;
  CPOSPrinter so;
  TestPort port;
  ASSERT_TRUE(ClaimPrinter(port, so));
  ASSERT_TRUE(WaitFor([&] { return port.GetStatus() == 0; }, 5000));
  ASSERT_TRUE(g_sim.Do("clear"));
  const char nothing[1] = {'x'};
  EXPECT_EQ(want, port.Write(nothing, 0));
  ASSERT_TRUE(SwitchPrinter(false));
  ASSERT_TRUE(WaitFor([&] { return rig::IsPowerOffStatus(port.GetStatus()); }, 10000))
      << "not seen switched off: GetStatus " << port.GetStatus();
  EXPECT_EQ(want, port.Write(nothing, 0)) << "switched off";
  ASSERT_TRUE(SwitchPrinter(true));
  WaitFor([&] { return port.GetStatus() == 0; }, 10000);
  port.ClosePort();
  EXPECT_EQ(0, port.Write(nothing, 0)) << "closed";
}

// A line whose printer side pauses in ClosePort after asking its status thread to stop: the
// release takes at least that pause, however soon the thread ends.
TEST_F(PortContract, APrinterReleaseGivesItsStatusThreadThePause) {
  constexpr unsigned long pause = rig::kCloseStopPauseMs;
  if (pause == 0) GTEST_SKIP() << "this line's release does not pause";
  CPOSPrinter so;
  TestPort port;
  ASSERT_TRUE(ClaimPrinter(port, so));
  const DWORD start = GetTickCount();
  port.ClosePort();
  EXPECT_GE(GetTickCount() - start, pause);
}

// Jobs that follow one another without a pause, as the asynchronous writer writes them, do not
// keep the status thread from its requests: a printer switched off is seen while they go on.
TEST_F(PortContract, PowerOffIsSeenWhileJobsFollowOneAnother) {
  CPOSPrinter so;
  TestPort port;
  ASSERT_TRUE(ClaimPrinter(port, so));
  volatile LONG stop = 0, written = 0;
  struct Writer {
    TestPort* port;
    volatile LONG* stop;
    volatile LONG* written;
    static DWORD WINAPI Run(LPVOID p) {
      auto* w = static_cast<Writer*>(p);
      const std::string line = "a job that follows the one before it at once 0123456789\n";
      while (!*w->stop)
        if (w->port->Write(line.data(), static_cast<long>(line.size())))
          InterlockedIncrement(w->written);
      return 0;
    }
  } writer{&port, &stop, &written};
  HANDLE t = CreateThread(nullptr, 0, &Writer::Run, &writer, 0, nullptr);
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(WaitFor([&] { return written > 20; }, 10000));
  ASSERT_TRUE(SwitchPrinter(false));
  EXPECT_TRUE(WaitFor([&] { return port.m_bPowerOff == 1; }, 10000))
      << "power off not seen while jobs followed one another";
  ASSERT_TRUE(SwitchPrinter(true));
  EXPECT_TRUE(WaitFor([&] { return port.m_bPowerOff == 0; }, 10000));
  const LONG before = written;
  EXPECT_TRUE(WaitFor([&] { return written > before + 20; }, 10000)) << "jobs stopped going out";
  InterlockedExchange(&stop, 1);
  WaitForSingleObject(t, 30000);
  CloseHandle(t);
  port.ClosePort();
}

// A status block that the printer's state does not back (line noise that happens to look like
// one) is corrected within a pass or two, also while jobs follow one another: the status thread
// switches automatic status back on again, and the printer answers that with its real state.
TEST_F(PortContract, AFalseFaultBlockIsCorrectedAtOnce) {
  for (const bool printing : {false, true}) {
    SCOPED_TRACE(printing ? "while printing" : "idle");
    SetUp();
    CPOSPrinter so;
    TestPort port;
    ASSERT_TRUE(ClaimPrinter(port, so));
    ASSERT_TRUE(WaitFor([&] { return port.m_bOffline == 0; }, 10000));
    std::unique_ptr<BackgroundPrint> background;
    if (printing) background.reset(new BackgroundPrint(port));
    // Cover open, offline: not so at the printer. Where the status thread asks the printer at
    // every pass (no modem lines), the real state may follow the block in the same read, so the
    // false state need not be seen at all; it must not last.
    ASSERT_TRUE(g_sim.Do("clear"));
    ASSERT_TRUE(g_sim.Do("inject 38000000"));
    ASSERT_TRUE(g_sim.Do("wait sent 1 5000"));
    // The block is on the line: the second whole pass from now has read it.
    for (int pass = 0; pass < 2; ++pass)
      ASSERT_TRUE(port.AwaitStatusPass(10000)) << "the status thread made no pass";
    EXPECT_TRUE(WaitFor([&] { return port.m_bCoverOpen == 0; }, 3000))
        << "the false cover-open stays";
    // Without modem lines every pass ends by asking for status back again, so the offline flag
    // is clear only between a block and the next pass's end: seen once is enough, as at the claim.
    EXPECT_TRUE(WaitFor([&] { return port.m_bOffline == 0; }, 10000)) << "the false offline stays";
    EXPECT_EQ(port.GetStatus(), 0);
    background.reset();
    port.ClosePort();
  }
}

// Line noise in front of a status block, or a block that lost bytes on the line, must not take
// the next block with it: the change that block reports still reaches the flags (the printer
// sends no block again until the next change).
TEST_F(PortContract, GarbledStatusBytesDoNotHideTheNextChange) {
  struct Case {
    const char* what;
    const char* garbage;
  } const cases[] = {
      {"a stray byte", "10"},
      {"a block short of its last byte", "140000"},
  };
  for (const auto& c : cases) {
    SetUp();
    CPOSPrinter so;
    TestPort port;
    ASSERT_TRUE(ClaimPrinter(port, so)) << c.what;
    // Automatic status back is on once its first block has arrived.
    ASSERT_TRUE(WaitFor([&] { return port.m_bOffline == 0; }, 10000)) << c.what;
    ASSERT_TRUE(g_sim.Do(std::string("inject ") + c.garbage)) << c.what;
    ASSERT_TRUE(g_sim.Do("set cover open")) << c.what;
    EXPECT_TRUE(WaitFor([&] { return port.m_bCoverOpen == 1; }, 10000))
        << c.what << ", then the cover opens: not seen";
    port.ClosePort();
  }
}

TEST_F(PortContract, EveryProcessIdReplyIsNoticed) {
  CPOSPrinter so;
  TestPort port;
  ASSERT_TRUE(ClaimPrinter(port, so));
  port.m_bFastPoll = 1;
  const Bytes text = Text("transaction line\n");
  for (int round = 0; round < 8; ++round) {
    InterlockedExchange(&so.m_OutputComplemetFlag, 0);
    ASSERT_EQ(port.Write(text.data(), static_cast<long>(text.size())), 1);
    ASSERT_EQ(port.Write(escpos::kProcessIdRequest, sizeof escpos::kProcessIdRequest), 1);
    EXPECT_TRUE(WaitFor([&] { return so.m_OutputComplemetFlag == 1; }, 5000)) << "round " << round;
  }
  port.m_bFastPoll = 0;
  port.ClosePort();
}

// A drawer alone on the port waits for its sensor reply as long as the line speed needs.
TEST_F(PortContract, DrawerAloneReadsItsSensorAtEverySpeed) {
  for (const rig::SpeedCase& c : rig::kSpeeds) {
    SetUp();
    ASSERT_TRUE(g_sim.Do(std::string("set baud ") + c.simBaud));
    CCashDrawer dso;
    TestPort drawer;
    ASSERT_TRUE(Open(drawer, "Standard", nullptr, &dso, 3000, c.code)) << c.simBaud;
    ASSERT_EQ(drawer.Claim(1000), 0) << c.simBaud;
    for (const bool open : {true, false}) {
      ASSERT_TRUE(g_sim.Do(open ? "set drawer open" : "set drawer closed"));
      EXPECT_EQ(drawer.DrawerStatus(), open ? 1 : 0) << c.simBaud << " baud";
      EXPECT_EQ(drawer.GetStatus(), 0) << c.simBaud << " baud";
      EXPECT_EQ(drawer.m_DrawerState, open ? 1 : 0) << c.simBaud << " baud";
      EXPECT_EQ(drawer.m_bError, 0) << c.simBaud << " baud";
    }
    drawer.ClosePort();
  }
}

// A line whose claim asks no drawer sensor: a drawer claimed alone sends one NUL byte and
// nothing else, and an impact printer's claim asks nothing (its status thread's own requests
// follow, but no DLE EOT 1).
TEST_F(PortContract, AClaimThatAsksNoSensorSendsNoStatusRequest) {
  if (rig::TestLine::Traits::kClaimCheckAsksSensor)
    GTEST_SKIP() << "this line's claim reads the sensor";
  {
    SetUp();
    CCashDrawer dso;
    TestPort drawer;
    ASSERT_TRUE(Open(drawer, "Standard", nullptr, &dso));
    ASSERT_EQ(drawer.Claim(1000), 0);
    EXPECT_EQ(Bytes{0x00}, Received()) << "a drawer alone";
    drawer.ClosePort();
  }
  for (const char* impact : {"DotPrint", "DotPrint30"}) {
    SetUp();
    ASSERT_TRUE(g_sim.Do("set model impact"));
    CPOSPrinter so;
    TestPort printer;
    ASSERT_TRUE(Open(printer, impact, &so, nullptr));
    ASSERT_EQ(printer.Claim(1000), 0);
    const Bytes got = Received();
    printer.ClosePort();
    EXPECT_FALSE(Contains(got, Bytes{0x10, 0x04, 0x01})) << impact;
    EXPECT_TRUE(got.empty() || got[0] != 0x00) << impact << ": a NUL byte in front";
  }
}

// A write of nothing sends nothing and answers as the line says (1 where nothing to send is
// sent whole); on a port that is not open it answers 0.
TEST_F(PortContract, AWriteOfNothingSendsNothing) {
  CPOSPrinter so;
  TestPort port;
  ASSERT_TRUE(Open(port, "Thermal", &so, nullptr));
  ASSERT_TRUE(g_sim.Do("clear"));
  const uint8_t data[1] = {0x41};
  EXPECT_EQ(port.Write(data, 0), rig::kEmptyWriteAnswer);
  EXPECT_EQ(port.Write(nullptr, 0), rig::kEmptyWriteAnswer);
  EXPECT_TRUE(Received().empty());
  port.ClosePort();
  EXPECT_EQ(port.Write(data, 0), 0);
}

// A drawer claimed while the printer of the process is in its own claim, its status thread not
// started: where the line says so the drawer asks the printer itself (cover, then paper) and
// goes by its answers, else it passes without a question.
TEST_F(PortContract, ADrawerBesideAPrinterStillInItsClaim) {
  const bool probes = rig::kDrawerClaimGoesByThePrinter;
  struct Case {
    const char* what;
    const char* setup;
    int result;
  } const cases[] = {
      {"healthy", nullptr, 0},
      {"cover open", "set cover open", probes ? 201 : 0},
      {"paper end", "set paper end", probes ? 203 : 0},
      {"silent", rig::kSilence, probes ? rig::kSilentClaim : 0},
  };
  for (const Case& c : cases) {
    SetUp();
    if (c.setup) {
      ASSERT_TRUE(g_sim.Do(c.setup)) << c.what;
    }
    CPOSPrinter so;
    CCashDrawer dso;
    TestPort printer, drawer;
    // The printer has opened the device and not claimed it yet: its claim is under way.
    ASSERT_TRUE(Open(printer, "Thermal", &so, nullptr)) << c.what;
    ASSERT_TRUE(Open(drawer, "Standard", &so, &dso)) << c.what;
    ASSERT_TRUE(g_sim.Do("clear"));
    EXPECT_EQ(c.result, drawer.Claim(500)) << c.what;
    // A printer switched off keeps nothing of what it was sent.
    if (c.setup != rig::kSilence) {
      const Bytes got = Received();
      EXPECT_EQ(probes, Contains(got, Bytes{0x10, 0x04, 0x02})) << c.what;
      EXPECT_FALSE(Contains(got, Bytes{0x00})) << c.what << ": the NUL of a drawer alone";
    }
    drawer.ClosePort();
    printer.ClosePort();
  }
}

// A drawer claimed just as the printer's claim starts its status thread, before the thread's
// first pass has read the printer, whose cover opened after the printer's own probe: the
// printer's offline mark refuses it until that pass (106), and then its flags do (201; a
// printer that holds the request for automatic status back while its cover is open stays
// offline).
TEST_F(PortContract, ADrawerClaimedAsThePrintersStatusThreadStartsGoesByItsFlags) {
  if (!rig::kDrawerClaimGoesByThePrinter)
    GTEST_SKIP() << "this line's drawer claim does not go by the printer";
  CPOSPrinter so;
  CCashDrawer dso;
  TestPort printer, drawer;
  ASSERT_TRUE(Open(printer, "Thermal", &so, nullptr));
  ASSERT_TRUE(Open(drawer, "Standard", &so, &dso));
  struct PrinterClaim {
    TestPort* port;
    int result = -1;
    static DWORD WINAPI Run(LPVOID p) {
      auto* self = static_cast<PrinterClaim*>(p);
      self->result = self->port->Claim(3000);
      return 0;
    }
  } claim{&printer};
  HANDLE thread = CreateThread(nullptr, 0, &PrinterClaim::Run, &claim, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  // Its first pass comes a whole pass period after the thread starts.
  EXPECT_TRUE(WaitFor([&] { return printer.StatusThreadRuns(); }, 10000));
  EXPECT_TRUE(g_sim.Do("set cover open"));
  const int r = drawer.Claim(3000);
  EXPECT_TRUE(r == 201 || r == rig::kSilentClaim) << "the drawer claim answered " << r;
  EXPECT_EQ(WaitForSingleObject(thread, 30000), WAIT_OBJECT_0);
  CloseHandle(thread);
  EXPECT_EQ(claim.result, 0) << "the printer's claim";
  drawer.ClosePort();
  printer.ClosePort();
}

// ---- sharing ----

int TryInitInOtherProcess(const char* deviceName) {
  char exe[MAX_PATH];
  GetModuleFileNameA(nullptr, exe, sizeof exe);
  std::string cmd = std::string("\"") + exe + "\" --try-init " + deviceName;
  STARTUPINFOA si;
  ZeroMemory(&si, sizeof si);
  si.cb = sizeof si;
  PROCESS_INFORMATION pi;
  if (!CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return -1;
  DWORD code = 98;
  if (WaitForSingleObject(pi.hProcess, 30000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 97);
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return static_cast<int>(code);
}

TEST_F(PortContract, SecondClaimantOfASideIsRefusedWhileTheFirstPrints) {
  CPOSPrinter so, so2;
  CCashDrawer dso, dso2;
  TestPort printer, drawer;
  ASSERT_TRUE(ClaimPrinter(printer, so));
  ASSERT_TRUE(Open(drawer, "Standard", nullptr, &dso));
  ASSERT_EQ(drawer.Claim(1000), 0);

  TestPort printer2, drawer2;
  EXPECT_FALSE(Open(printer2, "Thermal", &so2, nullptr, 500));
  EXPECT_FALSE(Open(drawer2, "Standard", nullptr, &dso2, 500));
  EXPECT_EQ(printer.m_pDrawer, &dso) << "the refused claimant changed nothing";
  EXPECT_EQ(drawer.m_pPrinter, &so);
  // Another process is never let in on this process's port, whatever its side. A line that
  // keeps one connection per process leaves that to the printer.
  if (rig::TestLine::Traits::kSharedAcrossProcesses) {
    EXPECT_EQ(TryInitInOtherProcess("Thermal"), 0);
    EXPECT_EQ(TryInitInOtherProcess("Standard"), 0);
  }

  const Bytes text = Text("the first claimant still prints\n");
  EXPECT_EQ(printer.Write(text.data(), static_cast<long>(text.size())), 1);
  EXPECT_TRUE(WaitFor([&] { return Contains(Received(), text); }, 5000));

  drawer.ClosePort();
  printer.ClosePort();
  // Once the port is free, the same claims succeed.
  EXPECT_EQ(TryInitInOtherProcess("Thermal"), 1);
  ASSERT_TRUE(Open(printer2, "Thermal", &so2, nullptr));
  printer2.ClosePort();
}

// A process that ended while it held the port leaves its entry in the table that every process
// shares, and its process id goes to a process started later, which never opened the port: the
// entry holds the port no more, and a claim takes the port.
TEST_F(PortContract, AnEntryLeftByAnEndedProcessDoesNotHoldThePortWhenItsIdIsReused) {
  char exe[MAX_PATH];
  GetModuleFileNameA(nullptr, exe, sizeof exe);
  std::string cmd = std::string("\"") + exe + "\" --idle";
  STARTUPINFOA si;
  ZeroMemory(&si, sizeof si);
  si.cb = sizeof si;
  PROCESS_INFORMATION later;
  ASSERT_TRUE(
      CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &later));
  // The entry as the ended owner left it, under the id that the later process now has. Other
  // suites' processes share the table: take a free slot as InitPort does.
  ports::SharedTable& t = ports::TableOf<rig::TestLine>();
  std::string key;
  ASSERT_TRUE(rig::TestLine::KeyOf(rig::Address(), &key));
  const int slot = ports::TakeSlot(t, key.c_str());
  EXPECT_GE(slot, 0) << "no free slot";
  if (slot >= 0) {
    const LONG pid = static_cast<LONG>(later.dwProcessId);
    InterlockedExchange(&t.printerInUse[slot], 1);
    InterlockedExchange(&t.ownerPid[slot], pid);

    CPOSPrinter so;
    TestPort port;
    EXPECT_TRUE(Open(port, "Thermal", &so, nullptr, 1000));
    port.ClosePort();
    if (t.state[slot] == 2 && key == t.key[slot] && t.ownerPid[slot] == pid)
      ports::FreeSlot(t, slot);
  }
  TerminateProcess(later.hProcess, 0);
  WaitForSingleObject(later.hProcess, 30000);
  CloseHandle(later.hThread);
  CloseHandle(later.hProcess);
}

// The drawer asks for its sensor while the printer's status thread reads the same port: the
// reply must reach the drawer every time.
// Entries of this process for the rig's connection in the table that holds its in-use marks.
int ConnectionsOfThisProcess() {
  std::string key;
  if (!rig::TestLine::KeyOf(rig::Address(), &key)) return -1;
  const ports::SharedTable& t = ports::TableOf<rig::TestLine>();
  int n = 0;
  for (int s = 0; s < ports::kSlots; ++s)
    if (t.state[s] == 2 && key == t.key[s] &&
        t.ownerPid[s] == static_cast<LONG>(GetCurrentProcessId()))
      ++n;
  return n;
}

void DrawerReadsItsSensor(TestPort& drawer, CCashDrawer& dso, int expectOpen) {
  static const uint8_t query[3] = {0x10, 0x04, 0x01};
  for (int round = 0; round < 5; ++round) {
    ASSERT_EQ(drawer.Write(query, sizeof query), 1);
    uint8_t buf[32];
    int n = 0;
    WaitFor([&] { return (n = drawer.Read(buf, sizeof buf)) > 0; }, 2000);
    ASSERT_GT(n, 0) << "round " << round << ": no reply reached the drawer";
    EXPECT_EQ(escpos::DrawerOpenFromReply(buf[n - 1], dso.openLevel, -1), expectOpen)
        << "round " << round;
  }
}

TEST_F(PortContract, PrinterAndDrawerShareOnePortAndLeaveInEitherOrder) {
  for (const bool printerLeavesFirst : {true, false}) {
    SCOPED_TRACE(printerLeavesFirst ? "printer leaves first" : "drawer leaves first");
    SetUp();
    CPOSPrinter so;
    CCashDrawer dso;
    TestPort printer, drawer;
    ASSERT_TRUE(ClaimPrinter(printer, so));
    ASSERT_TRUE(Open(drawer, "Standard", nullptr, &dso));
    ASSERT_EQ(drawer.Claim(1000), 0);
    EXPECT_EQ(ConnectionsOfThisProcess(), 1) << "joined, not opened again";
    EXPECT_EQ(drawer.m_pPrinter, &so);
    EXPECT_EQ(printer.m_pDrawer, &dso);

    ASSERT_TRUE(g_sim.Do("set drawer open"));
    DrawerReadsItsSensor(drawer, dso, 1);
    ASSERT_TRUE(g_sim.Do("set drawer closed"));
    DrawerReadsItsSensor(drawer, dso, 0);

    TestPort& leaving = printerLeavesFirst ? printer : drawer;
    TestPort& staying = printerLeavesFirst ? drawer : printer;
    leaving.ClosePort();
    EXPECT_EQ(printerLeavesFirst ? static_cast<void*>(staying.m_pPrinter)
                                 : static_cast<void*>(staying.m_pDrawer),
              nullptr);
    if (printerLeavesFirst) {
      ASSERT_TRUE(g_sim.Do("set drawer open"));
      EXPECT_EQ(drawer.GetStatus(), 0);
      EXPECT_EQ(drawer.m_DrawerState, 1);
    } else {
      const Bytes text = Text("printer alone again\n");
      EXPECT_EQ(printer.Write(text.data(), static_cast<long>(text.size())), 1);
      EXPECT_TRUE(WaitFor([&] { return Contains(Received(), text); }, 5000));
    }
    staying.ClosePort();
    // The table is empty again: a new claim opens the port afresh.
    CPOSPrinter so2;
    TestPort again;
    EXPECT_TRUE(Open(again, "Thermal", &so2, nullptr));
    again.ClosePort();
  }
}

}  // namespace

int main(int argc, char** argv) {
  int asOlderWindows = 0;
  if (testsupport::RunAsWindowsVersion(&argc, argv, &asOlderWindows)) return asOlderWindows;
  if (argc == 3 && std::string(argv[1]) == "--try-init") {
    TestPort port;
    port.m_strDeviceName = argv[2];
    const int r = port.InitPort(rig::Address());
    port.ClosePort();
    return r;
  }
  if (argc == 2 && std::string(argv[1]) == "--idle") {
    Sleep(60000);  // a live process that holds nothing; the test ends it
    return 0;
  }
  ::testing::InitGoogleTest(&argc, argv);
  std::printf("Windows kind %d (0 NT 5 or later, 1 9x, 2 NT before 5)\n", ports::GetOSKind());
  if (!g_sim.Connect()) {
    std::fprintf(stderr, "no simulated printer (ESCPOS_SIM_CONTROL)\n");
    return 2;
  }
  return RUN_ALL_TESTS();
}
