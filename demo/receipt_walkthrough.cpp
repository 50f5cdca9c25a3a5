/*
 * Prints a demo receipt through an opened printer control object and then reports what the
 * simulated printer made of it. PrintReceipt first clears the simulator and writes a temporary
 * 1-bit BMP, which SetBitmap stores as bitmap 1. The logos go out in one PrintNormal call and the
 * receipt body in a second, followed by two barcodes and a cut. Each call's result passes through
 * Step, and the function returns true only when every call returned 0. The simulator's printed
 * lines are then listed, and its decoded commands are counted by kind.
 */
#include "demo/receipt_walkthrough.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "demo/demo_steps.h"

namespace demo {
namespace {

using testco::ControlObject;
using testco::DispatchArg;

constexpr long kReceipt = 2;      // PTR_S_RECEIPT
constexpr long kCenter = -2;      // PTR_BM_CENTER, PTR_BC_CENTER
// Shares the value -11 with kNoText, but each is passed in a different parameter position.
constexpr long kAsIs = -11;       // PTR_BM_ASIS
constexpr long kTopLogo = 1;      // PTR_L_TOP
constexpr long kEan13 = 104;      // PTR_BCS_EAN13
constexpr long kQrCode = 204;     // PTR_BCS_QRCODE
constexpr long kTextBelow = -13;  // PTR_BC_TEXT_BELOW
constexpr long kNoText = -11;     // PTR_BC_TEXT_NONE

// Prefix of every escape sequence in the texts below, as in ESC + "|cA".
const std::string ESC = "\x1b";

// The shop's logo: a 1-bit 96 x 48 BMP with a frame and a diagonal band, written to a
// temporary file for SetBitmap.
std::string WriteLogoFile() {
  // BMP rows are padded to 4 bytes: (96 + 31) / 32 * 4 gives 12 bytes per row, so the pixel data
  // is 12 * 48 = 576 bytes.
  const int w = 96, h = 48, stride = ((w + 31) / 32) * 4;
  // Starting every bit at 1 makes every pixel palette entry 1 (white); the loop only clears bits.
  std::vector<uint8_t> pixels(static_cast<size_t>(stride) * h, 0xFF);  // 1 = white
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool frame = x < 3 || y < 3 || x >= w - 3 || y >= h - 3;
      // Adding 200 keeps the left operand positive (smallest is 0 - 94 + 200 = 106). In row y = 0,
      // columns 16..21 are dark (216 % 24 = 0), and each row further shifts the band by 2 columns.
      const bool band = (x - 2 * y + 200) % 24 < 6;
      // Bits are taken most significant first: for x = 10 this is byte 1, mask 0x80 >> 2 = 0x20.
      // With a positive height in the header, row y = 0 is the bottom row of the image.
      if (frame || band) pixels[static_cast<size_t>(y) * stride + x / 8] &= ~(0x80 >> (x % 8));
    }
  // The offset is 14 file-header bytes plus 40 info-header bytes plus 2 palette entries of 4
  // bytes, so 62; size = 62 + 576 = 638.
  const uint32_t offset = 14 + 40 + 8, size = offset + static_cast<uint32_t>(pixels.size());
  std::vector<uint8_t> file;
  // BMP fields are little-endian; u32 writes its low half first.
  auto u16 = [&](uint32_t v) {
    file.push_back(v & 0xFF);
    file.push_back((v >> 8) & 0xFF);
  };
  auto u32 = [&](uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  file.push_back('B');
  file.push_back('M');
  u32(size);
  u32(0);
  u32(offset);
  // Info-header size 40, then width, height, 1 plane and 1 bit per pixel.
  u32(40);
  u32(w);
  u32(h);
  u16(1);
  u16(1);
  u32(0);
  u32(static_cast<uint32_t>(pixels.size()));
  u32(2835);
  u32(2835);
  // The palette holds 2 colours, matching the two entries written next.
  u32(2);
  u32(0);
  u32(0x00000000);
  u32(0x00FFFFFF);  // palette: 0 black, 1 white
  file.insert(file.end(), pixels.begin(), pixels.end());
  char tmp[MAX_PATH];
  // GetTempPathA returns the path with a trailing backslash, so the file name is appended
  // directly.
  GetTempPathA(sizeof tmp, tmp);
  const std::string path = std::string(tmp) + "pos_demo_logo.bmp";
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // path is returned.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  return path;
}

// The stored logo and the top logo go in a call of their own: a stored bitmap's sequence counts
// as text on its line, so an alignment after it in the same call would no longer be at the start
// of a line and the address would print left-aligned.
std::string HeaderText() { return ESC + "|1B" + ESC + "|tL"; }

// Every |cA sits at the start of a line. Each |N returns to normal style, so the underline and the
// bold, enlarged total do not spill onto the following lines. The item lines are padded with
// spaces to line up the amounts.
std::string ReceiptText() {
  return ESC + "|cA" + "1 Harbour Road, Portside\n" + ESC + "|cA" +
         "2026-12-14 18:30   Till 3\n\n" + "Coffee beans 1kg              12.90\n" +
         "Whole milk 1l                  1.15\n" + "Croissant          3 x 1.20    3.60\n" +
         "Oranges 2kg                    4.40\n" + ESC + "|uC" +
         "                                  \n" + ESC + "|N" + ESC + "|bC" + ESC + "|2C" +
         "TOTAL         22.05\n" + ESC + "|N" + "Card                          22.05\n\n" + ESC +
         "|cA" + ESC + "|iC" + "Thank you for shopping with us!\n" + ESC + "|N";
}

}  // namespace

// Each Step is written before "&& good", so every call still runs after an earlier failure, while
// good keeps any failure.
bool PrintReceipt(ControlObject& co, escpos::sim::SimControl& sim) {
  std::printf("    -- a receipt --\n");
  // Clearing first makes "get printed", "get commands" and "get count" reflect only this receipt.
  sim.Do("clear");
  const std::string logo = WriteLogoFile();
  // Bitmap number 1 is the one that HeaderText's |1B prints.
  bool good =
      Step("SetBitmap(1, logo.bmp)",
           co.CallResultCode("SetBitmap", {DispatchArg::Long(1), DispatchArg::Long(kReceipt),
                                           DispatchArg::String(logo), DispatchArg::Long(kAsIs),
                                           DispatchArg::Long(kCenter)}));
  // The top logo text is printed wherever HeaderText's |tL appears.
  good = Step("SetLogo(top)",
              co.CallResultCode("SetLogo", {DispatchArg::Long(kTopLogo),
                                            DispatchArg::String(ESC + "|cA" + ESC + "|bC" + ESC +
                                                                "|4C" + "DEMO MARKET\n")})) &&
         good;
  good = Step("PrintNormal(logos)",
              co.CallResultCode("PrintNormal", {DispatchArg::Long(kReceipt),
                                                DispatchArg::String(HeaderText())})) &&
         good;
  good = Step("PrintNormal(receipt)",
              co.CallResultCode("PrintNormal", {DispatchArg::Long(kReceipt),
                                                DispatchArg::String(ReceiptText())})) &&
         good;
  // EAN-13 barcode: height 80, width 2, centred, with its digits printed below.
  good = Step("PrintBarCode(EAN-13)",
              co.CallResultCode(
                  "PrintBarCode",
                  {DispatchArg::Long(kReceipt), DispatchArg::String("4006381333931"),
                   DispatchArg::Long(kEan13), DispatchArg::Long(80), DispatchArg::Long(2),
                   DispatchArg::Long(kCenter), DispatchArg::Long(kTextBelow)})) &&
         good;
  // QR code at 200 by 200, centred, with no text.
  good = Step("PrintBarCode(QR code)",
              co.CallResultCode(
                  "PrintBarCode",
                  {DispatchArg::Long(kReceipt),
                   DispatchArg::String("https://example.com/r/2026-12-14/3/0815"),
                   DispatchArg::Long(kQrCode), DispatchArg::Long(200), DispatchArg::Long(200),
                   DispatchArg::Long(kCenter), DispatchArg::Long(kNoText)})) &&
         good;
  // The argument 90 is the percentage of the cut.
  good = Step("CutPaper(90)", co.CallResultCode("CutPaper", {DispatchArg::Long(90)})) && good;
  // The temporary logo is removed only after every printing call has returned.
  DeleteFileA(logo.c_str());

  // What the printer made of it.
  sim.Do("wait lines 12 3000");
  std::printf("    the printer printed:\n");
  for (const std::string& line : sim.Send("get printed").data)
    std::printf("      | %s\n", line.c_str());
  // The commands it decoded, counted by kind in the order they first came (the full listing
  // is in the transcript).
  std::vector<std::pair<std::string, int>> kinds;
  // A command's kind is its text before the first ':', or the whole text when it has none. A
  // linear search keeps the kinds in the order they first appeared.
  for (const std::string& c : sim.Send("get commands").data) {
    const std::string name = c.substr(0, c.find(':'));
    auto it =
        std::find_if(kinds.begin(), kinds.end(), [&](const auto& k) { return k.first == name; });
    if (it == kinds.end()) kinds.emplace_back(name, 1);
    else ++it->second;
  }
  std::string line = "    the printer's commands:";
  for (const auto& k : kinds) {
    const std::string item = " " + k.first + " x" + std::to_string(k.second) + ",";
    // Wraps before the line would pass 96 characters; continuation lines start with five spaces.
    if (line.size() + item.size() > 96) {
      std::printf("%s\n", line.c_str());
      line = "     ";
    }
    line += item;
  }
  // Drops the trailing comma of the last item; with no commands the line ends at the colon and is
  // left unchanged.
  if (line.back() == ',') line.pop_back();
  std::printf("%s\n", line.c_str());
  std::printf("    bytes received: %s\n", sim.Value("get count").c_str());
  return good;
}

}  // namespace demo
