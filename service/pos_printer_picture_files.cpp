// Picture files: PrintBitmap prints one, SetBitmap stores one in the printer for ESC|nB. BMP
// files go through our own reader; every other format through the platform's decoder.
#include <cstring>

#include "output/bmp_decoder.h"
#include "platform/picture.h"
#include "runtime/opos_codes.h"
#include "service/picture_file.h"
#include "service/pos_printer_graphics.h"

namespace {

// Longest file name a slot keeps; a longer one is refused rather than cut, so that the name
// read back always names the file that was stored.
constexpr size_t kMaxBitmapFileName = 255;

struct DecodedFile {
  long result = OPOS_SUCCESS;
  long extended = 0;
  bool bmp = false;
  escpos::MonoImage dots;  // BMP files: straight to dots at their own size
  escpos::RgbImage image;  // other formats, as the platform decodes them
};

DecodedFile DecodePictureFile(const char* fileName) {
  DecodedFile out;
  const printer_core::PictureFile file = printer_core::ReadPictureFile(fileName ? fileName : "");
  if (file.status != printer_core::PictureFileStatus::Ok) {
    const printer_core::PictureFileResult r = printer_core::PictureFileStatusResult(file.status);
    out.result = r.result;
    out.extended = r.extended;
    return out;
  }
  out.bmp = file.IsBmp();
  if (out.bmp) {
    const escpos::BmpStatus status =
        escpos::DecodeBmpDots(file.bytes.data(), file.bytes.size(), out.dots);
    const escpos::BmpResult r = escpos::BmpStatusResult(status);
    out.result = r.result;
    out.extended = r.extended;
    return out;
  }
  const platform::PictureStatus status =
      platform::ReadPictureMemory(file.bytes.data(), file.bytes.size(), out.image);
  const platform::PictureResult r = platform::PictureStatusResult(status);
  out.result = r.result;
  out.extended = r.extended;
  return out;
}

}  // namespace

long CPOSPrinter::PrintBitmap(long Station, const char* FileName, long Width, long Alignment) {
  PrinterGraphics::Begin(*this);
  m_Log.Start("PrintBitmap: Start FileName = %s Width = %ld \r\n", FileName ? FileName : "", Width);
  if (!Enabled()) return Result(OPOS_E_DISABLED);
  if (Station != PTR_S_RECEIPT) return Result(OPOS_E_ILLEGAL);
  if (PowerStateGuard()) return Result(OPOS_E_NOHARDWARE);

  const DecodedFile file = DecodePictureFile(FileName);
  if (file.result != OPOS_SUCCESS)
    return PrinterGraphics::Refuse(*this, file.result, file.extended);
  const escpos::BitmapPrinter printer = PrinterGraphics::PicturePrinter(*this);
  escpos::ImageCommands commands;
  const escpos::PictureOutcome outcome =
      file.bmp ? escpos::BuildBmpPrint(file.dots, Width, Alignment, printer, commands)
               : escpos::BuildDecodedPrint(file.image, Width, Alignment, printer, commands);
  if (outcome.result != OPOS_SUCCESS)
    return PrinterGraphics::Refuse(*this, outcome.result, outcome.extended);
  if (file.bmp && printer.thermal) {
    const escpos::PicturePlan plan =
        escpos::PlanBmpPrint(file.dots.width, file.dots.height, Width, printer);
    const long rowBytes = (plan.destW + 7) / 8;
    m_Log.Line(" -> Width = %ld Height = %d destSize = %ld \r\n", 8 * rowBytes, plan.destH,
               8 + rowBytes * plan.destH);
  }
  return Result(PrinterGraphics::SubmitCommands(*this, commands));
}

long CPOSPrinter::SetBitmap(long BitmapNumber, long Station, const char* FileName, long Width,
                            long Alignment) {
  PrinterGraphics::Begin(*this);
  const char* fileName = FileName ? FileName : "";
  m_Log.Start("SetBitmap: Start FileName = %s m_DeviceEnabled = %ld \r\n", fileName,
              Prop(PIDX_DeviceEnabled));
  if (!Enabled()) return Result(OPOS_E_DISABLED);
  if (Station != PTR_S_RECEIPT) return Result(OPOS_E_ILLEGAL);
  if (PowerStateGuard()) return Result(OPOS_E_NOHARDWARE);
  if (!IsThermalPrinter() || !printer_core::IsValidBitmapNumber(CommInfo.Logo, BitmapNumber) ||
      std::strlen(fileName) > kMaxBitmapFileName)
    return Result(OPOS_E_ILLEGAL);

  const DecodedFile file = DecodePictureFile(fileName);
  if (file.result != OPOS_SUCCESS)
    return PrinterGraphics::Refuse(*this, file.result, file.extended);
  const escpos::BitmapPrinter printer = PrinterGraphics::PicturePrinter(*this);
  const escpos::StoredPicture picture =
      file.bmp ? escpos::BuildBmpStore(file.dots, BitmapNumber, Width, printer, CommInfo.Logo)
               : escpos::BuildDecodedStore(file.image, BitmapNumber, Width, printer, CommInfo.Logo);
  if (picture.outcome.result != OPOS_SUCCESS) {
    // A picture too big for the printer's store is reported on the receipt as well; the
    // refusal stands whatever that text's output gives.
    if (!picture.notice.empty())
      SubmitOutput(PTR_S_RECEIPT, std::string(picture.notice.begin(), picture.notice.end()), false,
                   true);
    return PrinterGraphics::Refuse(*this, picture.outcome.result, picture.outcome.extended);
  }
  return Result(PrinterGraphics::StorePicture(*this, BitmapNumber, fileName, Alignment, picture));
}
