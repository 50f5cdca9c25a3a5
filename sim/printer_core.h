#pragma once
// The simulated ESC/POS printer without any I/O: bytes from the host go in with the time they
// arrived, reply bytes come out with the time they may be sent, and everything the printer did
// is recorded for tests (decoded commands, printed lines, drawer kicks, a readable transcript).
//
// Real-time requests are answered on arrival; every other command is executed in order, and
// only while the printer is online: while the cover is open, the paper is out or the printer
// is switched offline, commands wait and run when it comes back online. That is what makes the
// process-identifier reply mean "everything before it was printed".
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "sim/command_parser.h"
#include "sim/printer_state.h"

namespace escpos {
namespace sim {

// WrongOnce: the next answer is wrong, the ones after it right.
enum class IdentityMode { Ok, Wrong, None, WrongOnce };

struct RecordedCommand {
  std::string name;
  std::vector<uint8_t> bytes;
};

struct DrawerKick {
  int pin = 0;         // 2 or 5; 0 for a kick command naming no pin
  unsigned onMs = 0;   // pulse on time
  unsigned offMs = 0;  // pulse off time (0 for the real-time pulse)
  bool opens = false;  // the pulse drives the drawer: right pin, non-zero pulse, not jammed
};

class PrinterCore {
 public:
  explicit PrinterCore(Model model = Model::Thermal);

  // Host to printer: bytes received at `nowMs` (dropped while the power is off).
  void Receive(const uint8_t* data, size_t count, uint64_t nowMs);
  // Runs what has come due by `nowMs` (the drawer opening after a kick).
  void Advance(uint64_t nowMs);
  // Earliest time something is due (a reply or a timer); UINT64_MAX when nothing is.
  uint64_t NextDueMs() const;
  // Reply bytes that may be sent at `nowMs`, in order.
  std::vector<uint8_t> TakeDueOutput(uint64_t nowMs);
  // Sends bytes at once, ahead of replies still waiting (garbage between or inside replies).
  void Inject(const std::vector<uint8_t>& bytes, uint64_t nowMs);

  // Physical state and faults.
  void SetCoverOpen(bool open, uint64_t nowMs);
  void SetPaper(Paper paper, uint64_t nowMs);
  void SetDrawerOpen(bool open, uint64_t nowMs);
  void SetOnline(bool online, uint64_t nowMs);
  // Switching by hand also cancels a cut that was set up.
  void SetPower(bool on, uint64_t nowMs);
  // A power cut in the middle of a job: the power goes off as soon as `bytes` more bytes have
  // been received; those are taken, whatever follows them is dropped. 0 cancels.
  void SetPowerOffAfter(uint64_t bytes) { powerOffAfter_ = bytes; }
  uint64_t PowerOffAfter() const { return powerOffAfter_; }  // bytes still to come; 0: none
  void SetDrawerOpenIsPinLow(bool low, uint64_t nowMs);
  // true: fault blocks without the offline bit (a network interface's values).
  void SetFaultBlocksWithoutOfflineBit(bool without, uint64_t nowMs);
  void SetDrawerJammed(bool jammed) { drawerJammed_ = jammed; }
  void SetDrawerPin(int pin) { drawerPin_ = pin; }
  void SetKickDelayMs(unsigned ms) { kickDelayMs_ = ms; }
  void SetIdentity(IdentityMode mode) { identity_ = mode; }
  void SetModel(Model model) { model_ = model; }
  // Reply timing: every reply waits `ms` more (late replies).
  void SetReplyDelayMs(unsigned ms) { replyDelayMs_ = ms; }
  // Replies go out one byte at a time, `ms` apart (split replies); 0 = whole.
  void SetSplitMs(unsigned ms) { splitMs_ = ms; }
  // The next `count` process-identifier requests are carried out but their answers are lost on
  // the way (the printer printed what came before each); 0 ends it.
  void SetProcessIdAnswerLoss(uint64_t count) { pidLoss_ = count; }
  uint64_t ProcessIdAnswerLoss() const { return pidLoss_; }  // answers still to be lost
  // Held: the process-identifier answers wait (counted as answered) and go together, in one
  // reply, when the hold ends (a host then reads them in one read); switching off loses them.
  void HoldProcessIdAnswers(bool hold, uint64_t nowMs);
  // Bytes put in front of every reply (a printer that sends noise); empty = none.
  void SetReplyPrefix(std::vector<uint8_t> bytes) { replyPrefix_ = std::move(bytes); }
  // Line speed used for the time a reply takes on the wire; 0 = only the minimum delay.
  void SetBaud(unsigned baud) { baud_ = baud; }
  // false (default): status requests are recognised only where a command may start, so
  // image data never triggers one. true: as printers that scan every received byte for
  // DLE EOT 1..4, they are answered wherever they appear, inside data too (the bytes still
  // belong to the command they are in).
  void SetScanRealTime(bool scan) { scanRealTime_ = scan; }
  bool ScanRealTime() const { return scanRealTime_; }

