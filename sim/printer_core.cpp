/*
 * Simulates the printer behind the link: Receive records the host's bytes, optionally scans them
 * for real-time status requests, and feeds the parser, whose commands OnCommand records and then
 * answers at once (real-time), holds while the printer is offline, or executes. Every answer goes
 * through Reply into a queue of pending output with due times; the front end asks NextDueMs when
 * to wake and TakeDueOutput for the bytes whose time has come. Drawer kicks start timers that open
 * the drawer later. The Set methods change the printer's state, and StateChanged then sends
 * automatic status back and releases held commands. Each entry point first calls Advance with the
 * current time so that due timers fire before anything else happens.
 */
#include "sim/printer_core.h"

#include <algorithm>
#include <limits>

#include "sim/describe.h"
#include "transport/protocol/identity.h"

namespace escpos {
namespace sim {
namespace {

// No reply leaves sooner than this after its request: a wire is never instantaneous.
constexpr uint64_t kMinReplyMs = 2;
// Records are kept for tests; a long run (the demo) keeps the newest part of each.
constexpr size_t kKeepBytes = size_t(16) << 20;
// When a record grows past its limit, KeepNewest cuts it to the newest half of the limit, not to
// the limit, so the erase happens rarely: for entries, 100001 items become 50000.
constexpr size_t kKeepEntries = 100000;

template <typename T>
void KeepNewest(std::vector<T>& v, size_t limit) {
  if (v.size() > limit)
    v.erase(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() - limit / 2));
}

bool Is(const ParsedCommand& c, const char* name) { return c.name == name; }

// Kick modes 0 and 1 arrive as a binary value or as an ASCII digit; any other mode gives pin 0,
// which never opens the drawer.
int PinOfKickMode(uint8_t m) {
  if (m == 0 || m == '0') return 2;
  if (m == 1 || m == '1') return 5;
  return 0;
}

}  // namespace

// The last status block starts as the current state, so StateChanged reports only later changes.
PrinterCore::PrinterCore(Model model) : model_(model) { lastBlock_ = StatusBlock(state_); }

void PrinterCore::Receive(const uint8_t* data, size_t count, uint64_t nowMs) {
  Advance(nowMs);
  if (!powerOn_ || count == 0) return;
  // powerOffAfter_ counts the bytes still taken before a planned power cut. With 5 left and 8
  // arriving, only 5 are taken and the power goes off. With 10 left, 2 remain afterwards.
  const bool cut = powerOffAfter_ != 0 && powerOffAfter_ <= count;
  if (cut) count = static_cast<size_t>(powerOffAfter_);
  else if (powerOffAfter_ != 0) powerOffAfter_ -= count;
  received_.insert(received_.end(), data, data + count);
  KeepNewest(received_, kKeepBytes);
  receivedCount_ += count;
  // Scanning runs before streamOffset_ moves, because Scan works out the offsets of its finds from
  // the offset of the chunk's first byte.
  if (scanRealTime_) Scan(data, count);
  streamOffset_ += count;
  parser_.Feed(data, count, [this](ParsedCommand&& c) { OnCommand(std::move(c)); });
  if (cut) {
    Note("# power cut after byte " + std::to_string(receivedCount_));
    SetPower(false, nowMs);
  }
}

void PrinterCore::Scan(const uint8_t* data, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const uint8_t b = data[i];
    // The two-byte window carries over between chunks, so a request split across two reads is
    // still found. Example: a chunk at offset 100 holding 10 04 01 is found at i = 2, giving
    // offset 100.
    if (window_[0] == 0x10 && window_[1] == 0x04 && b >= 1 && b <= 4) {
      const uint64_t at = streamOffset_ + i - 2;
      scanned_.push_back(at);
      Note("# status request found at byte " + std::to_string(at));
      ExecuteRealTime(ParsedCommand{"DLE EOT", {0x10, 0x04, b}, true});
    }
    window_[0] = window_[1];
    window_[1] = b;
  }
}

