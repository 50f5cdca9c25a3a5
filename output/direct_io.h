// DirectIO after the Claimed/DeviceEnabled checks: the string's data decoded
// by BinaryConversion and the command it becomes. The data is raw printer
// commands, so a submission here is a binary job (no image-escape expansion).
#pragma once

#include <string>

namespace escpos {

constexpr long kDirectIOPositionedOutput = 100;  // ESC $ n as a four-byte command, else as 110
constexpr long kDirectIOPortWrite = 101;         // straight to the port
constexpr long kDirectIOOutput = 110;            // *pData characters of the string
constexpr long kDirectIOPrintStoredImage = 111;
constexpr long kDirectIOPrintStoredImage2 = 112;  // same as 111

enum class DirectIORoute {
  None,       // nothing is sent; resultCode is the answer
  Submit,     // SubmitOutput with an OutputID; its result is the answer
  PortWrite,  // the port's Write, without status check, queue or transaction
};

struct DirectIOOutcome {
  long resultCode = 0;  // 106 for refused data; 0 otherwise
  DirectIORoute route = DirectIORoute::None;
  std::string bytes;  // explicit length; may hold 00 bytes
};

// Decodes `text` (the low byte of each character of *pString) by
// `binaryConversion`: 0 as it is; 1 two characters per byte, each taken as
// its low four bits (an odd count is refused); 2 three decimal digits per
// byte, "^" counting as "0" (a count not divisible by three, a character that
// is not a digit, or a value above 255 is refused). Any other mode is refused
// too, rather than answering success with nothing sent. False when refused.
bool DecodeDirectIOData(const std::string& text, long binaryConversion, std::string& decoded);

// `data` is *pData, `thermal` IsThermalPrinter. Command 110 takes the first
// *pData characters (at most the string's length; a negative count is
// refused). Command 100 with exactly ESC "$" n sends ESC $ n 0 (absolute
// position n). Commands 111/112 print a stored image: "PTR_BM_LEFT",
// "PTR_BM_RIGHT" or "PTR_BM_CENTER" and the image number in *pData's low
// byte; refused on impact printers. Other commands send nothing and answer 0.
DirectIOOutcome BuildDirectIO(long command, long data, const std::string& text,
                              long binaryConversion, bool thermal);

}  // namespace escpos
