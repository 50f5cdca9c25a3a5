// PrintBarCode, PrintBitmap, SetBitmap and PrintMemoryBitmap of the rig's library, driven
// through the test control object against the simulated printer (tests/support/run_sim_e2e.sh
// starts it and says where it is): what the printer receives, byte for byte, and what a
// refused request leaves behind (nothing).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/picture/picture_fixtures.h"
#include "tests/printer-graphics/graphics_fixtures.h"
#include "tests/support/control_object.h"
#include "tests/support/dll_registration.h"
#include "tests/support/opos_registry.h"
#include "tests/support/sim_e2e.h"

using namespace testco;
using namespace graphics_test;

namespace {

// Upper bound for each wait on the sink: the first report after enabling, and property changes
// after the simulator's cover is toggled.
constexpr DWORD kEventWaitMs = 5000;

// Property indexes the tests set.
constexpr long kBinaryConversion = 11;
// Tests set 1 to print pictures at their own size and 0 to let small pictures be enlarged.
constexpr long kRecLetterQuality = 8015;
// Set to 2 to see a barcode refused, then back to 1 before anything else is sent.
constexpr long kRotateSpecial = 8036;

// One simulator control shared by every test; SetUp returns it to a ready printer before each
// test.
escpos::sim::SimControl& g_sim = Sim();

// What Start writes to the registry before opening a service object; zero values are written too,
// not left out.
struct PrinterConfig {
  const char* deviceName = "ThermalReceipt";
  long logo = 0;
  long cellSize1D = 0;
  long cellSize2D = 0;
};

// Adds three numeric entries to the rig's base values for the device name; Start writes the whole
// list in one WriteEntry.
std::vector<RegistryValue> Values(const PrinterConfig& s) {
  std::vector<RegistryValue> values = RigValues(s.deviceName);
  values.push_back(RegistryValue::Number("Logo", static_cast<DWORD>(s.logo)));
  values.push_back(RegistryValue::Number("1DBarCellSize", static_cast<DWORD>(s.cellSize1D)));
  values.push_back(RegistryValue::Number("2DBarCellSize", static_cast<DWORD>(s.cellSize2D)));
  return values;
}

// A barcode whose bytes are known: sent after a refused request, it shows by being the only
// thing received that the refused request sent nothing.
const char kMarkerData[] = "ABC";
// Expected bytes for BarCode(kMarkerData, 108, 50, 300, -1, -13). The first barcode case checks
// the same string, so a change in the marker shows there as well.
const char kMarkerBytes[] = "1D 66 30 1D 77 03 1D 68 33 1B 61 30 1D 48 32 1D 6B 45 03 41 42 43";

// Each test reaches the simulated printer through SimPrinterE2E. co_ holds the control object that
// Start opened, and impact_ tells ExpectReceived whether a wake-up line feed may lead the output.
class GraphicsE2E : public SimPrinterE2E {
 protected:
  GraphicsE2E() : SimPrinterE2E("GraphicsE2E") {}

  void SetUp() override {
    SimPrinterE2E::SetUp();
    // If the base set-up failed fatally, there is no simulator to talk to, so the reset is
    // skipped.
    if (HasFatalFailure()) return;
    // Without this, a test would start with whatever cover, paper or power state an earlier test
    // left.
    SimDo({"set cover closed", "set paper ok", "set power on"});
  }

  // A fresh service object on a printer configured by `setup`, claimed and enabled, with the
  // printer's records cleared.
  void Start(const PrinterConfig& setup = PrinterConfig()) {
    // Any control object from an earlier Start is destroyed before the registry is rewritten and a
    // new one is opened.
    co_.reset();
    // rfind(prefix, 0) == 0 is a prefix test: "DotPrint30" counts as impact, "ThermalReceipt" does
    // not.
    impact_ = std::string(setup.deviceName).rfind("Thermal", 0) != 0 &&
              std::string(setup.deviceName).rfind("RecPrinter.POSPrinter.", 0) != 0;
    // An ASSERT failing here ends only Start, so callers wrap Start in ASSERT_NO_FATAL_FAILURE to
    // stop the test as well.
    ASSERT_TRUE(RegisterRigLibrary());
    ASSERT_EQ(ERROR_SUCCESS, WriteEntry(Values(setup)));
    co_.reset(new ControlObject(DeviceClass::POSPrinter));
    OpenClaimEnableObject(*co_);
    if (HasFatalFailure()) return;
    // Any first event means the enabled printer has reported. Clear then drops whatever enabling
    // sent, so expectations see only the test's own output.
    ASSERT_TRUE(co_->sink().WaitUntil([](const std::vector<SinkEvent>& e) { return !e.empty(); },
                                      kEventWaitMs))
        << "the ready printer's first report";
    Clear();
  }