void PrinterCore::OnCommand(ParsedCommand&& c) {
  // parsedOffset_ is the offset of this command's first byte in the stream; it is compared with
  // the offsets Scan recorded.
  const uint64_t at = parsedOffset_;
  parsedOffset_ += c.bytes.size();
  Record(c);
  while (!scanned_.empty() && scanned_.front() < at) scanned_.pop_front();  // found inside data
  // A request already answered by the scan is not answered a second time when the parser reaches
  // it.
  if (!scanned_.empty() && scanned_.front() == at && c.name == "DLE EOT") {
    scanned_.pop_front();  // answered when it arrived
    return;
  }
  if (c.realTime) {
    ExecuteRealTime(c);
  } else if (state_.Offline() || !held_.empty()) {
    Note("   (waits until the printer is online)");
    held_.push_back(std::move(c));
  } else {
    Execute(c);
  }
}

void PrinterCore::Record(const ParsedCommand& c) {
  Note("<- " + DescribeCommand(c.name, c.bytes));
  // Consecutive text pieces are merged into one record, so a text split across reads shows up as
  // one command.
  if (Is(c, "TEXT") && !commands_.empty() && commands_.back().name == "TEXT") {
    auto& b = commands_.back().bytes;
    b.insert(b.end(), c.bytes.begin(), c.bytes.end());
    return;
  }
  commands_.push_back(RecordedCommand{c.name, c.bytes});
  KeepNewest(commands_, kKeepEntries);
}

void PrinterCore::ExecuteRealTime(const ParsedCommand& c) {
  const auto& b = c.bytes;
  if (Is(c, "DLE EOT")) {
    switch (b[2]) {
      case 1: Reply({PrinterStatusByte(state_)}); break;
      case 2: Reply({OfflineStatusByte(state_)}); break;
      case 3: Reply({ErrorStatusByte(state_)}); break;
      case 4: Reply({PaperStatusByte(state_)}); break;
      default: break;
    }
  } else if (Is(c, "DLE DC4")) {
    if (b[2] == 1) {
      // The pulse time here is b[4] × 100 ms: for example, b[4] = 3 gives 300 ms on, with no off
      // time.
      Kick(PinOfKickMode(b[3]), 100u * b[4], 0);
    } else if (b[2] == 8) {
      // Clear the buffers: waiting commands and the unprinted line are dropped.
      held_.clear();
      line_.clear();
      // Unlike ESC @, this leaves imageDownloaded_ as it is.
      Reply({0x37, 0x25, 0x00});
    }
  }
}

