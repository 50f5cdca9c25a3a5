/*
 * Turns text control lines into actions on a simulated printer core and on the link it is served
 * over. Execute splits a line into words and dispatches on the first one, either to Set, Get and
 * Wait or to short verbs it handles itself. Each returns a ControlReply, which Render turns into
 * "= " data lines followed by "ok" or "err ...". Set checks every value before calling PrinterCore
 * or LinkControls, and settings that belong to the link fail when no link was given or the link
 * refuses them. Wait never blocks: it returns a predicate over the core and a time limit for the
 * caller to poll. The interpreter keeps the cts, dsr, modemhold and stall flags and the power
 * state it last published, which PublishModemLines compares against after power or line changes.
 */
#include "sim/control_interpreter.h"

#include <cstdlib>
#include <sstream>

#include "sim/describe.h"

namespace escpos {
namespace sim {
namespace {

// A reply with no data and an empty error renders as the single line "ok".
ControlReply Ok() { return ControlReply{}; }
ControlReply Err(const std::string& why) {
  ControlReply r;
  r.error = why;
  return r;
}

// Only plain decimal up to ten characters and not above `max` is accepted: "600001" with max
// 600000 fails, and "12x" fails because strtoul stops at 'x'. A leading '-' is refused outright,
// since strtoul would otherwise wrap "-1" to a huge value.
bool ParseNumber(const std::string& s, unsigned long max, unsigned long* out) {
  if (s.empty() || s.size() > 10) return false;
  char* end = nullptr;
  const unsigned long v = std::strtoul(s.c_str(), &end, 10);
  if (*end != '\0' || s[0] == '-' || v > max) return false;
  *out = v;
  return true;
}

// Accepts "on"/"1" and "off"/"0"; the comma expression stores the flag and then yields true.
bool ParseOnOff(const std::string& s, bool* out) {
  if (s == "on" || s == "1") return *out = true, true;
  if (s == "off" || s == "0") return *out = false, true;
  return false;
}

// Splits on any whitespace, so a blank line gives an empty list, which Execute reports as "empty
// command".
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> w;
  std::string s;
  while (in >> s) w.push_back(s);
  return w;
}

// The rest of the line after the first `skip` words (hex data may contain blanks).
std::string Rest(const std::string& line, size_t skip) {
  size_t at = 0;
  // Each pass skips blanks and then one word. Example: Rest("inject 1b 40", 1) stops at the blank
  // after "inject", then returns "1b 40". A line with no more than `skip` words returns "".
  for (size_t i = 0; i < skip; ++i) {
    at = line.find_first_not_of(" \t", at);
    at = line.find_first_of(" \t", at);
    if (at == std::string::npos) return "";
  }
  const size_t start = line.find_first_not_of(" \t", at);
  return start == std::string::npos ? "" : line.substr(start);
}

// Text returned by "help", one data line per entry; dispatch does not read this table.
const char* kHelp[] = {"set cover open|closed",
                       "set paper ok|near|end",
                       "set drawer open|closed",
                       "set jam on|off",
                       "set pin 2|5",
                       "set sense low|high",
                       "set kickdelay MS",
                       "set power on|off",
                       "set power off after N",
                       "set online on|off",
                       "set identity ok|wrong|none|wrong-once",
                       "set model thermal|impact",
                       "set realtime parse|scan",
                       "set delay MS",
                       "set split MS",
                       "set pidloss N",
                       "set pidhold on|off",
                       "set prefix HEX|none",
                       "set stall on|off",
                       "set cts 0|1",
                       "set dsr 0|1",
                       "set modemhold on|off",
                       "set baud N",
                       "set accept on|off",
                       "set flow on|off",
                       "set plug on|off",
                       "drop [fin|rst]",
                       "kill",
                       "set blackhole on|off",
                       "get connections",
                       "set asbvalues interface|network",
                       "set window BYTES",
                       "discard",
                       "inject HEX",
                       "get printed",
                       "get line",
                       "get commands",
                       "get bytes [N]",
                       "get count",
                       "get taken",
                       "get sent",
                       "get drawer",
                       "get state",
                       "get pid",
                       "get pidlost",
                       "get images",
                       "kicks",
                       "clear",
                       "wait bytes N MS",
                       "wait lines N MS",
                       "wait kicks N MS",
                       "wait pid N MS",
                       "wait pidlost N MS",
                       "wait sent N MS",
                       "wait drawer open|closed MS",
                       "wait power on|off MS",
                       "help"};

}  // namespace

// Example: data {"open"} with no error renders "= open\nok\n"; with an error, the data lines still
// come first.
std::string ControlReply::Render() const {
  std::string s;
  for (const auto& d : data) s += "= " + d + "\n";
  s += error.empty() ? "ok\n" : "err " + error + "\n";
  return s;
}

ControlInterpreter::ControlInterpreter(PrinterCore& core, LinkControls* link)
    : core_(core), link_(link) {}

// CTS and DSR are raised only when their flag is set and the printer is powered, or when modemhold
// keeps them driven while it is off. SetPowered is called only when the power state differs from
// powered_, so repeated calls do not repeat it. Without a link nothing happens.
void ControlInterpreter::PublishModemLines() {
  if (!link_) return;
  const bool driven = core_.PowerOn() || modemHold_;
  link_->SetModemLines(cts_ && driven, dsr_ && driven);
  if (core_.PowerOn() != powered_) {
    powered_ = core_.PowerOn();
    link_->SetPowered(powered_);
  }
}

// nowMs is passed through to the core calls that record state changes; "get" and "wait" do not
// take it.
ControlReply ControlInterpreter::Execute(const std::string& line, uint64_t nowMs) {
  const auto w = Words(line);
  if (w.empty()) return Err("empty command");
  const std::string& verb = w[0];
  if (verb == "set") return Set(w, nowMs);
  if (verb == "get") return Get(w);
  if (verb == "wait") return Wait(w);
  // "kicks" is answered exactly as "get kicks".
  if (verb == "kicks") return Get({"get", "kicks"});
  if (verb == "clear") {
    core_.Clear();
    return Ok();
  }
  if (verb == "inject") {
    std::vector<uint8_t> bytes;
    // The hex is taken from the raw line rather than from the words, so blanks between bytes are
    // allowed; an empty result is refused.
    if (!ParseHex(Rest(line, 1), &bytes) || bytes.empty()) return Err("inject needs hex bytes");
    core_.Inject(bytes, nowMs);
    return Ok();
  }
  if (verb == "discard") {
    if (!link_ || !link_->DiscardUnread()) return Err("nothing to discard on this link");
    return Ok();
  }
  if (verb == "drop") {
    // No argument or "fin" uses DropClient, "rst" uses ResetClient; any other word is rejected
    // before the link is touched.
    const bool reset = w.size() >= 2 && w[1] == "rst";
    if (w.size() >= 2 && !reset && w[1] != "fin") return Err("drop [fin|rst]");
    if (!link_ || !(reset ? link_->ResetClient() : link_->DropClient()))
      return Err("no client to drop");
    return Ok();
  }
  if (verb == "kill") {
    // The printer's process dies: the kernel resets its connection, and whatever it held is
    // gone, as at a power cut; `set power on` starts it again.
    if (link_) link_->ResetClient();
    // Power goes off after the reset; publishing then lowers CTS and DSR unless modemhold is on.
    core_.SetPower(false, nowMs);
    PublishModemLines();
    return Ok();
  }
  if (verb == "help") {
    ControlReply r;
    for (const char* h : kHelp) r.data.push_back(h);
    return r;
  }
  return Err("unknown command " + verb);
}

// Needs at least three words, with the value in w[2]. Each branch checks its value and returns an
// error before changing anything, so a failed set leaves the state as it was.
ControlReply ControlInterpreter::Set(const std::vector<std::string>& w, uint64_t nowMs) {
  if (w.size() < 3) return Err("set needs a name and a value");
  const std::string& what = w[1];
  const std::string& v = w[2];
  bool on = false;
  unsigned long n = 0;
  if (what == "cover") {
    if (v != "open" && v != "closed") return Err("cover open|closed");
    core_.SetCoverOpen(v == "open", nowMs);
  } else if (what == "paper") {
    if (v == "ok") core_.SetPaper(Paper::Ok, nowMs);
    else if (v == "near") core_.SetPaper(Paper::NearEnd, nowMs);
    else if (v == "end") core_.SetPaper(Paper::End, nowMs);
    else return Err("paper ok|near|end");
  } else if (what == "drawer") {
    if (v != "open" && v != "closed") return Err("drawer open|closed");
    core_.SetDrawerOpen(v == "open", nowMs);
  } else if (what == "jam") {
    if (!ParseOnOff(v, &on)) return Err("jam on|off");
    core_.SetDrawerJammed(on);
  } else if (what == "pin") {
    if (v != "2" && v != "5") return Err("pin 2|5");
    core_.SetDrawerPin(v == "2" ? 2 : 5);
  } else if (what == "sense") {
    if (v != "low" && v != "high") return Err("sense low|high");
    core_.SetDrawerOpenIsPinLow(v == "low", nowMs);
  } else if (what == "kickdelay") {
    if (!ParseNumber(v, 600000, &n)) return Err("kickdelay MS");
    core_.SetKickDelayMs(static_cast<unsigned>(n));
  } else if (what == "power") {
    // This form needs exactly five words and N of at least 1; "set power off after 0" is an error.
    if (w.size() == 5 && v == "off" && w[3] == "after") {
      // The cut itself comes with the bytes; the front end publishes the lines then.
      if (!ParseNumber(w[4], 0xFFFFFFFFul, &n) || n == 0) return Err("power off after N");
      core_.SetPowerOffAfter(n);
      return Ok();
    }
    // Any other shape, such as "set power off now", is refused here.
    if (w.size() != 3 || !ParseOnOff(v, &on)) return Err("power on|off, power off after N");
    core_.SetPower(on, nowMs);
    PublishModemLines();
  } else if (what == "online") {
    if (!ParseOnOff(v, &on)) return Err("online on|off");
    core_.SetOnline(on, nowMs);
  } else if (what == "identity") {
    if (v == "ok") core_.SetIdentity(IdentityMode::Ok);
    else if (v == "wrong") core_.SetIdentity(IdentityMode::Wrong);
    else if (v == "none") core_.SetIdentity(IdentityMode::None);
    else if (v == "wrong-once") core_.SetIdentity(IdentityMode::WrongOnce);
    else return Err("identity ok|wrong|none|wrong-once");
  } else if (what == "model") {
    if (v != "thermal" && v != "impact") return Err("model thermal|impact");
    core_.SetModel(v == "thermal" ? Model::Thermal : Model::Impact);
  } else if (what == "realtime") {
    if (v != "parse" && v != "scan") return Err("realtime parse|scan");
    core_.SetScanRealTime(v == "scan");
  } else if (what == "delay") {
    if (!ParseNumber(v, 600000, &n)) return Err("delay MS");
    core_.SetReplyDelayMs(static_cast<unsigned>(n));
  } else if (what == "pidloss") {
    if (!ParseNumber(v, 0xFFFFFFFFul, &n)) return Err("pidloss N");
    core_.SetProcessIdAnswerLoss(n);
  } else if (what == "pidhold") {
    if (!ParseOnOff(v, &on)) return Err("pidhold on|off");
    core_.HoldProcessIdAnswers(on, nowMs);
  } else if (what == "split") {
    if (!ParseNumber(v, 600000, &n)) return Err("split MS");
    core_.SetSplitMs(static_cast<unsigned>(n));
  } else if (what == "prefix") {
    // The hex is joined from every word after "prefix", so "set prefix 1b 40" gives two bytes;
    // "none" passes an empty byte list.
    std::vector<uint8_t> bytes;
    if (v != "none") {
      std::string hex;
      for (size_t i = 2; i < w.size(); ++i) hex += w[i];
      if (!ParseHex(hex, &bytes)) return Err("prefix HEX|none");
    }
    core_.SetReplyPrefix(bytes);
  } else if (what == "asbvalues") {
    if (v != "interface" && v != "network") return Err("asbvalues interface|network");
    core_.SetFaultBlocksWithoutOfflineBit(v == "network", nowMs);
  } else if (what == "window") {
    // The limit is 16u << 20, that is 16777216 bytes.
    if (!ParseNumber(v, 16u << 20, &n)) return Err("window BYTES");
    if (!link_ || !link_->SetReceiveWindow(n)) return Err("not serving on TCP");
  } else if (what == "blackhole") {
    if (!ParseOnOff(v, &on)) return Err("blackhole on|off");
    if (link_) link_->SetBlackHole(on);
  } else if (what == "stall") {
    if (!ParseOnOff(v, &on)) return Err("stall on|off");
    // The flag is kept even without a link, so "get state" still reports it.
    stalled_ = on;
    if (link_) link_->SetStall(on);
  } else if (what == "cts" || what == "dsr") {
    if (!ParseOnOff(v, &on)) return Err(what + " 0|1");
    (what == "cts" ? cts_ : dsr_) = on;
    PublishModemLines();
  } else if (what == "modemhold") {
    if (!ParseOnOff(v, &on)) return Err("modemhold on|off");
    modemHold_ = on;
    PublishModemLines();
  } else if (what == "baud") {
    // The rate goes to the core and, when there is one, to the link as well.
    if (!ParseNumber(v, 4000000, &n)) return Err("baud N");
    core_.SetBaud(static_cast<unsigned>(n));
    if (link_) link_->SetBaud(static_cast<unsigned>(n));
  } else if (what == "flow") {
    if (!ParseOnOff(v, &on)) return Err("flow on|off");
    if (!link_ || !link_->SetFlow(on)) return Err("not serving on a pseudo-terminal");
  } else if (what == "plug") {
    if (!ParseOnOff(v, &on)) return Err("plug on|off");
    if (!link_ || !link_->SetPlugged(on)) return Err("not serving on a pseudo-terminal");
  } else if (what == "accept") {
    if (!ParseOnOff(v, &on)) return Err("accept on|off");
    if (!link_ || !link_->SetAccept(on)) return Err("not serving on TCP");
  } else {
    return Err("unknown setting " + what);
  }
  return Ok();
}

// Every successful get returns data lines and no error; an unknown name or a bad argument returns
// only an error.
ControlReply ControlInterpreter::Get(const std::vector<std::string>& w) {
  if (w.size() < 2) return Err("get needs a name");
  const std::string& what = w[1];
  ControlReply r;
  if (what == "printed") {
    for (const auto& l : core_.PrintedLines()) r.data.push_back(EscapeText(l));
  } else if (what == "line") {
    r.data.push_back(EscapeText(core_.CurrentLine()));
  } else if (what == "commands") {
    for (const auto& c : core_.Commands()) r.data.push_back(c.name + ": " + Hex(c.bytes));
  } else if (what == "bytes") {
    const auto& all = core_.Received();
    unsigned long n = all.size();
    if (w.size() >= 3 && !ParseNumber(w[2], 0xFFFFFFFFul, &n)) return Err("bytes [N]");
    if (n > all.size()) n = all.size();
    // Returns the last N received bytes, with N clamped to what was received and defaulting to all
    // of them. Example: 10 bytes received and "get bytes 4" gives the hex of bytes 6 to 9.
    r.data.push_back(Hex(all.data() + (all.size() - n), n));
  } else if (what == "count") {
    r.data.push_back(std::to_string(core_.ReceivedCount()));
  } else if (what == "taken") {
    // Reports 0 when there is no link.
    r.data.push_back(std::to_string(link_ ? link_->BytesTaken() : 0));
  } else if (what == "sent") {
    r.data.push_back(Hex(core_.Sent()));
  } else if (what == "drawer") {
    r.data.push_back(core_.State().drawerOpen ? "open" : "closed");
  } else if (what == "pid") {
    r.data.push_back(std::to_string(core_.ProcessIdReplies()));
  } else if (what == "pidlost") {
    r.data.push_back(std::to_string(core_.ProcessIdAnswersLost()));
  } else if (what == "images") {
    r.data.push_back(std::string("downloaded=") + (core_.ImageDownloaded() ? "1" : "0") +
                     " printed=" + std::to_string(core_.ImagesPrinted()) +
                     " missing=" + std::to_string(core_.ImagesMissing()));
  } else if (what == "kicks") {
    for (const auto& k : core_.Kicks()) {
      r.data.push_back("pin=" + std::to_string(k.pin) + " on=" + std::to_string(k.onMs) +
                       " off=" + std::to_string(k.offMs) + " opens=" + (k.opens ? "1" : "0"));
    }
  } else if (what == "connections") {
    // An empty connection description is taken to mean the link is not TCP.
    const std::string c = link_ ? link_->Connections() : "";
    if (c.empty()) return Err("not serving on TCP");
    r.data.push_back(c);
  } else if (what == "state") {
    const auto& s = core_.State();
    // Paper and identity are mapped back to the same words the set commands accept, so a value
    // read here can be given back to "set".
    const char* paper = s.paper == Paper::End ? "end" : s.paper == Paper::NearEnd ? "near" : "ok";
    const char* identity = core_.Identity() == IdentityMode::Ok          ? "ok"
                           : core_.Identity() == IdentityMode::Wrong     ? "wrong"
                           : core_.Identity() == IdentityMode::WrongOnce ? "wrong-once"
                                                                         : "none";
    // One line of key=value pairs. "held" is the core's count of waiting commands and "asb" its
    // count of automatic status items.
    r.data.push_back(std::string("power=") + (core_.PowerOn() ? "on" : "off") +
                     " cutafter=" + std::to_string(core_.PowerOffAfter()) +
                     " cover=" + (s.coverOpen ? "open" : "closed") + " paper=" + paper +
                     " drawer=" + (s.drawerOpen ? "open" : "closed") +
                     " online=" + (s.Offline() ? "off" : "on") +
                     " asb=" + std::to_string(core_.AutoStatusItems()) + " identity=" + identity +
                     " model=" + (core_.GetModel() == Model::Thermal ? "thermal" : "impact") +
                     " held=" + std::to_string(core_.WaitingCommands()) +
                     " realtime=" + (core_.ScanRealTime() ? "scan" : "parse") +
                     " stall=" + (stalled_ ? "on" : "off") + " cts=" + (cts_ ? "1" : "0") +
                     " dsr=" + (dsr_ ? "1" : "0") + " modemhold=" + (modemHold_ ? "on" : "off"));
  } else {
    return Err("unknown name " + what);
  }
  return r;
}

// Needs four words; the time limit, at most 600000 ms, goes into waitMs for the caller. The
// predicates hold a pointer to the core, so a reply must not be polled after that core is gone.
ControlReply ControlInterpreter::Wait(const std::vector<std::string>& w) {
  if (w.size() < 4) return Err("wait WHAT VALUE MS");
  const std::string& what = w[1];
  unsigned long ms = 0;
  if (!ParseNumber(w[3], 600000, &ms)) return Err("wait needs a time in ms");
  ControlReply r;
  r.waitMs = ms;
  PrinterCore* core = &core_;
  if (what == "drawer") {
    if (w[2] != "open" && w[2] != "closed") return Err("wait drawer open|closed MS");
    const bool open = w[2] == "open";
    r.until = [core, open] { return core->State().drawerOpen == open; };
    return r;
  }
  if (what == "power") {
    bool on = false;
    if (!ParseOnOff(w[2], &on)) return Err("wait power on|off MS");
    r.until = [core, on] { return core->PowerOn() == on; };
    return r;
  }
  // Drawer and power waits have already returned, so only count-based waits reach this point.
  // Every predicate tests >=, so "wait bytes 0 100" is true on the first check.
  unsigned long n = 0;
  if (!ParseNumber(w[2], 0xFFFFFFFFul, &n)) return Err("wait needs a count");
  if (what == "bytes") r.until = [core, n] { return core->ReceivedCount() >= n; };
  else if (what == "lines") r.until = [core, n] { return core->PrintedLines().size() >= n; };
  else if (what == "kicks") r.until = [core, n] { return core->Kicks().size() >= n; };
  else if (what == "sent") r.until = [core, n] { return core->Sent().size() >= n; };
  else if (what == "pid") r.until = [core, n] { return core->ProcessIdReplies() >= n; };
  else if (what == "pidlost") r.until = [core, n] { return core->ProcessIdAnswersLost() >= n; };
  else return Err("unknown wait " + what);
  return r;
}

}  // namespace sim
}  // namespace escpos
