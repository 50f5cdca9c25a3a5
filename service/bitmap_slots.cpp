/*
 * Holds the SetBitmap slots under one mutex. Each change through Touch gives the slot a new
 * generation from a counter shared by the whole table. The writer copies a slot with Copy, writes
 * the command, then hands the copy's generation to MarkDownloaded. That call sets the mark only if
 * no Store, clear or displacement touched the slot in between. With logo 0, only slots 1 and 2 are
 * used, and downloading one clears the other's mark.
 */
#include "service/bitmap_slots.h"

#include <utility>

namespace printer_core {

// Logo 1 gives all 20 slots and any other value gives 2. For example, number 3 is valid with logo
// 1 but refused with logo 0.
long SlotsInUse(long logo) { return logo == 1 ? kBitmapSlotCount : 2; }

bool IsValidBitmapNumber(long logo, long number) {
  return number >= 1 && number <= SlotsInUse(logo);
}

void BitmapSlotTable::ClearForClaim(long logo) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (long i = 0; i < SlotsInUse(logo); ++i) {
    Slot& slot = slots_[i];
    slot.data.clear();
    slot.fileName.clear();
    slot.alignment = 0;
    slot.mode = 0;
    slot.downloaded = false;
    Touch(slot);
  }
}

void BitmapSlotTable::FreeData(long logo) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (long i = 0; i < SlotsInUse(logo); ++i) {
    // Swapping with an empty vector releases the storage, which clear() would keep.
    std::vector<uint8_t>().swap(slots_[i].data);
    Touch(slots_[i]);
  }
}

bool BitmapSlotTable::Store(long logo, long number, std::vector<uint8_t> command,
                            std::string fileName, long alignment, long mode, bool downloaded) {
  if (!IsValidBitmapNumber(logo, number)) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  Slot& slot = slots_[number - 1];
  slot.data = std::move(command);
  slot.fileName = std::move(fileName);
  slot.alignment = alignment;
  slot.mode = mode;
  slot.downloaded = downloaded;
  Touch(slot);
  DisplaceOther(logo, number);
  stored_ = true;
  return true;
}

bool BitmapSlotTable::Copy(long number, BitmapSlotCopy* out) const {
  // The bound is the table, not the model, so a number valid only under logo 1 is still copied
  // under logo 0.
  if (number < 1 || number > kBitmapSlotCount) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  const Slot& slot = slots_[number - 1];
  out->data = slot.data;
  out->fileName = slot.fileName;
  out->alignment = slot.alignment;
  out->mode = slot.mode;
  out->downloaded = slot.downloaded;
  out->generation = slot.generation;
  return true;
}

void BitmapSlotTable::MarkDownloaded(long logo, long number, uint64_t generation) {
  if (!IsValidBitmapNumber(logo, number)) return;
  std::lock_guard<std::mutex> lock(mutex_);
  Slot& slot = slots_[number - 1];
  // A generation that differs from the copy's means the slot changed after the copy, so the
  // printer may not hold what the slot now holds.
  if (slot.generation != generation) return;
  slot.downloaded = true;
  DisplaceOther(logo, number);
}

void BitmapSlotTable::DisplaceOther(long logo, long number) {
  if (logo == 1) return;
  // The printer holds one downloaded image: storing one slot's replaces the other's.
  Slot& other = slots_[number == 1 ? 1 : 0];
  other.downloaded = false;
  Touch(other);
}

void BitmapSlotTable::ClearAllDownloaded() { ClearDownloaded(kBitmapSlotCount); }

void BitmapSlotTable::ClearDownloaded(long count) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The count is capped at the table size; for example, a count of 2 clears only slots 1 and 2.
  for (long i = 0; i < count && i < kBitmapSlotCount; ++i) {
    slots_[i].downloaded = false;
    Touch(slots_[i]);
  }
}

void BitmapSlotTable::SetStoredFlag(bool stored) {
  std::lock_guard<std::mutex> lock(mutex_);
  stored_ = stored;
}

bool BitmapSlotTable::StoredFlag() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return stored_;
}

}  // namespace printer_core