void PrinterCore::Execute(const ParsedCommand& c) {
  const auto& b = c.bytes;
  if (Is(c, "TEXT")) {
    line_.append(b.begin(), b.end());
  } else if (Is(c, "HT")) {
    line_ += '\t';
  } else if (Is(c, "LF")) {
    // LF prints a line even if it is empty; the feed and cut commands below only end a line that
    // has text.
    EndLine(true);
  } else if (Is(c, "FF") || Is(c, "ESC FF") || Is(c, "ESC d") || Is(c, "ESC J") || Is(c, "GS V") ||
             Is(c, "ESC i") || Is(c, "ESC m")) {
    EndLine(false);
  } else if (Is(c, "ESC @")) {
    // Initialise: the unprinted line and the downloaded image are gone. Automatic status back
    // stays as it was set.
    line_.clear();
    imageDownloaded_ = false;
  } else if (Is(c, "GS *")) {
    imageDownloaded_ = true;
  } else if (Is(c, "GS /")) {
    EndLine(false);
    if (imageDownloaded_) {
      ++imagesPrinted_;
    } else {
      ++imagesMissing_;
      Note("# GS / without a downloaded image: nothing printed");
    }
  } else if (Is(c, "ESC p")) {
    // ESC p times are in units of 2 ms: on 50 and off 100 give 100 ms on and 200 ms off.
    Kick(PinOfKickMode(b[2]), 2u * b[3], 2u * b[4]);
  } else if (Is(c, "GS a")) {
    asbItems_ = b[2];
    // Enabling ASB takes a fresh block as the base, and any non-zero item mask answers once at
    // once with the full block.
    lastBlock_ = StatusBlock(state_);
    if (asbItems_ != 0) Reply({lastBlock_.begin(), lastBlock_.end()});
  } else if (Is(c, "GS ( H")) {
    if (IsIdentityChallenge(b.data(), b.size())) {
      IdentityChallenge challenge;
      std::copy(b.begin(), b.end(), challenge.begin());
      IdentityReply reply = MakeIdentityReply(challenge);
      if (identity_ == IdentityMode::Wrong || identity_ == IdentityMode::WrongOnce) {
        // The answer bytes after the two-byte header are altered, so the host sees a reply of the
        // right form with content that does not match. WrongOnce does this once and then behaves
        // like Ok.
        for (size_t i = 2; i < 2 + kIdentityAnswerSize; ++i) reply[i] ^= 0xA5;
        if (identity_ == IdentityMode::WrongOnce) identity_ = IdentityMode::Ok;
      }
      if (identity_ != IdentityMode::None) Reply({reply.begin(), reply.end()});
    } else if (b.size() == 11 && b[5] == 0x30 && b[6] == 0x30) {
      // Process identifier: sent once everything before it was printed, which is now.
      if (pidLoss_ != 0) {
        // pidLoss_ counts the answers still to be dropped; each dropped one is counted in
        // pidLost_.
        --pidLoss_;
        ++pidLost_;
        Note("# process-identifier answer lost");
        return;
      }
      ++pidReplies_;
      const std::vector<uint8_t> answer =
          model_ == Model::Thermal ? std::vector<uint8_t>{0x37, 0x22, b[7], b[8], b[9], b[10], 0x00}
                                   : std::vector<uint8_t>{0x0D};
      // While answers are held, they collect in heldAnswers_ until HoldProcessIdAnswers(false)
      // sends them as one reply.
      if (pidHold_) heldAnswers_.insert(heldAnswers_.end(), answer.begin(), answer.end());
      else Reply(answer);
    }
  } else if (Is(c, "GS r")) {
    if (b[2] == 1 || b[2] == '1') {
      // GS r 1 answers 0x0F at paper end, 0x03 near the end, and 0x00 otherwise.
      const uint8_t v = state_.paper == Paper::End       ? 0x0F
                        : state_.paper == Paper::NearEnd ? 0x03
                                                         : 0x00;
      Reply({v});
    } else if (b[2] == 2 || b[2] == '2') {
      Reply({static_cast<uint8_t>(state_.PinThreeHigh() ? 0x01 : 0x00)});
    }
  } else if (Is(c, "GS I")) {
    const uint8_t n = b[2];
    if (n == 1 || n == '1') Reply({0x20});
    else if (n == 2 || n == '2')
      Reply({static_cast<uint8_t>(model_ == Model::Thermal ? 0x02 : 0x00)});
    else if (n == 3 || n == '3') Reply({0x10});
    else if (n >= 65 && n <= 69) {
      // Only 66 and 67 give text; 65, 68 and 69 get 0x5F followed directly by the terminating
      // 0x00.
      std::string text = n == 66 ? "SIMULATED" : n == 67 ? "ESCPOS-SIM" : "";
      std::vector<uint8_t> r{0x5F};
      r.insert(r.end(), text.begin(), text.end());
      r.push_back(0x00);
      Reply(r);
    }
  }
}

void PrinterCore::EndLine(bool evenIfEmpty) {
  if (line_.empty() && !evenIfEmpty) return;
  printed_.push_back(line_);
  KeepNewest(printed_, kKeepEntries);
  line_.clear();
}