  // Forgets what the printer received, once what was written before has reached it: on some
  // transports a write ends while its last bytes are still on the way (USB: in the device).
  void Clear() {
    // Reads the simulator's count of taken bytes every 20 ms until two readings agree, at most 50
    // times (about one second). It clears even if the count never settles.
    std::string before = g_sim.Value("get taken");
    for (int i = 0; i < 50; ++i) {
      Sleep(20);
      const std::string now = g_sim.Value("get taken");
      if (now == before) break;
      before = now;
    }
    ASSERT_TRUE(g_sim.Do("clear"));
  }

  // Returns the method's result code as the control object reports it.
  long Call(const char* method, const std::vector<DispatchArg>& args) {
    return co_->CallResultCode(method, args);
  }

  // Station defaults to 2, the receipt; the refusal cases pass 1 to try the journal.
  long BarCode(const std::string& data, long symbology, long height, long width, long alignment,
               long textPosition, long station = 2) {
    return Call("PrintBarCode",
                {DispatchArg::Long(station), DispatchArg::String(data),
                 DispatchArg::Long(symbology), DispatchArg::Long(height), DispatchArg::Long(width),
                 DispatchArg::Long(alignment), DispatchArg::Long(textPosition)});
  }
  long PrintBitmap(const std::string& file, long width, long alignment, long station = 2) {
    return Call("PrintBitmap", {DispatchArg::Long(station), DispatchArg::String(file),
                                DispatchArg::Long(width), DispatchArg::Long(alignment)});
  }
  // Station is fixed at 2 and the slot number comes first.
  long SetBitmap(long number, const std::string& file, long width, long alignment) {
    return Call("SetBitmap",
                {DispatchArg::Long(number), DispatchArg::Long(2), DispatchArg::String(file),
                 DispatchArg::Long(width), DispatchArg::Long(alignment)});
  }
  // Station is fixed at 2; the BinaryConversion property decides how the data text is decoded.
  long PrintMemoryBitmap(const std::string& data, long width, long alignment) {
    return Call("PrintMemoryBitmap",
                {DispatchArg::Long(2), DispatchArg::String(data), DispatchArg::Long(99),
                 DispatchArg::Long(width), DispatchArg::Long(alignment)});
  }

  // The printer received exactly `expected` since the last clear.
  // An impact printer quiet for more than a second is woken by one line feed before the output.
  void ExpectReceived(const Bytes& expected) {
    // Reads only as many bytes as expected. On an impact printer, an unexpected leading 0x0A is
    // taken as the wake-up feed: with 22 bytes expected, 23 are read and the first is dropped.
    // Comparing hex text makes a failure show both byte strings.
    Bytes got = Received(g_sim, expected.size());
    if (impact_ && !got.empty() && got[0] == 0x0A && (expected.empty() || expected[0] != 0x0A)) {
      got = Received(g_sim, expected.size() + 1);
      got.erase(got.begin());
    }
    EXPECT_EQ(HexText(expected), HexText(got));
  }
  // Nothing was sent since the last clear: the marker barcode is all that arrives after it.
  void ExpectNothingSent() {
    // Only the marker's length is read, so any bytes a refused request left would arrive ahead of
    // the marker and make the comparison fail.
    ASSERT_EQ(0, BarCode(kMarkerData, 108, 50, 300, -1, -13));
    ExpectReceived(Hex(kMarkerBytes));
  }

  std::unique_ptr<ControlObject> co_;
  // Set by Start from the device name; only ExpectReceived reads it.
  bool impact_ = false;
};

// ---- Barcodes ----

TEST_F(GraphicsE2E, BarcodesAndTwoDimensionalCodesReachThePrinterWhole) {
  ASSERT_NO_FATAL_FAILURE(Start());
  struct Case {
    const char* what;
    std::string data;
    long symbology, height, width, alignment, textPosition;
    const char* bytes;
  } cases[] = {
      {"Code 39, widest module that fits 300 dots", "ABC", 108, 50, 300, -1, -13, kMarkerBytes},
      {"UPC-A of 11 digits at 300 dots, bar height 0, a dot position centres", "01234567890", 101,
       0, 300, 150, -12,
       "1D 66 30 1D 77 03 1D 68 01 1B 61 31 1D 48 31 1D 6B 41 0B"
       " 30 31 32 33 34 35 36 37 38 39 30"},
      {"parsed Code 128: code set C pairs, the length counts what was built", "123456", 123, 300,
       300, -2, -11, "1D 66 30 1D 77 05 1D 68 FF 1B 61 31 1D 48 30 1D 6B 49 05 7B 43 0C 22 38"},
      {"plain Code 128 gets code set A in front", "AB", 110, 10, 300, -3, -11,
       "1D 66 30 1D 77 04 1D 68 0B 1B 61 32 1D 48 30 1D 6B 49 04 7B 41 41 42"},
      {"QR code", "ABC", 204, 1, 4, -2, -11,
       "1B 61 31 1D 28 6B 03 00 31 43 04 1D 28 6B 03 00 31 45 31"
       " 1D 28 6B 06 00 31 50 30 41 42 43 1D 28 6B 03 00 31 51 30"},
      {"PDF417", "AB", 201, 3, 2, -3, -11,
       "1B 61 32 1D 28 6B 03 00 30 41 03 1D 28 6B 03 00 30 43 02 1D 28 6B 03 00 30 44 02"
       " 1D 28 6B 05 00 30 50 30 41 42 1D 28 6B 03 00 30 51 30"},
      {"Data Matrix keeps the printer's own symbol type", "AB", 203, 2, 3, -1, -11,
       "1B 61 30 1D 28 6B 03 00 35 42 02 1D 28 6B 03 00 35 41 02 1D 28 6B 03 00 35 43 03"
       " 1D 28 6B 03 00 35 44 03 1D 28 6B 05 00 35 50 3F 41 42 1D 28 6B 03 00 35 51 30"},
  };
  // Clear before each case, so each case is compared only with what it sent itself.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clear();
    EXPECT_EQ(0, BarCode(c.data, c.symbology, c.height, c.width, c.alignment, c.textPosition));
    ExpectReceived(Hex(c.bytes));
  }
}

