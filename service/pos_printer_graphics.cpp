// Barcodes and two-dimensional codes, pictures from memory, and the steps the picture methods
// share. Picture files (PrintBitmap, SetBitmap) are in pos_printer_picture_files.cpp.
#include "service/pos_printer_graphics.h"

#include <string>
#include <vector>

#include "output/barcode.h"
#include "output/binary_conversion.h"
#include "platform/picture.h"
#include "runtime/opos_codes.h"

escpos::BitmapPrinter PrinterGraphics::PicturePrinter(const CPOSPrinter& p) {
  escpos::BitmapPrinter out;
  out.thermal = p.IsThermalPrinter();
  out.letterQuality = p.Prop(PIDXPtr_RecLetterQuality) == 1;
  out.mapMode = p.Prop(PIDXPtr_MapMode);
  // RecLineWidth is held in MapMode units and may be written by the application: sizes are
  // compared in dots, never beyond the line the printer really has.
  const long printerDots = printer_core::DeriveReceiptSetup(p.CommInfo).RecLineWidth;
  out.lineWidthDots =
      escpos::PictureLineWidthDots(p.Prop(PIDXPtr_RecLineWidth), out.mapMode, printerDots);
  return out;
}

long PrinterGraphics::SubmitCommands(CPOSPrinter& p, const escpos::ImageCommands& commands) {
  for (const escpos::ImageCommand& command : commands) {
    const std::string bytes(command.bytes.begin(), command.bytes.end());
    const long result = p.SubmitOutput(PTR_S_RECEIPT, bytes, command.noOutputId, false);
    if (result != OPOS_SUCCESS) return result;
  }
  return OPOS_SUCCESS;
}

long PrinterGraphics::StorePicture(CPOSPrinter& p, long number, const char* fileName,
                                   long alignment, const escpos::StoredPicture& picture) {
  // The picture must be in the printer before this call returns, whatever AsyncMode says.
  const long asyncMode = p.Prop(PIDXPtr_AsyncMode);
  p.SetProp(PIDXPtr_AsyncMode, 0);
  const std::string command(picture.command.begin(), picture.command.end());
  // Not held back by queued output either: storing is not printing.
  const long result =
      p.SubmitOutput(PTR_S_RECEIPT, command, false, false, CPOSPrinter::Overtake::Allowed);
  p.SetProp(PIDXPtr_AsyncMode, asyncMode);
  p.m_Bitmaps.Store(p.CommInfo.Logo, number, picture.command, fileName, alignment,
                    picture.bitmapMode, result == OPOS_SUCCESS);
  p.m_Bitmaps.SetStoredFlag(true);
  return result;
}

void PrinterGraphics::Begin(CPOSPrinter& p) {
  p.SetProp(PIDX_ResultCodeExtended, 0);
  p.m_Events.CancelGateOpening();
}

long PrinterGraphics::Refuse(CPOSPrinter& p, long result, long extended) {
  p.SetProp(PIDX_ResultCodeExtended, extended);
  return p.Result(result);
}

long CPOSPrinter::PrintBarCode(long Station, const char* Data, long Symbology, long Height,
                               long Width, long Alignment, long TextPosition) {
  PrinterGraphics::Begin(*this);
  const char* data = Data ? Data : "";
  m_Log.Start("PrintBarCode: Start Symbology = %ld m_DeviceEnabled = %ld \r\n", Symbology,
              Prop(PIDX_DeviceEnabled));
  m_Log.Detail("Height = %ld Width = %ld Alignment = %ld data = %s \r\n", Height, Width, Alignment,
               data);
  if (!Enabled()) return Result(OPOS_E_DISABLED);
  // The station is checked where the symbol is built; the guard comes after it.
  if (Station == PTR_S_RECEIPT && PowerStateGuard()) return Result(OPOS_E_NOHARDWARE);

  escpos::PrintBarCodeRequest request;
  request.station = Station;
  request.data = data;
  request.symbology = Symbology;
  request.height = Height;
  request.width = Width;
  request.alignment = Alignment;
  request.textPosition = TextPosition;
  request.binaryConversion = Prop(PIDX_BinaryConversion);
  request.thermalPrinter = IsThermalPrinter();
  request.rotateSpecial = Prop(PIDXPtr_RotateSpecial);

  const escpos::BarcodeSettings settings = m_Text.BarcodeSettings();

  // One buffer, one submission: the printer is never left inside a barcode command.
  std::vector<uint8_t> command;
  const long built = escpos::BuildPrintBarCode(request, settings, command);
  if (built != OPOS_SUCCESS) return Result(built);
  const std::string bytes(command.begin(), command.end());
  return Result(SubmitOutput(PTR_S_RECEIPT, bytes, false, false));
}

long CPOSPrinter::PrintMemoryBitmap(long Station, const char* Data, long Type, long Width,
                                    long Alignment) {
  PrinterGraphics::Begin(*this);
  m_Log.Start("PrintMemoryBitmap: Start Type = %ld m_DeviceEnabled = %ld \r\n", Type,
              Prop(PIDX_DeviceEnabled));
  if (!Enabled()) return Result(OPOS_E_DISABLED);
  if (Station != PTR_S_RECEIPT) return Result(OPOS_E_ILLEGAL);
  if (PowerStateGuard()) return Result(OPOS_E_NOHARDWARE);

  // The argument ends at its first NUL; pictures holding 00 bytes come nibble or decimal coded.
  // Type is only logged: the decoder recognises the format from the bytes.
  const auto decoded =
      escpos::DecodeBinaryConversion(Data ? Data : "", Prop(PIDX_BinaryConversion));
  if (!decoded) return Result(OPOS_E_ILLEGAL);

  escpos::RgbImage image;
  const platform::PictureStatus status =
      platform::ReadPictureMemory(decoded->data(), decoded->size(), image);
  if (status != platform::PictureStatus::Ok) {
    const platform::PictureResult r = platform::PictureStatusResult(status);
    return PrinterGraphics::Refuse(*this, r.result, r.extended);
  }
  escpos::ImageCommands commands;
  const escpos::PictureOutcome outcome = escpos::BuildMemoryPrint(
      image, Width, Alignment, PrinterGraphics::PicturePrinter(*this), commands);
  if (outcome.result != OPOS_SUCCESS)
    return PrinterGraphics::Refuse(*this, outcome.result, outcome.extended);
  return Result(PrinterGraphics::SubmitCommands(*this, commands));
}
