// The shipped 32-bit libraries as an application uses them, run under 32-bit Wine in the i386
// root (tests/i386/run-i386-smoke.sh): the test control object, built by the same i686
// toolchain, finds each service object through the registry and its ProgID, and the bytes are
// checked at the simulated printer of the library's transport. Faults only 32-bit code has (calling
// conventions of thread, window and COM procedures, structure layout, pointer truncation) show up
// here first.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sim/sim_control.h"
#include "tests/i386/smoke_device.h"
#include "tests/support/control_object.h"
#include "tests/support/opos_registry.h"

using namespace testco;
using i386_smoke::SmokeTarget;

namespace {

// Shared bound for sink waits and the drawer-close wait; Received and PrintedLine poll for about
// 10 s on their own.
constexpr DWORD kWaitMs = 15000;  // emulation is slow: the longest any single wait may take
// Dispatch property numbers passed to GetPropertyNumber and SetPropertyNumber.
enum : long {
  kDeviceEnabled = 3,
  kResultCode = 6,
  kOutputID = 5,
  kBinaryConversion = 11,
  kDrawerOpened = 1001,
  kAsyncMode = 8001,
  kRecLetterQuality = 8015,
};
// StatusUpdate values, compared with the values the sink collects; the first one of each device is
// also the ready status OpenClaimEnable waits for.
enum : long {
  kPaperOk = 26,
  kCoverOpen = 11,
  kCoverClosed = 12,
  kDrawerIsOpen = 1,
  kDrawerIsClosed = 0
};

// Device key names that SetUp writes and the tests open by.
const char kPrinterKey[] = "I386Smoke.Printer";
const char kDrawerKey[] = "I386Smoke.Drawer";

// One simulated printer per link kind, each with its own control channel.
escpos::sim::SimControl& Sim(const std::string& link) {
  // A function-local static, so each link's connection lives for the whole run and is shared by
  // SmokeTest and the sample test. Each call retries the connection until it succeeds; with no
  // address the control object stays unconnected, which callers assert.
  static std::map<std::string, std::unique_ptr<escpos::sim::SimControl>> sims;
  std::unique_ptr<escpos::sim::SimControl>& sim = sims[link];
  if (!sim) sim.reset(new escpos::sim::SimControl);
  const std::string address = i386_smoke::SimAddress(link);
  if (!sim->Connected() && !address.empty()) sim->Connect(address);
  return *sim;
}

using Bytes = std::vector<unsigned char>;

// Reads two hex digits at a time and skips single spaces, so "1B 45" gives {0x1B, 0x45}. An odd
// trailing digit is dropped.
Bytes Hex(const std::string& text) {
  Bytes out;
  for (size_t i = 0; i + 1 < text.size();) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    out.push_back(static_cast<unsigned char>(std::strtoul(text.substr(i, 2).c_str(), nullptr, 16)));
    i += 2;
  }
  return out;
}

// Upper-case hex separated by single spaces, the same form as the expected strings, so whole
// sequences compare as text.
std::string HexText(const Bytes& bytes) {
  std::string s;
  char b[4];
  for (unsigned char c : bytes) {
    std::snprintf(b, sizeof b, s.empty() ? "%02X" : " %02X", c);
    s += b;
  }
  return s;
}

// What the printer received since the last "clear", less what status monitoring sends in
// between (real-time requests, automatic status back); waits (bounded) for `atLeast` bytes.
Bytes Received(escpos::sim::SimControl& sim, size_t atLeast) {
  Bytes out;
  // Each attempt re-reads the full capture, so at most 100 tries of 100 ms. A short result is
  // still returned, and the caller's comparison shows what did arrive.
  for (int attempt = 0; attempt < 100; ++attempt) {
    out.clear();
    for (const std::string& line : sim.Send("get commands").data) {
      const size_t colon = line.find(": ");
      if (colon == std::string::npos) continue;
      const std::string name = line.substr(0, colon);
      // Drops status traffic by command name so that only the service's output is compared.
      if (name.compare(0, 4, "DLE ") == 0 || name == "GS a") continue;
      const Bytes b = Hex(line.substr(colon + 2));
      out.insert(out.end(), b.begin(), b.end());
    }
    if (out.size() >= atLeast) break;
    Sleep(100);
  }
  return out;
}

