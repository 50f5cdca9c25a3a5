#pragma once
// The status bytes a simulated ESC/POS printer reports for a given physical state.
#include <array>
#include <cstdint>

namespace escpos {
namespace sim {

enum class Model { Thermal, Impact };
enum class Paper { Ok, NearEnd, End };

struct PrinterState {
  bool coverOpen = false;
  Paper paper = Paper::Ok;
  bool drawerOpen = false;
  bool drawerOpenIsPinLow = true;  // the drawer switch pulls connector pin 3 low when open
  bool onlineSwitch = true;        // false: taken offline by hand (the feed/online button)
  // Which automatic-status-back values a cover or paper fault gives: the interface's, with the
  // offline bit set (38/3C; 18/1C with c = 0F), or those of a network interface that leaves it
  // clear (30/34; 10/14 with c = 0F).
  bool faultBlocksWithoutOfflineBit = false;

  bool PinThreeHigh() const { return drawerOpen != drawerOpenIsPinLow; }
  bool Offline() const { return coverOpen || paper == Paper::End || !onlineSwitch; }
};

// Real-time status replies. Every reply has bit 4 and bit 1 set and bits 0 and 7 clear.
uint8_t PrinterStatusByte(const PrinterState& s);  // DLE EOT 1: 0x04 pin 3 high, 0x08 offline
uint8_t OfflineStatusByte(
    const PrinterState& s);                      // DLE EOT 2: 0x04 cover, 0x20 stopped by paper end
uint8_t ErrorStatusByte(const PrinterState& s);  // DLE EOT 3: no errors modelled
uint8_t PaperStatusByte(const PrinterState& s);  // DLE EOT 4: 0x0C near end, 0x60 end

// The automatic-status-back block: a = 0x10 | 0x04 pin 3 high | 0x08 offline | 0x20 cover open
// (the offline bit only for the online switch when faultBlocksWithoutOfflineBit);
// b = 0 (no error); c = 0x03 near end, 0x0F end (both sensors); d = 0x0F with any paper fault.
std::array<uint8_t, 4> StatusBlock(const PrinterState& s);

// GS a n item bits that a difference between two blocks belongs to (0 = none).
uint8_t ChangedStatusItems(const std::array<uint8_t, 4>& before,
                           const std::array<uint8_t, 4>& after);

}  // namespace sim
}  // namespace escpos
