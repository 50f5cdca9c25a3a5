/*
 * Tests the simulated printer core by feeding bytes through Receive and collecting replies with
 * TakeDueOutput, on a clock that the tests move by hand. Setters change the printer's cover,
 * paper, drawer, online state, power, identity mode and delays. Each test then checks the reply
 * bytes, the automatic status back blocks and the records the core keeps: commands, printed lines,
 * kicks, images and process ID counters. The Printer wrapper holds the time, so each state change
 * is passed p.now and only a later Settle or Send releases what became due.
 */
#include "sim/printer_core.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "transport/protocol/identity.h"

namespace escpos {
namespace sim {
namespace {

using Bytes = std::vector<uint8_t>;

// Drives a core on a simulated clock: every step moves time on, so no test waits for real.
class Printer {
 public:
  explicit Printer(Model model = Model::Thermal) : core(model) {}

  // Sends bytes and returns what the printer answered within `settleMs`.
  Bytes Send(const Bytes& bytes, uint64_t settleMs = 100) {
    core.Receive(bytes.data(), bytes.size(), now);
    // Only output due at the new time is taken, so a settle of 0 returns just what was due at
    // once, as the kick tests use.
    return Settle(settleMs);
  }
  Bytes Settle(uint64_t ms = 100) {
    now += ms;
    return core.TakeDueOutput(now);
  }
  PrinterCore core;
  // Time in milliseconds; Settle adds to it, and setters are given it so each change is stamped
  // with the current simulated time.
  uint64_t now = 1000;
};

// DLE EOT 1, 2 and 4 requests; GS a with all bits or none switches automatic status back on or
// off.
const Bytes kStatus1{0x10, 0x04, 0x01}, kStatus2{0x10, 0x04, 0x02}, kStatus4{0x10, 0x04, 0x04};
const Bytes kAsbOn{0x1D, 0x61, 0xFF}, kAsbOff{0x1D, 0x61, 0x00};
// A GS ( H process ID request; its last four bytes come back in kPidReply, after two leading bytes
// and before a closing NUL.
const Bytes kPidRequest{0x1D, 0x28, 0x48, 0x06, 0x00, 0x30, 0x30, 0x46, 0x46, 0x46, 0x46};
const Bytes kPidReply{0x37, 0x22, 0x46, 0x46, 0x46, 0x46, 0x00};

// One row per printer state: the setters' inputs, the expected reply to each DLE EOT request, and
// the last automatic status block.
struct StatusCase {
  const char* what;
  bool cover;
  Paper paper;
  bool drawerOpen;
  bool online;
  uint8_t eot1, eot2, eot4;
  Bytes block;
};

TEST(PrinterCore, StatusRepliesAndBlocksForEachState) {
  const StatusCase cases[] = {
      {"healthy", false, Paper::Ok, false, true, 0x16, 0x12, 0x12, {0x14, 0, 0x00, 0x00}},
      {"drawer open (pin 3 low)",
       false,
       Paper::Ok,
       true,
       true,
       0x12,
       0x12,
       0x12,
       {0x10, 0, 0x00, 0x00}},
      {"cover open", true, Paper::Ok, false, true, 0x1E, 0x16, 0x12, {0x3C, 0, 0x00, 0x00}},
      {"paper near end",
       false,
       Paper::NearEnd,
       false,
       true,
       0x16,
       0x12,
       0x1E,
       {0x14, 0, 0x03, 0x0F}},
      {"paper end", false, Paper::End, false, true, 0x1E, 0x32, 0x7E, {0x1C, 0, 0x0F, 0x0F}},
      {"offline by hand", false, Paper::Ok, false, false, 0x1E, 0x12, 0x12, {0x1C, 0, 0x00, 0x00}},
      {"cover open, paper end, drawer open",
       true,
       Paper::End,
       true,
       true,
       0x1A,
       0x36,
       0x7E,
       {0x38, 0, 0x0F, 0x0F}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Printer p;
    // Switching automatic status back on answers at once with a block for the current, healthy
    // state.
    EXPECT_EQ(p.Send(kAsbOn), (Bytes{0x14, 0, 0, 0}));
    p.core.SetCoverOpen(c.cover, p.now);
    p.core.SetPaper(c.paper, p.now);
    p.core.SetDrawerOpen(c.drawerOpen, p.now);
    p.core.SetOnline(c.online, p.now);
    // Automatic status back reports the state as it changes; the last block tells it whole.
    const Bytes blocks = p.Settle();
    // The healthy row changes nothing, so no block may follow; every other row must end in the
    // block for its combined state.
    if (c.block != Bytes{0x14, 0, 0, 0}) {
      ASSERT_GE(blocks.size(), 4u);
      // Several setters can each send a block, so only the final four bytes are compared.
      EXPECT_EQ(Bytes(blocks.end() - 4, blocks.end()), c.block);
    } else {
      EXPECT_TRUE(blocks.empty());
    }
    EXPECT_EQ(p.Send(kStatus1), Bytes{c.eot1});
    EXPECT_EQ(p.Send(kStatus2), Bytes{c.eot2});
    EXPECT_EQ(p.Send(kStatus4), Bytes{c.eot4});
    // The claim probe: all three in one write, answered in order.
    EXPECT_EQ(p.Send({0x10, 0x04, 0x01, 0x10, 0x04, 0x02, 0x10, 0x04, 0x04}),
              (Bytes{c.eot1, c.eot2, c.eot4}));
    // The bits in mask 0x93 do not change with the state: for example 0x1E & 0x93 and 0x7E & 0x93
    // both give 0x12.
    for (uint8_t b : {c.eot1, c.eot2, c.eot4})
      EXPECT_EQ(b & 0x93, 0x12) << "fixed bits of " << int(b);
  }
}

TEST(PrinterCore, AutomaticStatusBackSendsOneBlockPerChange) {
  Printer p;
  EXPECT_EQ(p.Send(kAsbOn), (Bytes{0x14, 0, 0, 0}));
  struct Step {
    const char* what;
    std::function<void(PrinterCore&, uint64_t)> change;
    Bytes expected;  // empty: nothing may be sent
  } steps[] = {
      {"cover open", [](PrinterCore& c, uint64_t t) { c.SetCoverOpen(true, t); }, {0x3C, 0, 0, 0}},
      {"cover open again", [](PrinterCore& c, uint64_t t) { c.SetCoverOpen(true, t); }, {}},
      {"cover closed",
       [](PrinterCore& c, uint64_t t) { c.SetCoverOpen(false, t); },
       {0x14, 0, 0, 0}},
      {"paper near end",
       [](PrinterCore& c, uint64_t t) { c.SetPaper(Paper::NearEnd, t); },
       {0x14, 0, 0x03, 0x0F}},
      {"paper end",
       [](PrinterCore& c, uint64_t t) { c.SetPaper(Paper::End, t); },
       {0x1C, 0, 0x0F, 0x0F}},
      {"paper loaded",
       [](PrinterCore& c, uint64_t t) { c.SetPaper(Paper::Ok, t); },
       {0x14, 0, 0, 0}},
      {"drawer open",
       [](PrinterCore& c, uint64_t t) { c.SetDrawerOpen(true, t); },
       {0x10, 0, 0, 0}},
      {"drawer closed",
       [](PrinterCore& c, uint64_t t) { c.SetDrawerOpen(false, t); },
       {0x14, 0, 0, 0}},
      {"offline", [](PrinterCore& c, uint64_t t) { c.SetOnline(false, t); }, {0x1C, 0, 0, 0}},
      {"online", [](PrinterCore& c, uint64_t t) { c.SetOnline(true, t); }, {0x14, 0, 0, 0}},
  };
  // Each step settles 100 ms and expects exactly one block, or nothing when the state did not
  // change, as in the second cover step.
  for (const auto& s : steps) {
    s.change(p.core, p.now);
    EXPECT_EQ(p.Settle(), s.expected) << s.what;
  }
  // Off again: changes are silent.
  EXPECT_EQ(p.Send(kAsbOff), Bytes{});
  p.core.SetCoverOpen(true, p.now);
  EXPECT_EQ(p.Settle(), Bytes{});
}

TEST(PrinterCore, AutomaticStatusBackSwitchedOnWhileOfflineWaitsForOnline) {
  Printer p;
  p.core.SetCoverOpen(true, p.now);
  EXPECT_EQ(p.Send(kAsbOn), Bytes{}) << "GS a is an ordinary command: it waits while offline";
  p.core.SetCoverOpen(false, p.now);
  // Closing the cover lets the queued GS a run, and its first block reports the state at that
  // moment.
  EXPECT_EQ(p.Settle(), (Bytes{0x14, 0, 0, 0}));
}

TEST(PrinterCore, AutomaticStatusBackCoversOnlyTheChosenItems) {
  Printer p;
  // GS a 0x01 selects the drawer item only, and its first block still arrives.
  EXPECT_EQ(p.Send({0x1D, 0x61, 0x01}), (Bytes{0x14, 0, 0, 0}));  // drawer only
  p.core.SetCoverOpen(true, p.now);
  p.core.SetPaper(Paper::NearEnd, p.now);
  // Cover and paper changes are outside the chosen item, so they send nothing.
  EXPECT_EQ(p.Settle(), Bytes{});
  p.core.SetDrawerOpen(true, p.now);
  // The drawer change triggers a block, and that block reports the whole state, including the
  // cover and the near-end paper.
  EXPECT_EQ(p.Settle(), (Bytes{0x30 | 0x08, 0, 0x03, 0x0F}));
}

TEST(PrinterCore, ImageDataIsNeverTakenForARequest) {
  Printer p;
  // GS v 0, 3 x 2 bytes of raster data that spell DLE EOT 1 twice.
  const Bytes raster{0x1D, 0x76, 0x30, 0x00, 0x03, 0x00, 0x02,
                     0x00, 0x10, 0x04, 0x01, 0x10, 0x04, 0x01};
  // The header gives 3 bytes by 2 rows, so the six bytes that follow are image data, and the two
  // DLE EOT 1 look-alikes inside them get no answer.
  EXPECT_EQ(p.Send(raster), Bytes{});
  // One byte at a time as well.
  for (uint8_t b : raster) p.core.Receive(&b, 1, p.now);
  EXPECT_EQ(p.Settle(), Bytes{});
  EXPECT_EQ(p.Send(kStatus1), Bytes{0x16});
  // The records hold two GS v 0 commands and the one real request, and nothing from inside the
  // data.
  ASSERT_EQ(p.core.Commands().size(), 3u);
  EXPECT_EQ(p.core.Commands()[0].name, "GS v 0");
  EXPECT_EQ(p.core.Commands()[1].bytes, raster);
  EXPECT_EQ(p.core.Commands()[2].name, "DLE EOT");
}

TEST(PrinterCore, ScanningPrintersAnswerRequestsInsideDataOnce) {
  // The raster spells DLE EOT 1 in its data; a request follows at a command boundary.
  const Bytes stream{0x1D, 0x76, 0x30, 0x00, 0x03, 0x00, 0x01,
                     0x00, 0x10, 0x04, 0x01, 0x10, 0x04, 0x04};
  struct Case {
    bool scan;
    Bytes expected;
  } cases[] = {{false, {0x12}}, {true, {0x16, 0x12}}};
  for (const auto& c : cases) {
    for (size_t chunk : {size_t(1), size_t(2), stream.size()}) {
      SCOPED_TRACE(std::string(c.scan ? "scan" : "parse") + ", chunks of " + std::to_string(chunk));
      Printer p;
      p.core.SetScanRealTime(c.scan);
      for (size_t at = 0; at < stream.size(); at += chunk) {
        p.core.Receive(stream.data() + at, std::min(chunk, stream.size() - at), p.now);
      }
      EXPECT_EQ(p.Settle(), c.expected);
      // Scanning still parses, so the records hold the image and the request and no third command.
      ASSERT_EQ(p.core.Commands().size(), 2u);
      EXPECT_EQ(p.core.Commands()[0].name, "GS v 0");
    }
  }
}

TEST(PrinterCore, ProcessIdentifierAnsweredOnlyAfterWhatCameBefore) {
  Printer p;
  p.core.SetCoverOpen(true, p.now);
  Bytes job{'T', 'o', 't', 'a', 'l', 0x0A};
  job.insert(job.end(), kPidRequest.begin(), kPidRequest.end());
  // Cover open: nothing prints and the request waits; real-time requests are still answered.
  EXPECT_EQ(p.Send(job), Bytes{});
  EXPECT_TRUE(p.core.PrintedLines().empty());
  // Real-time DLE EOT 2 is answered at once, with the cover-open value from the status table.
  EXPECT_EQ(p.Send(kStatus2), Bytes{0x16});
  p.core.SetCoverOpen(false, p.now);
  // Closing the cover releases the queue in order: the text prints, then the process ID reply goes
  // out.
  EXPECT_EQ(p.Settle(), kPidReply);
  EXPECT_EQ(p.core.PrintedLines(), std::vector<std::string>{"Total"});

  Printer impact(Model::Impact);
  // The impact model answers the same request with one byte instead of the reply block.
  EXPECT_EQ(impact.Send(kPidRequest), Bytes{0x0D});
  // Paper end holds the request as well, until paper is loaded.
  Printer paper;
  paper.core.SetPaper(Paper::End, paper.now);
  EXPECT_EQ(paper.Send(kPidRequest), Bytes{});
  paper.core.SetPaper(Paper::Ok, paper.now);
  EXPECT_EQ(paper.Settle(), kPidReply);
}

// A lost answer is the printer's answer alone: what came before the request still prints, the
// next request is answered again.
TEST(PrinterCore, ProcessIdentifierAnswersLostOnlyAsManyAsAsked) {
  Printer p;
  // One answer is to be dropped; the budget counts down as answers are lost.
  p.core.SetProcessIdAnswerLoss(1);
  Bytes job{'A', 0x0A};
  job.insert(job.end(), kPidRequest.begin(), kPidRequest.end());
  EXPECT_EQ(p.Send(job), Bytes{});
  // The text before the request still printed, although its answer was lost.
  EXPECT_EQ(p.core.PrintedLines(), std::vector<std::string>{"A"});
  EXPECT_EQ(p.core.ProcessIdAnswersLost(), 1u);
  EXPECT_EQ(p.Send(kPidRequest), kPidReply);
  EXPECT_EQ(p.core.ProcessIdReplies(), 1u);
  // The loss budget is spent, so the second request got a normal reply.
  EXPECT_EQ(p.core.ProcessIdAnswerLoss(), 0u);
}

// Held answers wait, counted as answered, and leave together as one reply when the hold ends;
// switching off loses them.
TEST(PrinterCore, HeldProcessIdentifierAnswersLeaveTogether) {
  Printer p;
  p.core.HoldProcessIdAnswers(true, p.now);
  Bytes two{'A', 0x0A};
  two.insert(two.end(), kPidRequest.begin(), kPidRequest.end());
  two.insert(two.end(), kPidRequest.begin(), kPidRequest.end());
  EXPECT_EQ(p.Send(two), Bytes{});
  // Both answers already count as replies while they are held.
  EXPECT_EQ(p.core.ProcessIdReplies(), 2u);
  p.core.HoldProcessIdAnswers(false, p.now);
  Bytes both = kPidReply;
  both.insert(both.end(), kPidReply.begin(), kPidReply.end());
  // Releasing the hold sends the two replies back to back, in request order.
  EXPECT_EQ(p.Settle(), both);

  p.core.HoldProcessIdAnswers(true, p.now);
  EXPECT_EQ(p.Send(kPidRequest), Bytes{});
  // A power cycle during the hold discards the held answer, so the release sends nothing.
  p.core.SetPower(false, p.now);
  p.core.SetPower(true, p.now);
  p.core.HoldProcessIdAnswers(false, p.now);
  EXPECT_EQ(p.Settle(), Bytes{});
}

// One kick command, the pin the drawer hangs on, and the expected Kicks record: the pin driven,
// the pulse length and whether the drawer opens.
struct KickCase {
  const char* what;
  int drawerPin;
  Bytes kick;
  bool jammed;
  int pin;
  unsigned onMs;
  bool opens;
};

TEST(PrinterCore, DrawerOpensAfterTheDelayOnlyForAWorkingPulseOnItsPin) {
  // ESC p m t1 t2 picks pin 2 for m 0 or '0' and pin 5 for m 1 or '1', with an on time of t1 x 2
  // ms: 0x32 gives 100 ms and 0xFF gives 510 ms. An m of '2' names no pin and is recorded as pin
  // 0, and a t1 of 0 gives no pulse. DLE DC4 1 0 2 gives 2 x 100 = 200 ms.
  const KickCase cases[] = {
      {"pin 2, ESC p '0'", 2, {0x1B, 0x70, 0x30, 0x32, 0x64}, false, 2, 100, true},
      {"pin 2, ESC p 0", 2, {0x1B, 0x70, 0x00, 0x32, 0x64}, false, 2, 100, true},
      {"pin 5 kick, drawer on pin 2", 2, {0x1B, 0x70, 0x31, 0x32, 0x64}, false, 5, 100, false},
      {"pin 5, ESC p '1'", 5, {0x1B, 0x70, 0x31, 0xFF, 0xFF}, false, 5, 510, true},
      {"zero on time", 2, {0x1B, 0x70, 0x30, 0x00, 0x64}, false, 2, 0, false},
      {"jammed", 2, {0x1B, 0x70, 0x30, 0x32, 0x64}, true, 2, 100, false},
      {"no such pin", 2, {0x1B, 0x70, 0x32, 0x32, 0x64}, false, 0, 100, false},
      {"real-time pulse", 2, {0x10, 0x14, 0x01, 0x00, 0x02}, false, 2, 200, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Printer p;
    p.core.SetDrawerPin(c.drawerPin);
    p.core.SetKickDelayMs(300);
    p.core.SetDrawerJammed(c.jammed);
    // A settle of 0 keeps the clock at the moment the kick arrived, so the 300 ms delay is
    // measured from here.
    p.Send(c.kick, 0);
    ASSERT_EQ(p.core.Kicks().size(), 1u);
    EXPECT_EQ(p.core.Kicks()[0].pin, c.pin);
    EXPECT_EQ(p.core.Kicks()[0].onMs, c.onMs);
    EXPECT_EQ(p.core.Kicks()[0].opens, c.opens);
    // After 299 ms the drawer is still closed; one more ms reaches the delay exactly.
    p.Settle(299);
    EXPECT_FALSE(p.core.State().drawerOpen) << "before the delay";
    p.Settle(1);
    EXPECT_EQ(p.core.State().drawerOpen, c.opens);
    // The drawer shows in DLE EOT 1 as 0x12 when open and 0x16 when closed, as in the status
    // table.
    EXPECT_EQ(p.Send(kStatus1), Bytes{uint8_t(c.opens ? 0x12 : 0x16)});
  }
}

TEST(PrinterCore, PowerOffIsSilentAndForgetsAutomaticStatusBack) {
  Printer p;
  EXPECT_EQ(p.Send(kAsbOn).size(), 4u);
  p.core.SetPower(false, p.now);
  // Nothing is counted as received while the power is off, so this count must not move.
  const uint64_t before = p.core.ReceivedCount();
  EXPECT_EQ(p.Send(kStatus1), Bytes{});
  EXPECT_EQ(p.Send({'l', 'o', 's', 't', 0x0A, 0x1B, 0x70, 0x30, 0x32, 0x64}), Bytes{});
  EXPECT_EQ(p.core.ReceivedCount(), before);
  EXPECT_TRUE(p.core.Kicks().empty());
  p.core.SetCoverOpen(true, p.now);
  EXPECT_EQ(p.Settle(), Bytes{});

  p.core.SetPower(true, p.now);
  // After power on, real-time requests are answered again at once.
  EXPECT_EQ(p.Send(kStatus2), Bytes{0x16});
  p.core.SetCoverOpen(false, p.now);
  EXPECT_EQ(p.Settle(), Bytes{}) << "automatic status back must be switched on again";
  // Text sent while the power was off was never taken, so nothing prints.
  EXPECT_TRUE(p.core.PrintedLines().empty());
}

TEST(PrinterCore, PowerCycleDropsAHalfReceivedCommand) {
  Printer p;
  // The header promises 0x40 bytes by 0x40 rows, 4096 bytes, but only one data byte arrives. If
  // power on kept this command, the next DLE EOT 1 would be eaten as image data.
  p.Send({0x1D, 0x76, 0x30, 0x00, 0x40, 0x00, 0x40, 0x00, 0x00});
  p.core.SetPower(false, p.now);
  p.core.SetPower(true, p.now);
  EXPECT_EQ(p.Send(kStatus1), Bytes{0x16});
}

TEST(PrinterCore, IdentityAnswerPerMode) {
  // Random bytes that spell DLE EOT 1 check that the core treats them as part of the challenge and
  // not as a request.
  const uint8_t random[kIdentityRandomSize] = {0x10, 0x04, 0x01};
  const IdentityChallenge challenge = MakeIdentityChallenge(random);
  const IdentityAnswer expected = ExpectedIdentityAnswer(challenge);
  const Bytes sent(challenge.begin(), challenge.end());
  struct Case {
    IdentityMode mode;
    bool replies;
    bool passes;
  } cases[] = {{IdentityMode::Ok, true, true},
               {IdentityMode::Wrong, true, false},
               {IdentityMode::None, false, false}};
  for (const auto& c : cases) {
    Printer p;
    p.core.SetIdentity(c.mode);
    const Bytes reply = p.Send(sent);
    // Ok and Wrong both reply, but only Ok carries the right answer; None stays silent.
    EXPECT_EQ(!reply.empty(), c.replies);
    EXPECT_EQ(FindIdentityAnswer(reply.data(), reply.size(), expected), c.passes);
    // A challenge must print nothing, neither a finished line nor a partial one.
    EXPECT_TRUE(p.core.PrintedLines().empty() && p.core.CurrentLine().empty()) << "nothing printed";
  }
  // Wrong once: the first answer fails, the next passes.
  Printer p;
  // WrongOnce spoils only the first answer.
  p.core.SetIdentity(IdentityMode::WrongOnce);
  Bytes reply = p.Send(sent);
  EXPECT_FALSE(FindIdentityAnswer(reply.data(), reply.size(), expected));
  reply = p.Send(sent);
  EXPECT_TRUE(FindIdentityAnswer(reply.data(), reply.size(), expected));
}

TEST(PrinterCore, LateSplitAndNoisyReplies) {
  Printer p;
  p.core.SetReplyDelayMs(500);
  EXPECT_EQ(p.Send(kStatus1, 400), Bytes{}) << "not before the delay";
  // With a 500 ms delay nothing is due after 400 ms; another 200 ms, 600 in all, brings the reply.
  EXPECT_EQ(p.Settle(200), Bytes{0x16});

  p.core.SetReplyDelayMs(0);
  p.core.SetSplitMs(50);
  p.Send(kPidRequest, 0);
  Bytes got = p.Settle(10);
  // With a 50 ms split the reply leaves in parts; after 10 ms only the first byte has gone out.
  EXPECT_EQ(got, Bytes{0x37});
  // Garbage injected now lands inside the reply.
  p.core.Inject({0xEE, 0xEE}, p.now);
  for (int i = 0; i < 10; ++i) {
    const Bytes more = p.Settle(50);
    got.insert(got.end(), more.begin(), more.end());
  }
  // The injected bytes go out before the rest of the split reply, and the remaining bytes follow
  // over the ten settles.
  EXPECT_EQ(got, (Bytes{0x37, 0xEE, 0xEE, 0x22, 0x46, 0x46, 0x46, 0x46, 0x00}));

  Printer noisy;
  noisy.core.SetReplyPrefix({0x14, 0x00, 0x00, 0x00});
  // The reply prefix is sent in front of the one-byte reply.
  EXPECT_EQ(noisy.Send(kStatus4), (Bytes{0x14, 0x00, 0x00, 0x00, 0x12}));
}

TEST(PrinterCore, RepliesWaitForTheWire) {
  Printer p;
  p.core.SetBaud(1200);  // 8.3 ms a byte
  p.Send(kPidRequest, 0);
  EXPECT_EQ(p.Settle(50), Bytes{}) << "7 bytes take 58 ms at 1200 baud";
  // After 100 ms the whole 7-byte reply has crossed the wire.
  EXPECT_EQ(p.Settle(50), kPidReply);
}

// A power cut set up by a byte count lands inside a job, whatever chunks the bytes come in: the
// bytes before it are taken, the rest of the job is lost with the power, and nothing answers.
TEST(PrinterCore, PowerCutsOutAfterTheGivenByteCount) {
  const std::string job = "first line\nsecond line\n";  // the cut comes inside "second"
  struct Case {
    const char* what;
    std::vector<size_t> chunks;
  } cases[] = {
      {"one chunk", {job.size()}},
      {"the cut at a chunk's end", {14, job.size() - 14}},
      {"byte by byte", std::vector<size_t>(job.size(), 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Printer p;
    // The first 14 bytes are "first line\n" (11) and "sec"; the cut comes after the 14th byte
    // however the job is split.
    p.core.SetPowerOffAfter(14);
    EXPECT_EQ(p.core.PowerOffAfter(), 14u);
    size_t at = 0;
    for (size_t n : c.chunks) {
      p.core.Receive(reinterpret_cast<const uint8_t*>(job.data()) + at, n, p.now);
      at += n;
    }
    EXPECT_FALSE(p.core.PowerOn());
    EXPECT_EQ(p.core.ReceivedCount(), 14u);
    EXPECT_EQ(p.core.PrintedLines(), std::vector<std::string>{"first line"});
    // The partial "sec" went with the power, so the current line is empty.
    EXPECT_EQ(p.core.CurrentLine(), "");
    EXPECT_EQ(p.Send(kStatus1), Bytes{}) << "switched off: silent";
    // Once the cut fires it is spent and reads as 0.
    EXPECT_EQ(p.core.PowerOffAfter(), 0u);
    p.core.SetPower(true, p.now);
    p.Send({'x', 0x0A});
    EXPECT_EQ(p.core.PrintedLines(), (std::vector<std::string>{"first line", "x"}));
  }
  // Switching by hand cancels a cut not yet reached.
  Printer p;
  p.core.SetPowerOffAfter(5);
  // Switching the power on by hand clears the pending cut at 5 bytes, so all seven bytes are
  // taken.
  p.core.SetPower(true, p.now);
  p.Send({'a', 'b', 'c', 'd', 'e', 'f', 0x0A});
  EXPECT_TRUE(p.core.PowerOn());
  EXPECT_EQ(p.core.PrintedLines(), std::vector<std::string>{"abcdef"});
}

TEST(PrinterCore, TextIsCollectedPerLine) {
  Printer p;
  // LF and the first ESC d 3 each close a line, but the second ESC d 3 adds no blank line. CR LF
  // closes "d" once, GS V closes "e", and "f" stays open.
  p.Send({'a',  'b', 0x0A, 0x0A, 'c', 0x1B, 0x64, 0x03, 0x1B, 0x64,
          0x03, 'd', 0x0D, 0x0A, 'e', 0x1D, 0x56, 0x42, 0x00, 'f'});
  EXPECT_EQ(p.core.PrintedLines(), (std::vector<std::string>{"ab", "", "c", "d", "e"}));
  EXPECT_EQ(p.core.CurrentLine(), "f");
}

TEST(PrinterCore, DownloadedImageIsLostByInitialiseAndPowerOff) {
  // GS * with x 1 and y 1 carries 1 x 1 x 8 = 8 data bytes, which define the image that GS / 0
  // prints.
  const Bytes download{0x1D, 0x2A, 0x01, 0x01, 1, 2, 3, 4, 5, 6, 7, 8};
  const Bytes print{0x1D, 0x2F, 0x00};
  struct Case {
    const char* what;
    std::function<void(Printer&)> between;
    bool printed;
  } cases[] = {
      {"nothing between", [](Printer&) {}, true},
      {"text between",
       [](Printer& p) {
         p.Send({'a', 0x0A});
       },
       true},
      {"ESC @ between",
       [](Printer& p) {
         p.Send({0x1B, 0x40});
       },
       false},
      {"power cycle between",
       [](Printer& p) {
         p.core.SetPower(false, p.now);
         p.core.SetPower(true, p.now);
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Printer p;
    p.Send(download);
    c.between(p);
    p.Send(print);
    // Text leaves the downloaded image in place, while ESC @ and a power cycle remove it, so GS /
    // then counts as missing.
    EXPECT_EQ(p.core.ImagesPrinted(), c.printed ? 1u : 0u);
    EXPECT_EQ(p.core.ImagesMissing(), c.printed ? 0u : 1u);
  }
}

TEST(PrinterCore, InitialiseKeepsAutomaticStatusBack) {
  Printer p;
  p.Send(kAsbOn);
  // ESC @ resets the printer but leaves automatic status back on, so the cover change still sends
  // a block.
  p.Send({0x1B, 0x40});
  p.core.SetCoverOpen(true, p.now);
  EXPECT_EQ(p.Settle(), (Bytes{0x3C, 0, 0, 0}));
}

TEST(PrinterCore, ClearingTheBuffersDropsWaitingCommands) {
  Printer p;
  p.core.SetCoverOpen(true, p.now);
  p.Send({'x', 0x0A});
  EXPECT_EQ(p.Send({0x10, 0x14, 0x08, 0x01, 0x03, 0x14, 0x01, 0x06, 0x02, 0x08}),
            (Bytes{0x37, 0x25, 0x00}));
  p.core.SetCoverOpen(false, p.now);
  p.Settle();
  // The queued line was dropped, so closing the cover prints nothing.
  EXPECT_TRUE(p.core.PrintedLines().empty());
}

}  // namespace
}  // namespace sim
}  // namespace escpos