// Code 39 and Code 93 that fit the requested width at no module width get the library's own
// fallback module.
TEST_F(GraphicsE2E, Code39AndCode93ThatFitNowhereTakeTheLibrarysFallbackModule) {
  ASSERT_NO_FATAL_FAILURE(Start());
  // Two-character hex text of the library's fallback module, for example 3 gives "03".
  const std::string module = "0" + std::to_string(RigBehaviour().narrowBarcodeFallbackModule);
  const struct {
    long symbology;
    const char* command;
  } cases[] = {{108, "45"}, {109, "48"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.symbology);
    Clear();
    // Same data as the marker at only 10 dots wide; only the module byte and the symbology command
    // change between the two cases.
    EXPECT_EQ(0, BarCode("ABC", c.symbology, 50, 10, -1, -11));
    const std::string bytes = "1D 66 30 1D 77 " + module + " 1D 68 33 1B 61 30 1D 48 30 1D 6B " +
                              c.command + " 03 41 42 43";
    ExpectReceived(Hex(bytes.c_str()));
  }
}

TEST_F(GraphicsE2E, RefusedBarcodesSendNothing) {
  ASSERT_NO_FATAL_FAILURE(Start());
  struct Case {
    const char* what;
    std::string data;
    long symbology, textPosition, station;
  } cases[] = {
      {"Standard 2 of 5 is not offered", "1234", 105, -11, 2},
      {"symbology 205", "1234", 205, -11, 2},
      {"MaxiCode", "1234", 202, -11, 2},
      {"UPC-A of 10 digits", "0123456789", 101, -11, 2},
      {"UPC-E must begin with 0", "12345678901", 102, -11, 2},
      {"parsed Code 128 with an odd digit run", "12345", 123, -11, 2},
      {"TextPosition outside -11..-13", "ABC", 108, 0, 2},
      {"journal station", "ABC", 108, -11, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clear();
    EXPECT_EQ(106, BarCode(c.data, c.symbology, 50, 300, -1, c.textPosition, c.station));
    // Property 6 reads back the same 106 that the call returned.
    EXPECT_EQ(106, co_->GetPropertyNumber(6));
    ExpectNothingSent();
  }
  // Only normal printing direction.
  Clear();
  // With 2 the barcode is refused; the property is put back to 1 before the marker, which was sent
  // the same way and would otherwise meet the same refusal.
  co_->SetPropertyNumber(kRotateSpecial, 2);
  EXPECT_EQ(106, BarCode("ABC", 108, 50, 300, -1, -13));
  co_->SetPropertyNumber(kRotateSpecial, 1);
  ExpectNothingSent();
  // Disabled: 105.
  co_->SetPropertyNumber(3, 0);
  EXPECT_EQ(105, BarCode("ABC", 108, 50, 300, -1, -13));
}

TEST_F(GraphicsE2E, BarcodeDataThroughBinaryConversionAndAFixedModuleWidth) {
  PrinterConfig setup;
  // A fixed 1D cell size of 4, so every accepted case shares one expected byte string, whatever
  // the data's encoding.
  setup.cellSize1D = 4;
  ASSERT_NO_FATAL_FAILURE(Start(setup));
  struct Case {
    const char* what;
    long conversion;
    std::string data;
    long result;
    const char* bytes;  // nullptr: nothing sent
  } cases[] = {
      {"decimal", 2, "065066", 0, "1D 66 30 1D 77 04 1D 68 33 1B 61 31 1D 48 30 1D 6B 48 02 41 42"},
      {"decimal with ^ for 0", 2, "^65^66", 0,
       "1D 66 30 1D 77 04 1D 68 33 1B 61 31 1D 48 30 1D 6B 48 02 41 42"},
      {"nibble", 1, "4142", 0, "1D 66 30 1D 77 04 1D 68 33 1B 61 31 1D 48 30 1D 6B 48 02 41 42"},
      {"decimal of five digits", 2, "06506", 106, nullptr},
      {"nibble of odd length", 1, "414", 106, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clear();
    // Conversion applies to this call only: it is set just before the call and returned to 0 just
    // after.
    co_->SetPropertyNumber(kBinaryConversion, c.conversion);
    EXPECT_EQ(c.result, BarCode(c.data, 109, 50, 200, -2, -11));
    co_->SetPropertyNumber(kBinaryConversion, 0);
    // Refused cases check only the result code.
    if (c.bytes) ExpectReceived(Hex(c.bytes));
  }
}

TEST_F(GraphicsE2E, AnImpactPrinterHasNoBarcodes) {
  PrinterConfig setup;
  setup.deviceName = "DotPrint30";
  ASSERT_NO_FATAL_FAILURE(Start(setup));
  // Both a 1D symbology (108) and a 2D one (204) are refused with 106.
  EXPECT_EQ(106, BarCode("ABC", 108, 50, 300, -1, -13));
  EXPECT_EQ(106, BarCode("ABC", 204, 1, 4, -1, -11));
}

// ---- Pictures from files ----

// Row 0 alternates black and white from a black pixel, row 1 is black.
const std::vector<std::string> kTwoRows = {"#-#-#-#-", "########"};
// Left half black, right half white, 16 x 8.
const std::vector<std::string> kHalfBlack(8, "########--------");

// Thermal printers get raster commands; letter quality and Width decide whether the picture is
// enlarged.
TEST_F(GraphicsE2E, BmpFilesPrintAsRasterImagesOnThermalPrinters) {
  ASSERT_NO_FATAL_FAILURE(Start());
  // kTwoRows becomes a 24-bit BMP of 8 by 2 pixels.
  TempFile bmp("graphics-two-rows.bmp", Bmp24(kTwoRows));
  struct Case {
    const char* what;
    long letterQuality, width, alignment;
    const char* bytes;
  } cases[] = {
      {"own size in letter quality", 1, -11, -2, "1B 61 31 1B 33 10 1D 76 30 00 01 00 02 00 AA FF"},
      {"a small picture is doubled otherwise", 0, -11, -1,
       "1B 61 30 1B 33 10 1D 76 30 00 02 00 04 00 CC CC CC CC FF FF FF FF"},
      {"Width equal to the picture's", 0, 8, -3, "1B 61 32 1B 33 10 1D 76 30 00 01 00 02 00 AA FF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clear();
    // 1 keeps this small picture at its own size and 0 doubles it. An explicit Width equal to the
    // picture's width also keeps its own size.
    co_->SetPropertyNumber(kRecLetterQuality, c.letterQuality);
    EXPECT_EQ(0, PrintBitmap(bmp.path(), c.width, c.alignment));
    ExpectReceived(Hex(c.bytes));
  }
}

TEST_F(GraphicsE2E, BmpFilesPrintInBandsOnImpactPrinters) {
  PrinterConfig setup;
  setup.deviceName = "DotPrint30";
  ASSERT_NO_FATAL_FAILURE(Start(setup));
  // Impact dots are twice as tall: two equal rows become one.
  TempFile bmp("graphics-impact.bmp", Bmp24({"#-#-#-#-", "#-#-#-#-"}));
  EXPECT_EQ(0, PrintBitmap(bmp.path(), -11, -2));
  ExpectReceived(Hex("1B 61 31 1B 33 10 1B 2A 01 08 00 80 00 80 00 80 00 80 00 1B 4A 08"));
}

TEST_F(GraphicsE2E, PngFilesGoThroughTheDecoder) {
  ASSERT_NO_FATAL_FAILURE(Start());
  // An empty result means the encoder failed, so the test stops rather than printing nothing.
  const Bytes png = Png(kHalfBlack);
  ASSERT_FALSE(png.empty());
  TempFile file("graphics-half.png", png);
  // The part both cases share; only the print command after it changes with letter quality.
  const std::string image = "1D 2A 02 01 FF FF FF FF FF FF FF FF 00 00 00 00 00 00 00 00";
  struct Case {
    const char* what;
    long letterQuality;
    std::string bytes;
  } cases[] = {
      {"downloaded bit image at normal size", 1, image + " 1B 61 31 1D 2F 30 1B 61 30"},
      {"printed at quadruple size when small", 0, image + " 1B 61 31 1D 2F 33 1B 61 30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clear();
    co_->SetPropertyNumber(kRecLetterQuality, c.letterQuality);
    EXPECT_EQ(0, PrintBitmap(file.path(), -11, -2));
    ExpectReceived(Hex(c.bytes.c_str()));
  }
  // On an impact printer the same picture goes in bands of 8 dots at half height.
  PrinterConfig impact;
  impact.deviceName = "DotPrint30";
  // Start reopens on an impact configuration inside the same test, replacing the thermal control
  // object.
  ASSERT_NO_FATAL_FAILURE(Start(impact));
  EXPECT_EQ(0, PrintBitmap(file.path(), -11, -1));
  ExpectReceived(
      Hex("1B 61 30 1B 33 10 1B 2A 01 10 00 F0 F0 F0 F0 F0 F0 F0 F0"
          " 00 00 00 00 00 00 00 00 1B 4A 08"));
}

TEST_F(GraphicsE2E, MalformedOrMissingFilesAreRefusedAndSendNothing) {
  ASSERT_NO_FATAL_FAILURE(Start());
  // Each variant changes one field of a valid 24-bit BMP at its standard header offset: 10 is the
  // pixel-data offset, 18 the width and 30 the compression.
  Bytes rle = Bmp24(kTwoRows);
  rle[30] = 1;  // RLE compression
  Bytes truncated = Bmp24(kTwoRows);
  truncated.resize(truncated.size() - 10);
  Bytes huge = Bmp24(kTwoRows);
  huge[18] = 0xFF, huge[19] = 0xFF, huge[20] = 0xFF, huge[21] = 0x7F;  // width 2^31 - 1
  Bytes zeroWidth = Bmp24(kTwoRows);
  // The picture is 8 pixels wide, so clearing the low width byte makes the width 0.
  zeroWidth[18] = 0;
  Bytes offsetPastEnd = Bmp24(kTwoRows);
  // Offset 0xFFF0, far past the end of this small file.
  offsetPastEnd[10] = 0xF0, offsetPastEnd[11] = 0xFF;
  const Bytes garbage(64, 0x5A);
  // A BM signature but fewer bytes than a file header holds.
  const Bytes tiny = {'B', 'M', 1, 2, 3};

  struct Case {
    const char* what;
    Bytes bytes;  // empty: no such file
    long result, extended;
  } cases[] = {
      {"RLE compression", rle, 114, 207},
      {"pixel data cut short", truncated, 114, 207},
      {"width beyond any picture", huge, 114, 206},
      {"width 0", zeroWidth, 114, 207},
      {"pixel offset past the end", offsetPastEnd, 114, 207},
      {"neither BMP nor a format the decoder reads", garbage, 111, 0},
      {"shorter than a file header", tiny, 106, 0},
      {"no such file", {}, 106, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both entry points must refuse each file the same way, with the same result and the same
    // property 7.
    for (const char* method : {"PrintBitmap", "SetBitmap"}) {
      SCOPED_TRACE(method);
      Clear();
      std::unique_ptr<TempFile> file;
      if (!c.bytes.empty()) file.reset(new TempFile("graphics-bad.bmp", c.bytes));
      // An empty byte list writes no file, and the call gets MissingPath() instead.
      const std::string path = file ? file->path() : MissingPath();
      const long result = std::string(method) == "PrintBitmap" ? PrintBitmap(path, -11, -2)
                                                               : SetBitmap(1, path, -11, -2);
      EXPECT_EQ(c.result, result);
      EXPECT_EQ(c.extended, co_->GetPropertyNumber(7));
      ExpectNothingSent();
    }
  }
}

// A file name that names a device or a pipe is answered at once as a file that cannot be
// opened: the reader never waits for an end of file that a port does not have. A hang here is
// stopped by the suite's timeout.
TEST_F(GraphicsE2E, DevicesAndPipesAreRefusedAsFilesThatCannotBeOpened) {
  ASSERT_NO_FATAL_FAILURE(Start());
  SilentPipe pipe;
  ASSERT_TRUE(pipe.ok());
  std::vector<std::string> paths = DeviceNames();
  paths.push_back(pipe.path());
  // Every path in DeviceNames() and the pipe's path are tried with both methods, and each must
  // return 106 without waiting.
  for (const char* method : {"PrintBitmap", "SetBitmap"}) {
    SCOPED_TRACE(method);
    Clear();
    for (const std::string& path : paths) {
      SCOPED_TRACE(path);
      const long result = std::string(method) == "PrintBitmap" ? PrintBitmap(path, -11, -2)
                                                               : SetBitmap(1, path, -11, -2);
      EXPECT_EQ(106, result);
    }
    // One marker check per method, after all its paths, covers every refused call in that round.
    ExpectNothingSent();
  }
}

TEST_F(GraphicsE2E, WidthsThePaperCannotTakeAreRefused) {
  ASSERT_NO_FATAL_FAILURE(Start());
  TempFile bmp("graphics-width.bmp", Bmp24(kTwoRows));
  // 600 is wider than the paper takes, and 0 and -5 are not widths; each is refused with 106.
  for (long width : {600L, 0L, -5L}) {
    SCOPED_TRACE(width);
    Clear();
    EXPECT_EQ(106, PrintBitmap(bmp.path(), width, -2));
    ExpectNothingSent();
  }
  EXPECT_EQ(106, PrintBitmap(bmp.path(), -11, -2, 1));  // journal
}

// A picture taller than one raster command may carry goes as several complete commands: each
// header describes exactly the rows that follow it, so no submission ends inside a command.
TEST_F(GraphicsE2E, TallPicturesAreSplitIntoCompleteRasterCommands) {
  ASSERT_NO_FATAL_FAILURE(Start());
  // Own size, so the 512 by 600 picture goes out as 64 bytes a row with no enlarging.
  co_->SetPropertyNumber(kRecLetterQuality, 1);
  TempFile bmp("graphics-tall.bmp", Bmp1Black(512, 600));
  ASSERT_EQ(0, PrintBitmap(bmp.path(), -11, -2));
  // Reads 6 lead bytes, 600 rows of 64 bytes, and room for ten 8-byte headers. At most 4096 bytes
  // a command allows (4096 - 8) / 64 = 63 rows per command, so 600 rows need at least ten
  // commands.
  const Bytes got = Received(g_sim, 6 + 600 * 64 + 8 * 10);
  ASSERT_GE(got.size(), 6u);
  EXPECT_EQ("1B 61 31 1B 33 10", HexText(Bytes(got.begin(), got.begin() + 6)));
  size_t at = 6;
  int rows = 0, commands = 0;
  while (at < got.size()) {
    ASSERT_LE(at + 8, got.size());
    ASSERT_EQ("1D 76 30 00", HexText(Bytes(got.begin() + at, got.begin() + at + 4)));
    // Width in bytes and height in rows are little-endian 16-bit fields after the four fixed
    // header bytes.
    const size_t width = got[at + 4] | (got[at + 5] << 8);
    const size_t height = got[at + 6] | (got[at + 7] << 8);
    ASSERT_EQ(64u, width);
    const size_t size = 8 + width * height;
    EXPECT_LE(size, 4096u);
    ASSERT_LE(at + size, got.size());
    // Every pixel is black, so every data byte is 0xFF.
    for (size_t i = at + 8; i < at + size; ++i) ASSERT_EQ(0xFF, got[i]) << "byte " << i;
    rows += static_cast<int>(height);
    ++commands;
    at += size;
  }
  // The rows must add up to exactly 600, spread over more than one command.
  EXPECT_EQ(600, rows);
  EXPECT_GT(commands, 1);
}

// A printer that cannot print refuses the picture with its reason, and nothing is sent.
TEST_F(GraphicsE2E, APrinterWithItsCoverOpenRefusesPictures) {
  if (!RigBehaviour().syncOutputChecksStatus)
    GTEST_SKIP() << "this library writes without asking for the status (OutputE2E covers it)";
  ASSERT_NO_FATAL_FAILURE(Start());
  TempFile bmp("graphics-cover.bmp", Bmp24(kTwoRows));
  const Bytes png = Png(kHalfBlack);
  ASSERT_FALSE(png.empty());
  ASSERT_TRUE(g_sim.Do("set cover open"));
  // Waits until property 8003 reads 1, so the service has seen the open cover before the calls are
  // made.
  ASSERT_TRUE(co_->sink().WaitUntil(
      [&](const std::vector<SinkEvent>&) { return co_->GetPropertyNumber(8003) == 1; },
      kEventWaitMs));
  EXPECT_EQ(114, PrintBitmap(bmp.path(), -11, -2));
  EXPECT_EQ(201, co_->GetPropertyNumber(7));
  EXPECT_EQ(114, SetBitmap(1, bmp.path(), -11, -2));
  EXPECT_EQ(201, co_->GetPropertyNumber(7));
  EXPECT_EQ(114, BarCode("ABC", 108, 50, 300, -1, -13));
  co_->SetPropertyNumber(kBinaryConversion, 1);
  // The PNG can only pass as text through nibble conversion, which is turned off straight after.
  EXPECT_EQ(114, PrintMemoryBitmap(NibbleText(png), -11, -2));
  co_->SetPropertyNumber(kBinaryConversion, 0);
  EXPECT_EQ(201, co_->GetPropertyNumber(7));
  ASSERT_TRUE(g_sim.Do("set cover closed"));
  // The marker goes out only once the service sees the cover closed again, because with the cover
  // open it would be refused as well.
  ASSERT_TRUE(co_->sink().WaitUntil(
      [&](const std::vector<SinkEvent>&) { return co_->GetPropertyNumber(8003) == 0; },
      kEventWaitMs));
  ExpectNothingSent();
}

// ---- Stored pictures ----

TEST_F(GraphicsE2E, SetBitmapStoresTheDownloadedImage) {
  ASSERT_NO_FATAL_FAILURE(Start());
  co_->SetPropertyNumber(kRecLetterQuality, 1);
  TempFile bmp("graphics-store.bmp", Bmp24(kTwoRows));
  // The same store bytes for slots 1 and 2: both slots share the printer's one downloaded image.
  const char* stored = "1D 2A 01 01 C0 40 C0 40 C0 40 C0 40";
  for (long slot : {1L, 2L}) {
    SCOPED_TRACE(slot);
    Clear();
    EXPECT_EQ(0, SetBitmap(slot, bmp.path(), -11, -2));
    ExpectReceived(Hex(stored));
    // find returning 0 means the simulator's image report must begin with downloaded=1.
    EXPECT_EQ(0u, g_sim.Value("get images").find("downloaded=1"));
  }
  // The PNG path stores its picture the same way.
  const Bytes png = Png(kHalfBlack);
  ASSERT_FALSE(png.empty());
  TempFile file("graphics-store.png", png);
  Clear();
  EXPECT_EQ(0, SetBitmap(1, file.path(), -11, -2));
  ExpectReceived(Hex("1D 2A 02 01 FF FF FF FF FF FF FF FF 00 00 00 00 00 00 00 00"));

  struct Refusal {
    const char* what;
    long number;
    std::string file;
  } refusals[] = {
      {"one downloaded image: slots 1 and 2 only", 3, bmp.path()},
      {"slot 0", 0, bmp.path()},
      {"a file name longer than a slot keeps", 1, std::string(300, 'x') + ".bmp"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.what);
    Clear();
    EXPECT_EQ(106, SetBitmap(r.number, r.file, -11, -2));
    ExpectNothingSent();
  }
}

TEST_F(GraphicsE2E, SetBitmapStoresLogosInTheTwentySlotModel) {
  PrinterConfig setup;
  setup.logo = 1;
  ASSERT_NO_FATAL_FAILURE(Start(setup));
  co_->SetPropertyNumber(kRecLetterQuality, 1);
  TempFile bmp("graphics-logo.bmp", Bmp24(kTwoRows));
  // Slot 20 is stored in the twenty-slot logo model, and slot 21 is refused with 106.
  EXPECT_EQ(0, SetBitmap(20, bmp.path(), -11, -1));
  ExpectReceived(Hex("1B 23 4C 4F 47 4F 57 14 01 00 01 00 C0 40 C0 40 C0 40 C0 40"));
  Clear();
  EXPECT_EQ(106, SetBitmap(21, bmp.path(), -11, -1));
  ExpectNothingSent();
}

TEST_F(GraphicsE2E, ADecodedPictureTooBigToStoreIsReportedOnTheReceipt) {
  ASSERT_NO_FATAL_FAILURE(Start());
  // 512 x 200 dots: 64 x 25 groups of 8, more than the printer's store takes.
  Pixels pixels;
  pixels.width = 512;
  pixels.height = 200;
  // Every pixel is white; only the size matters here.
  pixels.argb.assign(512 * 200, 0xFFFFFFFFu);
  const Bytes png = EncodePicture(pixels, L"image/png");
  ASSERT_FALSE(png.empty());
  TempFile file("graphics-big.png", png);
  // Result 114 with property 7 at 206. The printer receives the notice text and no image bytes.
  EXPECT_EQ(114, SetBitmap(1, file.path(), -11, -2));
  EXPECT_EQ(206, co_->GetPropertyNumber(7));
  const std::string notice = "Image size is too large\n";
  ExpectReceived(Bytes(notice.begin(), notice.end()));
}

TEST_F(GraphicsE2E, StoredPicturesPrintThroughPrintNormal) {
  ASSERT_NO_FATAL_FAILURE(Start());
  co_->SetPropertyNumber(kRecLetterQuality, 1);
  TempFile bmp("graphics-print.bmp", Bmp24(kTwoRows));
  const Bytes store = Hex("1D 2A 01 01 C0 40 C0 40 C0 40 C0 40");
  const Bytes print = Hex("1B 61 32 1D 2F 30 1B 61 30");
  ASSERT_EQ(0, SetBitmap(1, bmp.path(), -11, -3));
  ASSERT_EQ(0, SetBitmap(2, bmp.path(), -11, -3));  // displaces slot 1's image
  Clear();
  // ESC|1B in PrintNormal prints the picture stored in slot 1.
  ASSERT_EQ(0, Call("PrintNormal", {DispatchArg::Long(2), DispatchArg::String("\x1b|1B")}));
  // Slot 1 is no longer in the printer: its store command goes again, ahead of the job that
  // prints it.
  const size_t atLeast = store.size() + print.size();
  // Reads enough for the store and the print. The store must sit at the start and the print
  // somewhere after it.
  std::string got = HexText(Received(g_sim, atLeast));
  EXPECT_EQ(0u, got.find(HexText(store))) << got;
  EXPECT_NE(std::string::npos, got.find(HexText(print), HexText(store).size())) << got;
}

// A store that could not be written is kept and written before its first print.
TEST_F(GraphicsE2E, AStoreRefusedByAFaultIsWrittenBeforeItsFirstPrint) {
  if (!RigBehaviour().syncOutputChecksStatus)
    GTEST_SKIP() << "this library writes without asking for the status: a store goes at once";
  ASSERT_NO_FATAL_FAILURE(Start());
  co_->SetPropertyNumber(kRecLetterQuality, 1);
  TempFile bmp("graphics-refused.bmp", Bmp24(kTwoRows));
  const Bytes store = Hex("1D 2A 01 01 C0 40 C0 40 C0 40 C0 40");
  const Bytes print = Hex("1B 61 32 1D 2F 30 1B 61 30");
  const size_t atLeast = store.size() + print.size();
  // The printer holds slot 1's picture when slot 2's store is refused.
  ASSERT_EQ(0, SetBitmap(1, bmp.path(), -11, -3));
  ASSERT_TRUE(g_sim.Do("set cover open"));
  ASSERT_TRUE(co_->sink().WaitUntil(
      [&](const std::vector<SinkEvent>&) { return co_->GetPropertyNumber(8003) == 1; },
      kEventWaitMs));
  // 114 here; the later PrintNormal shows that the refused store was kept.
  EXPECT_EQ(114, SetBitmap(2, bmp.path(), -11, -3));
  ASSERT_TRUE(g_sim.Do("set cover closed"));
  ASSERT_TRUE(co_->sink().WaitUntil(
      [&](const std::vector<SinkEvent>&) { return co_->GetPropertyNumber(8003) == 0; },
      kEventWaitMs));
  // Cleared only after the cover closes, so only the print job's bytes are examined.
  Clear();
  ASSERT_EQ(0, Call("PrintNormal", {DispatchArg::Long(2), DispatchArg::String("\x1b|2B")}));
  std::string got = HexText(Received(g_sim, atLeast));
  EXPECT_EQ(0u, got.find(HexText(store))) << got;
  EXPECT_NE(std::string::npos, got.find(HexText(print), HexText(store).size())) << got;
  // Printed again, the picture is in the printer now: only the print command goes.
  Clear();
  ASSERT_EQ(0, Call("PrintNormal", {DispatchArg::Long(2), DispatchArg::String("\x1b|2B")}));
  // Only the print's length is read: a store sent first would fill it, and the print would not be
  // found.
  got = HexText(Received(g_sim, print.size()));
  EXPECT_EQ(std::string::npos, got.find(HexText(store))) << got;
  EXPECT_NE(std::string::npos, got.find(HexText(print))) << got;
}

// ---- Pictures from memory ----

TEST_F(GraphicsE2E, MemoryPicturesInEachBinaryConversion) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const Bytes png = Png(kHalfBlack);
  ASSERT_FALSE(png.empty());
  // No ESC @ in front: justification, then the raster image.
  const Bytes raster =
      Hex("1B 61 31 1D 76 30 00 02 00 08 00 FF 00 FF 00 FF 00 FF 00"
          " FF 00 FF 00 FF 00 FF 00");
  struct Case {
    const char* what;
    long conversion;
    std::string data;
    long result;
  } cases[] = {
      {"nibble", 1, NibbleText(png), 0},
      {"decimal", 2, DecimalText(png), 0},
      {"none: the picture's first 00 byte ends the data", 0, std::string(png.begin(), png.end()),
       111},
      {"nibble of odd length", 1, NibbleText(png) + "0", 106},
      {"decimal not a multiple of three", 2, DecimalText(png) + "0", 106},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clear();
    co_->SetPropertyNumber(kBinaryConversion, c.conversion);
    EXPECT_EQ(c.result, PrintMemoryBitmap(c.data, -11, -2));
    co_->SetPropertyNumber(kBinaryConversion, 0);
    // Successful cases compare the raster; refused ones show, through the marker, that nothing was
    // sent.
    if (c.result == 0) ExpectReceived(raster);
    else ExpectNothingSent();
  }
  // An explicit width in dots: 20 becomes three groups of 8 and the height follows.
  Clear();
  co_->SetPropertyNumber(kBinaryConversion, 1);
  // A 4 by 2 picture at width 20: 20 dots round up to 24, three bytes a row. That is 6 times the
  // picture's width, so its height of 2 becomes 12.
  EXPECT_EQ(0, PrintMemoryBitmap(NibbleText(Png({"##--", "##--"})), 20, -1));
  co_->SetPropertyNumber(kBinaryConversion, 0);
  // 3 justification bytes, an 8-byte header and 3 bytes for each of 12 rows: 47 bytes in all.
  const Bytes got = Received(g_sim, 3 + 8 + 3 * 12);
  ASSERT_GE(got.size(), 11u);
  EXPECT_EQ("1B 61 30 1D 76 30 00 03 00 0C 00", HexText(Bytes(got.begin(), got.begin() + 11)));
  EXPECT_EQ(3u + 8 + 3 * 12, got.size());
}

}  // namespace