  const PrinterState& State() const { return state_; }
  bool PowerOn() const { return powerOn_; }
  Model GetModel() const { return model_; }
  IdentityMode Identity() const { return identity_; }
  uint8_t AutoStatusItems() const { return asbItems_; }

  // Records, cleared by Clear(). A very long run keeps only the newest part of each (millions
  // of bytes, a hundred thousand commands or lines); the counts stay exact.
  const std::vector<RecordedCommand>& Commands() const { return commands_; }
  const std::vector<std::string>& PrintedLines() const { return printed_; }
  const std::string& CurrentLine() const { return line_; }
  const std::vector<DrawerKick>& Kicks() const { return kicks_; }
  const std::vector<uint8_t>& Received() const { return received_; }
  const std::vector<uint8_t>& Sent() const { return sent_; }
  uint64_t ReceivedCount() const { return receivedCount_; }
  uint64_t ProcessIdReplies() const { return pidReplies_; }
  uint64_t ProcessIdAnswersLost() const { return pidLost_; }
  // The downloaded bit image (GS *): lost by ESC @ and by switching off. GS / prints it.
  bool ImageDownloaded() const { return imageDownloaded_; }
  uint64_t ImagesPrinted() const { return imagesPrinted_; }
  uint64_t ImagesMissing() const { return imagesMissing_; }  // GS / with nothing downloaded
  size_t WaitingCommands() const { return held_.size(); }
  // Bytes of a command whose end has not arrived yet.
  size_t PendingBytes() const { return parser_.PendingBytes(); }
  void Clear();

  // Receives each transcript line as it is written.
  void SetTranscriptSink(std::function<void(const std::string&)> sink) {
    transcript_ = std::move(sink);
  }

 private:
  struct Pending {
    uint64_t dueMs;
    std::vector<uint8_t> bytes;
  };
  struct Timer {
    uint64_t dueMs;
    bool opensDrawer;
  };

  void OnCommand(ParsedCommand&& c);
  void Execute(const ParsedCommand& c);
  void ExecuteRealTime(const ParsedCommand& c);
  void Record(const ParsedCommand& c);
  void Reply(const std::vector<uint8_t>& bytes);
  void StateChanged();
  void DrainHeld();
  void EndLine(bool evenIfEmpty);
  void Kick(int pin, unsigned onMs, unsigned offMs);
  void Note(const std::string& text);
  void Scan(const uint8_t* data, size_t count);

  Model model_;
  PrinterState state_;
  bool powerOn_ = true;
  uint64_t powerOffAfter_ = 0;
  bool drawerJammed_ = false;
  int drawerPin_ = 2;
  unsigned kickDelayMs_ = 50;
  IdentityMode identity_ = IdentityMode::Ok;
  unsigned replyDelayMs_ = 0;
  unsigned splitMs_ = 0;
  unsigned baud_ = 0;
  std::vector<uint8_t> replyPrefix_;
  uint8_t asbItems_ = 0;
  bool scanRealTime_ = false;
  uint64_t streamOffset_ = 0;     // bytes given to the parser
  uint64_t parsedOffset_ = 0;     // start of the next command out of the parser
  std::deque<uint64_t> scanned_;  // offsets of requests the scan already answered
  uint8_t window_[2] = {0, 0};    // the last two bytes scanned
  std::array<uint8_t, 4> lastBlock_{};

  CommandParser parser_;
  std::deque<ParsedCommand> held_;
  std::deque<Pending> out_;
  std::vector<Timer> timers_;
  uint64_t now_ = 0;

  std::vector<RecordedCommand> commands_;
  std::vector<std::string> printed_;
  std::string line_;
  std::vector<DrawerKick> kicks_;
  std::vector<uint8_t> received_;
  std::vector<uint8_t> sent_;
  uint64_t receivedCount_ = 0;
  uint64_t pidReplies_ = 0;
  uint64_t pidLoss_ = 0;
  uint64_t pidLost_ = 0;
  bool pidHold_ = false;
  std::vector<uint8_t> heldAnswers_;
  bool imageDownloaded_ = false;
  uint64_t imagesPrinted_ = 0;
  uint64_t imagesMissing_ = 0;
  std::function<void(const std::string&)> transcript_;
};

}  // namespace sim
}  // namespace escpos