void PrinterCore::Kick(int pin, unsigned onMs, unsigned offMs) {
  DrawerKick k;
  k.pin = pin;
  k.onMs = onMs;
  k.offMs = offMs;
  // A zero-length pulse moves nothing; a jammed drawer stays shut whatever the pulse.
  k.opens = pin != 0 && pin == drawerPin_ && onMs > 0 && !drawerJammed_;
  kicks_.push_back(k);
  Note("# drawer kick pin " + std::to_string(pin) + ", " + std::to_string(onMs) + " ms" +
       (k.opens ? "" : " (drawer does not move)"));
  // The drawer does not open now: a timer opens it kickDelayMs_ later, in Advance.
  if (k.opens) timers_.push_back(Timer{now_ + kickDelayMs_, true});
}

void PrinterCore::Reply(const std::vector<uint8_t>& bytes) {
  if (!powerOn_) return;
  std::vector<uint8_t> all = replyPrefix_;
  all.insert(all.end(), bytes.begin(), bytes.end());
  // A reply is due 2 ms plus the configured delay after now, plus its time on the wire at 10 bits
  // per byte, rounded up. For 3 bytes at 9600 baud that is (30000 + 9599) / 9600 = 4 ms more.
  uint64_t due = now_ + kMinReplyMs + replyDelayMs_;
  if (baud_ > 0) due += (all.size() * 10 * 1000 + baud_ - 1) / baud_;
  // A reply is never due before one already queued, so answers leave in the order they were made.
  if (!out_.empty()) due = std::max(due, out_.back().dueMs);
  Note("-> " + Hex(all));
  if (splitMs_ == 0) {
    out_.push_back(Pending{due, std::move(all)});
    return;
  }
  // With splitMs_ set, each byte is a separate entry, splitMs_ apart, so the host receives the
  // reply in pieces.
  for (size_t i = 0; i < all.size(); ++i) out_.push_back(Pending{due + i * splitMs_, {all[i]}});
}

void PrinterCore::Inject(const std::vector<uint8_t>& bytes, uint64_t nowMs) {
  now_ = std::max(now_, nowMs);
  Note("-> (injected) " + Hex(bytes));
  // Injected bytes go to the front of the queue, due at nowMs, ahead of any replies already
  // waiting.
  out_.push_front(Pending{nowMs, bytes});
}

void PrinterCore::Advance(uint64_t nowMs) {
  now_ = std::max(now_, nowMs);
  bool opened = false;
  for (auto it = timers_.begin(); it != timers_.end();) {
    if (it->dueMs <= now_) {
      opened = opened || it->opensDrawer;
      it = timers_.erase(it);
    } else {
      ++it;
    }
  }
  // An opening timer has no effect while the power is off, while the drawer is jammed, or if the
  // drawer is already open; only a real change calls StateChanged.
  if (opened && powerOn_ && !drawerJammed_ && !state_.drawerOpen) {
    state_.drawerOpen = true;
    Note("# drawer opened");
    StateChanged();
  }
}

uint64_t PrinterCore::NextDueMs() const {
  // With nothing pending, the result is the largest uint64_t, which means there is nothing to wake
  // for.
  uint64_t next = std::numeric_limits<uint64_t>::max();
  for (const auto& p : out_) next = std::min(next, p.dueMs);
  for (const auto& t : timers_) next = std::min(next, t.dueMs);
  return next;
}

std::vector<uint8_t> PrinterCore::TakeDueOutput(uint64_t nowMs) {
  Advance(nowMs);
  std::vector<uint8_t> bytes;
  // Output stops at the first entry not yet due, even if a later entry is due; entries are taken
  // only in queue order.
  while (!out_.empty() && out_.front().dueMs <= nowMs) {
    bytes.insert(bytes.end(), out_.front().bytes.begin(), out_.front().bytes.end());
    out_.pop_front();
  }
  sent_.insert(sent_.end(), bytes.begin(), bytes.end());
  KeepNewest(sent_, kKeepBytes);
  return bytes;
}