bool PrintedLine(escpos::sim::SimControl& sim, const std::string& text) {
  // Polls up to about 10 s for an exact match of a whole printed line.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::vector<std::string> lines = sim.Send("get printed").data;
    if (std::find(lines.begin(), lines.end(), text) != lines.end()) return true;
    Sleep(100);
  }
  return false;
}

// Writes v least-significant byte first, as BMP header fields are stored.
void Put32(Bytes& b, size_t at, unsigned v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// A 24-bit BMP, top row first: '#' black, anything else white.
Bytes Bmp24(const std::vector<std::string>& rows) {
  // Needs at least one row, with every row as long as the first.
  const int height = static_cast<int>(rows.size()), width = static_cast<int>(rows[0].size());
  // Rows pad to a multiple of 4 bytes: width 8 gives 24, width 5 gives 15 rounded up to 16.
  const int stride = (width * 3 + 3) & ~3;
  // 54 header bytes, a 14-byte file header and a 40-byte info header, with the pixel data right
  // after them.
  Bytes out(54, 0);
  out[0] = 'B', out[1] = 'M';
  Put32(out, 2, 54 + stride * height);
  Put32(out, 10, 54);
  Put32(out, 14, 40);
  Put32(out, 18, width);
  Put32(out, 22, height);
  // One plane, 24 bits per pixel; compression and the remaining fields stay 0.
  out[26] = 1, out[28] = 24;
  // A positive height stores the bottom row first, so the last text row is written first.
  for (int y = height - 1; y >= 0; --y) {
    Bytes row(stride, 0);
    for (int x = 0; x < width; ++x)
      row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = rows[y][x] == '#' ? 0 : 255;
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

// Each byte becomes two characters, '0' plus each nibble, high nibble first. Nibbles above 9 give
// ':' to '?', e.g. 0xAB gives ":;".
std::string NibbleText(const Bytes& bytes) {
  std::string s;
  for (unsigned char b : bytes) {
    s += static_cast<char>('0' + (b >> 4));
    s += static_cast<char>('0' + (b & 0x0F));
  }
  return s;
}

// Keeps arrival order.
std::vector<long> StatusValues(const std::vector<SinkEvent>& events) {
  std::vector<long> out;
  for (const SinkEvent& e : events)
    if (e.kind == SinkEventKind::StatusUpdate) out.push_back(e.value);
  return out;
}

// Pumps messages, as an application's UI thread does, until StatusUpdate `value` has come.
bool WaitForStatus(ControlObject& co, long value) {
  // Succeeds if value is anywhere among the events since the last ClearEvents, not only the newest
  // one.
  return co.sink().WaitUntil(
      [value](const std::vector<SinkEvent>& e) {
        const std::vector<long> s = StatusValues(e);
        return std::find(s.begin(), s.end(), value) != s.end();
      },
      kWaitMs);
}

std::string TargetName(const ::testing::TestParamInfo<SmokeTarget>& info) {
  // The test name is the library file up to its first '.', e.g. "Foo.dll" gives "Foo".
  std::string name = info.param.library ? info.param.library->file : "unknown";
  name = name.substr(0, name.find('.'));
  return name;
}

class SmokeTest : public ::testing::TestWithParam<SmokeTarget> {
 protected:
  // Each step depends on the one before: COM, a known library, a connected simulator and reachable
  // printer values, then both device keys. The simulator is reset last, so every test starts with
  // the cover closed, paper present, drawer closed and an empty capture.
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(com_.hr()));
    const SmokeTarget& t = GetParam();
    ASSERT_NE(nullptr, t.library) << t.link;
    ASSERT_TRUE(sim().Connected()) << "no simulated printer for \"" << t.link << "\"";
    printerValues_ = i386_smoke::DeviceValues(t, DeviceClass::POSPrinter);
    ASSERT_FALSE(printerValues_.empty()) << "no way to reach the printer by \"" << t.link << "\"";
    // Known module sizes: the barcode bytes below follow from them.
    printerValues_.push_back(RegistryValue::Number("1DBarCellSize", 0));
    printerValues_.push_back(RegistryValue::Number("2DBarCellSize", 0));
    ASSERT_EQ(ERROR_SUCCESS,
              WriteDeviceKey("POSPrinter", kPrinterKey, t.library->printerProgId, printerValues_));
    // The drawer's values are not checked for emptiness; the drawer test's open fails instead.
    ASSERT_EQ(ERROR_SUCCESS, WriteDeviceKey("CashDrawer", kDrawerKey, t.library->drawerProgId,
                                            i386_smoke::DeviceValues(t, DeviceClass::CashDrawer)));
    for (const char* line :
         {"set cover closed", "set paper ok", "set power on", "set drawer closed",
          "set model thermal", "set pin 2", "set sense low", "clear"})
      ASSERT_TRUE(sim().Do(line)) << line;
  }

  // The printer of this parameter's link.
  escpos::sim::SimControl& sim() { return Sim(GetParam().link); }
  Bytes Received(size_t atLeast) { return ::Received(sim(), atLeast); }
  bool PrintedLine(const std::string& text) { return ::PrintedLine(sim(), text); }

  // Open through the registry and the ProgID, claim, enable; the ready printer's first report
  // comes through the message pump.
  void OpenClaimEnable(ControlObject& co, const char* key, long readyStatus) {
    // On failure the message names the open step that failed and its HRESULT.
    const OpenReport r = co.Open(key);
    ASSERT_EQ(kOposSuccess, r.result) << OpenStepName(r.step) << " hr=" << std::hex << r.hr;
    ASSERT_EQ(0, co.CallResultCode("ClaimDevice", {DispatchArg::Long(5000)}));
    // The setter returns nothing, so ResultCode is read right after it.
    co.SetPropertyNumber(kDeviceEnabled, 1);
    ASSERT_EQ(0, co.GetPropertyNumber(kResultCode));
    ASSERT_TRUE(WaitForStatus(co, readyStatus)) << "no StatusUpdate " << readyStatus;
    // Clearing after the ready status keeps enable traffic and its events out of the test's own
    // checks.
    ASSERT_TRUE(sim().Do("clear"));
    // Its ASSERTs stop only this helper, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
    co.sink().ClearEvents();
  }

  void ReleaseAndClose(ControlObject& co) {
    // EXPECT rather than ASSERT, so Close runs even when the release fails.
    EXPECT_EQ(0, co.CallResultCode("ReleaseDevice"));
    EXPECT_EQ(0, co.Close());
  }

  long PrintNormal(ControlObject& co, const std::string& data) {
    // Station 2, the station every print call of this suite uses.
    return co.CallResultCode("PrintNormal", {DispatchArg::Long(2), DispatchArg::String(data)});
  }

  // Constructed before SetUp runs; its hr is the first thing SetUp checks.
  ComApartment com_;
  std::vector<RegistryValue> printerValues_;
};

TEST_P(SmokeTest, StatusChangesReachTheApplicationThroughItsMessagePump) {
  ControlObject co(DeviceClass::POSPrinter);
  ASSERT_NO_FATAL_FAILURE(OpenClaimEnable(co, kPrinterKey, kPaperOk));
  ASSERT_TRUE(sim().Do("set cover open"));
  EXPECT_TRUE(WaitForStatus(co, kCoverOpen));
  ASSERT_TRUE(sim().Do("set cover closed"));
  EXPECT_TRUE(WaitForStatus(co, kCoverClosed));
  ReleaseAndClose(co);
}

TEST_P(SmokeTest, SynchronousTextWithEscapeSequencesIsPrinted) {
  ControlObject co(DeviceClass::POSPrinter);
  ASSERT_NO_FATAL_FAILURE(OpenClaimEnable(co, kPrinterKey, kPaperOk));
  // The printed lines must hold only the text, with the escape sequences removed.
  EXPECT_EQ(0, PrintNormal(co, "\x1b|bC32-bit bold\n\x1b|cAcentred\n"));
  EXPECT_TRUE(PrintedLine("32-bit bold"));
  EXPECT_TRUE(PrintedLine("centred"));
  // Any captured byte will do, since PrintedLine has already waited for both lines.
  const Bytes got = Received(1);
  EXPECT_NE(std::string::npos, HexText(got).find("1B 45 31")) << "bold on: " << HexText(got);
  ReleaseAndClose(co);
}

TEST_P(SmokeTest, AsynchronousOutputCompletesWithItsOutputID) {
  ControlObject co(DeviceClass::POSPrinter);
  ASSERT_NO_FATAL_FAILURE(OpenClaimEnable(co, kPrinterKey, kPaperOk));
  // With AsyncMode on, each PrintNormal returns at once and leaves its own OutputID.
  co.SetPropertyNumber(kAsyncMode, 1);
  std::vector<long> ids;
  for (const char* line : {"first async line\n", "second async line\n"}) {
    ASSERT_EQ(0, PrintNormal(co, line));
    ids.push_back(co.GetPropertyNumber(kOutputID));
  }
  EXPECT_NE(ids[0], ids[1]);
  EXPECT_TRUE(co.sink().WaitUntil(
      [&](const std::vector<SinkEvent>& events) {
        std::vector<long> done;
        for (const SinkEvent& e : events)
          if (e.kind == SinkEventKind::OutputComplete) done.push_back(e.value);
        // Exactly these two IDs, in print order; an extra or a missing completion also fails.
        return done == ids;
      },
      kWaitMs))
      << "OutputComplete for each OutputID, in order";
  EXPECT_TRUE(PrintedLine("first async line"));
  EXPECT_TRUE(PrintedLine("second async line"));
  // AsyncMode is turned off before release, so the next test starts synchronous.
  co.SetPropertyNumber(kAsyncMode, 0);
  ReleaseAndClose(co);
}

TEST_P(SmokeTest, ATransactionIsHeldUntilItEnds) {
  ControlObject co(DeviceClass::POSPrinter);
  ASSERT_NO_FATAL_FAILURE(OpenClaimEnable(co, kPrinterKey, kPaperOk));
  // 11 starts the transaction and 12 below ends it.
  ASSERT_EQ(0,
            co.CallResultCode("TransactionPrint", {DispatchArg::Long(2), DispatchArg::Long(11)}));
  EXPECT_EQ(0, PrintNormal(co, "in the transaction\n"));
  // The bound: the external check's test print goes to the printer at once, behind anything
  // written before it.
  EXPECT_EQ(0, co.CallResultCode("CheckHealth", {DispatchArg::Long(2)}));
  ASSERT_TRUE(PrintedLine("Interactive HCheck!!")) << "the test print did not come";
  // The snapshot is taken after the test print arrived. Since that print comes behind earlier
  // output, a transaction line absent here had not been sent.
  const std::vector<std::string> early = sim().Send("get printed").data;
  EXPECT_EQ(early.end(), std::find(early.begin(), early.end(), "in the transaction"))
      << "printed before the transaction ended";
  EXPECT_EQ(0,
            co.CallResultCode("TransactionPrint", {DispatchArg::Long(2), DispatchArg::Long(12)}));
  EXPECT_TRUE(PrintedLine("in the transaction"));
  ReleaseAndClose(co);
}

TEST_P(SmokeTest, BarcodeAndQrCodeReachThePrinterWhole) {
  ControlObject co(DeviceClass::POSPrinter);
  ASSERT_NO_FATAL_FAILURE(OpenClaimEnable(co, kPrinterKey, kPaperOk));
  struct Case {
    const char* what;
    const char* data;
    long symbology, height, width, alignment, textPosition;
    const char* bytes;
  } cases[] = {
      {"Code 39", "ABC", 108, 50, 300, -1, -13,
       "1D 66 30 1D 77 03 1D 68 33 1B 61 30 1D 48 32 1D 6B 45 03 41 42 43"},
      {"QR code", "ABC", 204, 1, 4, -2, -11,
       "1B 61 31 1D 28 6B 03 00 31 43 04 1D 28 6B 03 00 31 45 31"
       " 1D 28 6B 06 00 31 50 30 41 42 43 1D 28 6B 03 00 31 51 30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clearing before each case means the capture holds only that case's bytes.
    ASSERT_TRUE(sim().Do("clear"));
    EXPECT_EQ(0, co.CallResultCode("PrintBarCode",
                                   {DispatchArg::Long(2), DispatchArg::String(c.data),
                                    DispatchArg::Long(c.symbology), DispatchArg::Long(c.height),
                                    DispatchArg::Long(c.width), DispatchArg::Long(c.alignment),
                                    DispatchArg::Long(c.textPosition)}));
    const Bytes expected = Hex(c.bytes);
    // Waits for the expected byte count, then compares the whole text, so extra bytes fail too.
    EXPECT_EQ(c.bytes, HexText(Received(expected.size())));
  }
  ReleaseAndClose(co);
}

// The same picture from a file (GDI) and from memory (GDI+ through a COM stream); from memory
// it goes without the line-spacing command.
TEST_P(SmokeTest, PicturesFromAFileAndFromMemoryPrintAsRasterImages) {
  ControlObject co(DeviceClass::POSPrinter);
  ASSERT_NO_FATAL_FAILURE(OpenClaimEnable(co, kPrinterKey, kPaperOk));
  // Letter quality is set before either picture is printed.
  co.SetPropertyNumber(kRecLetterQuality, 1);
  const Bytes bmp = Bmp24({"#-#-#-#-", "########"});
  // The memory picture's expected bytes.
  const std::string raster = "1B 61 31 1D 76 30 00 01 00 02 00 AA FF";
  // The file picture's bytes: the raster bytes of the line above, plus the command the comment
  // above names.
  const std::string expected = "1B 61 31 1B 33 10 1D 76 30 00 01 00 02 00 AA FF";

  char dir[MAX_PATH];
  // GetTempPathA returns the directory with a trailing backslash, so the name can be appended
  // directly.
  GetTempPathA(sizeof dir, dir);
  const std::string path = std::string(dir) + "i386-smoke.bmp";
  {
    // Closed at the end of the block, so the file is complete before PrintBitmap opens it.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
  }
  EXPECT_EQ(0, co.CallResultCode("PrintBitmap", {DispatchArg::Long(2), DispatchArg::String(path),
                                                 DispatchArg::Long(-11), DispatchArg::Long(-2)}));
  EXPECT_EQ(expected, HexText(Received(Hex(expected).size())));
  // Deleted whatever the result, so later runs start without it.
  DeleteFileA(path.c_str());

  ASSERT_TRUE(sim().Do("clear"));
  // Set only around the memory call, so the file call above ran with it at 0.
  co.SetPropertyNumber(kBinaryConversion, 1);
  EXPECT_EQ(
      0, co.CallResultCode("PrintMemoryBitmap",
                           {DispatchArg::Long(2), DispatchArg::String(NibbleText(bmp)),
                            DispatchArg::Long(99), DispatchArg::Long(-11), DispatchArg::Long(-2)}));
  co.SetPropertyNumber(kBinaryConversion, 0);
  EXPECT_EQ(raster, HexText(Received(Hex(raster).size())));
  ReleaseAndClose(co);
}

TEST_P(SmokeTest, TheDrawerOpensOnItsKickAndWaitForDrawerCloseEndsWhenItCloses) {
  ControlObject co(DeviceClass::CashDrawer);
  ASSERT_NO_FATAL_FAILURE(OpenClaimEnable(co, kDrawerKey, kDrawerIsClosed));
  EXPECT_EQ(0, co.CallResultCode("OpenDrawer"));
  // The simulator records each drawer kick as one line; exactly one is expected.
  const std::vector<std::string> kicks = sim().Send("kicks").data;
  ASSERT_EQ(1u, kicks.size());
  // find == 0 requires the line to start with these pin and pulse values.
  EXPECT_EQ(0u, kicks[0].find("pin=2 on=100 off=200")) << kicks[0];
  EXPECT_EQ(1, co.GetPropertyNumber(kDrawerOpened));
  EXPECT_TRUE(WaitForStatus(co, kDrawerIsOpen));

  co.sink().ClearEvents();
  long result = -1;
  // A manual-reset event, created unsignalled, that the waiter signals once WaitForDrawerClose
  // returns.
  const HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // WaitForDrawerClose blocks while the drawer is open, so it runs on its own thread. result is
  // read only after join.
  std::thread waiter([&] {
    result =
        co.CallResultCode("WaitForDrawerClose", {DispatchArg::Long(-1), DispatchArg::Long(2000),
                                                 DispatchArg::Long(30), DispatchArg::Long(40)});
    SetEvent(done);
  });
  // After 500 ms the call must still be blocked, because the drawer is still open.
  EXPECT_NE(WAIT_OBJECT_0, WaitForSingleObject(done, 500)) << "returned with the drawer open";
  ASSERT_TRUE(sim().Do("set drawer closed"));
  const bool ended = WaitForSingleObject(done, kWaitMs) == WAIT_OBJECT_0;
  // Without ReleaseDevice a stuck call would keep join from returning.
  if (!ended) co.CallResultCode("ReleaseDevice");  // lets a stuck wait go
  waiter.join();
  CloseHandle(done);
  EXPECT_TRUE(ended);
  EXPECT_EQ(0, result);
  // The drawer's closing also has to reach the sink as a StatusUpdate.
  EXPECT_TRUE(WaitForStatus(co, kDrawerIsClosed));
  ReleaseAndClose(co);
}

// Targets load once, while tests are registered. A target entry with no library becomes its own
// test that fails in SetUp with the message LoadTargets stored.
INSTANTIATE_TEST_SUITE_P(Libraries, SmokeTest, ::testing::ValuesIn(i386_smoke::LoadTargets()),
                         TargetName);

// ---- The sample registry files of docs/ ---------------------------------------------------------

std::vector<std::string> SampleFiles() {
  // Splits the list at ';'. A trailing ';' adds nothing, but ";;" yields an empty name that
  // DevicesOfRegFile reports as unreadable.
  std::vector<std::string> out;
  const char* list = std::getenv("I386_SAMPLE_REGS");
  std::string rest = list ? list : "";
  while (!rest.empty()) {
    const size_t semi = rest.find(';');
    out.push_back(rest.substr(0, semi));
    rest = semi == std::string::npos ? "" : rest.substr(semi + 1);
  }
  return out;
}

// The run imported each sample with regedit before this program started; every device and
// alias the sample names opens, and those of a library this suite drives claim too, on the
// printer of that library's link (a sample's COM1, LPT1 and first USB printer are this run's;
// a network address of a sample is not, so such a device only opens).
TEST(SampleRegistryFiles, EveryDeviceTheyNameOpens) {
  ComApartment com;
  ASSERT_TRUE(SUCCEEDED(com.hr()));
  const std::vector<std::string> files = SampleFiles();
  ASSERT_FALSE(files.empty()) << "I386_SAMPLE_REGS names no file";
  const std::vector<SmokeTarget> targets = i386_smoke::LoadTargets();
  std::vector<i386_smoke::SampleDevice> devices;
  // Every file is read before aliases are resolved, so an alias may name a device of another file.
  for (const std::string& file : files) {
    std::string error;
    const std::vector<i386_smoke::SampleDevice> found = i386_smoke::DevicesOfRegFile(file, &error);
    EXPECT_FALSE(found.empty()) << error;
    devices.insert(devices.end(), found.begin(), found.end());
  }
  i386_smoke::ResolveAliases(&devices);
  for (const i386_smoke::SampleDevice& d : devices) {
    SCOPED_TRACE(d.name);
    // A resolved alias or a device key has a ProgID; an alias that matched nothing does not.
    EXPECT_FALSE(d.progId.empty()) << "an alias of nothing: " << d.aliasOf;
    ControlObject co(d.cls);
    const OpenReport r = co.Open(d.name);
    EXPECT_EQ(kOposSuccess, r.result) << OpenStepName(r.step);
    // A device that did not open is neither claimed nor closed.
    if (r.result != kOposSuccess) continue;
    // The first target whose library owns the device's ProgID, printer or drawer, decides which
    // simulator it is claimed on.
    const auto target = std::find_if(targets.begin(), targets.end(), [&](const SmokeTarget& t) {
      return t.library &&
             (d.progId == t.library->printerProgId || d.progId == t.library->drawerProgId);
    });
    // Only a device with no "IP" value is claimed; one with an address is left opened but
    // unclaimed.
    if (target != targets.end() && d.address.empty()) {
      escpos::sim::SimControl& sim = Sim(target->link);
      // An ASSERT here ends the whole test, so later devices go unchecked.
      ASSERT_TRUE(sim.Connected()) << target->link;
      for (const char* line : {"set cover closed", "set paper ok", "set power on",
                               "set drawer closed", "set model thermal"})
        ASSERT_TRUE(sim.Do(line)) << line;
      EXPECT_EQ(0, co.CallResultCode("ClaimDevice", {DispatchArg::Long(5000)}));
      EXPECT_EQ(0, co.CallResultCode("ReleaseDevice"));
    }
    EXPECT_EQ(0, co.Close());
  }
}

}  // namespace
