// The table of pictures prepared by SetBitmap: 20 slots, each with the command that stores the
// picture in the printer, so that it can be sent again whenever the printer may have lost it.
// The caller's thread sets slots while the asynchronous writer reads them and status threads
// clear the downloaded marks, so every access goes through the table's lock and the writer works
// on a copy.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace printer_core {

constexpr long kBitmapSlotCount = 20;

// Slots in use by the `Logo` setting: 0 uses the printer's one downloaded image (slots 1 and 2),
// 1 its twenty stored logos.
long SlotsInUse(long logo);
bool IsValidBitmapNumber(long logo, long number);

// Alignment and mode as SetBitmap gives them.
constexpr long kBitmapLeft = -1;
constexpr long kBitmapCenter = -2;
constexpr long kBitmapRight = -3;
constexpr long kBitmapModeNormal = 1;     // print at normal size
constexpr long kBitmapModeQuadruple = 0;  // print at quadruple size

// A copy of one slot, taken for printing.
struct BitmapSlotCopy {
  std::vector<uint8_t> data;  // the whole store command, as sent
  std::string fileName;       // empty: the slot holds no picture
  long alignment = 0;
  long mode = 0;
  bool downloaded = false;
  uint64_t generation = 0;  // hand back to MarkDownloaded
};

class BitmapSlotTable {
 public:
  // Claim: every slot of the model is emptied.
  void ClearForClaim(long logo);
  // Release: the stored commands of the model's slots are freed.
  void FreeData(long logo);

  // SetBitmap: replaces slot `number`'s command. `downloaded` says whether it was written to
  // the printer. With one downloaded image (logo 0) storing one slot displaces the other.
  // Answers false for a number outside the model.
  bool Store(long logo, long number, std::vector<uint8_t> command, std::string fileName,
             long alignment, long mode, bool downloaded);

  // A copy of slot `number` (1..20); false for a number outside the table.
  bool Copy(long number, BitmapSlotCopy* out) const;

  // After the copy's command was written: marks the slot downloaded unless it was set again or
  // its mark cleared in between (then the printer may not hold what the slot now holds). With
  // one downloaded image (logo 0) the other slot's image is displaced, as in Store.
  void MarkDownloaded(long logo, long number, uint64_t generation);

  // The printer may have lost its images: every slot's mark is cleared, whatever the model.
  void ClearAllDownloaded();
  // Only the first `count` slots' marks (the test print of the interactive check: 2).
  void ClearDownloaded(long count);

  // Set by every completed SetBitmap, cleared by OpenService: while set, ESC | n B stays in
  // print data for the output routine to expand.
  void SetStoredFlag(bool stored);
  bool StoredFlag() const;

 private:
  struct Slot {
    std::vector<uint8_t> data;
    std::string fileName;
    long alignment = 0;
    long mode = 0;
    bool downloaded = false;
    uint64_t generation = 0;
  };
  void Touch(Slot& slot) { slot.generation = ++generation_; }
  void DisplaceOther(long logo, long number);

  mutable std::mutex mutex_;
  Slot slots_[kBitmapSlotCount];
  uint64_t generation_ = 0;
  bool stored_ = false;
};

}  // namespace printer_core