void PrinterCore::StateChanged() {
  const auto block = StatusBlock(state_);
  const uint8_t items = ChangedStatusItems(lastBlock_, block);
  lastBlock_ = block;
  // The block is sent only if a changed item is one of the items the host enabled with GS a, and
  // only while powered.
  if (powerOn_ && (items & asbItems_) != 0) Reply({block.begin(), block.end()});
  // A change that brings the printer back online runs the commands held while it was offline.
  DrainHeld();
}

void PrinterCore::DrainHeld() {
  if (powerOn_ && !held_.empty() && !state_.Offline()) {
    Note("# online again: " + std::to_string(held_.size()) + " waiting commands run");
  }
  while (powerOn_ && !held_.empty() && !state_.Offline()) {
    ParsedCommand c = std::move(held_.front());
    held_.pop_front();
    Execute(c);
  }
}

void PrinterCore::SetCoverOpen(bool open, uint64_t nowMs) {
  Advance(nowMs);
  state_.coverOpen = open;
  Note(open ? "# cover open" : "# cover closed");
  StateChanged();
}

void PrinterCore::SetPaper(Paper paper, uint64_t nowMs) {
  Advance(nowMs);
  state_.paper = paper;
  Note(paper == Paper::End       ? "# paper end"
       : paper == Paper::NearEnd ? "# paper near end"
                                 : "# paper ok");
  StateChanged();
}

void PrinterCore::SetDrawerOpen(bool open, uint64_t nowMs) {
  Advance(nowMs);
  state_.drawerOpen = open;
  Note(open ? "# drawer open" : "# drawer closed");
  StateChanged();
}

void PrinterCore::SetOnline(bool online, uint64_t nowMs) {
  Advance(nowMs);
  state_.onlineSwitch = online;
  Note(online ? "# online" : "# offline");
  StateChanged();
}

void PrinterCore::SetDrawerOpenIsPinLow(bool low, uint64_t nowMs) {
  Advance(nowMs);
  state_.drawerOpenIsPinLow = low;
  StateChanged();
}

void PrinterCore::SetFaultBlocksWithoutOfflineBit(bool without, uint64_t nowMs) {
  Advance(nowMs);
  state_.faultBlocksWithoutOfflineBit = without;
  StateChanged();
}

void PrinterCore::SetPower(bool on, uint64_t nowMs) {
  Advance(nowMs);
  // Any planned cut is cancelled whenever the power is set, even if the state does not change.
  powerOffAfter_ = 0;
  if (on == powerOn_) return;
  powerOn_ = on;
  if (!on) {
    // Switched off: whatever was in progress is lost, and automatic status back starts off.
    Note("# power off");
    asbItems_ = 0;
    out_.clear();
    heldAnswers_.clear();
    timers_.clear();
    held_.clear();
    parser_.Reset();
    // The parser restarts at the current stream position, so parsedOffset_ is moved there to keep
    // it aligned with Scan's offsets.
    parsedOffset_ = streamOffset_;
    imageDownloaded_ = false;
    scanned_.clear();
    window_[0] = window_[1] = 0;
    line_.clear();
  } else {
    Note("# power on");
    // At power on, the current state becomes the base for later ASB comparisons; ASB itself stays
    // off until the host enables it again.
    lastBlock_ = StatusBlock(state_);
  }
}

void PrinterCore::HoldProcessIdAnswers(bool hold, uint64_t nowMs) {
  Advance(nowMs);
  pidHold_ = hold;
  if (hold || heldAnswers_.empty()) return;
  Reply(heldAnswers_);
  heldAnswers_.clear();
}

// This clears only the records and counters. Printer state, pending output, held commands and
// timers stay.
void PrinterCore::Clear() {
  commands_.clear();
  printed_.clear();
  line_.clear();
  kicks_.clear();
  received_.clear();
  sent_.clear();
  receivedCount_ = 0;
  pidReplies_ = 0;
  pidLost_ = 0;
  imagesPrinted_ = 0;
  imagesMissing_ = 0;
}

void PrinterCore::Note(const std::string& text) {
  if (transcript_) transcript_(text);
}

}  // namespace sim
}  // namespace escpos
