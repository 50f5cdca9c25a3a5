#include "tests/printer-text/text_e2e_fixture.h"

#include <algorithm>
#include <cstdlib>

#include "tests/support/dll_registration.h"

using namespace testco;

namespace text_e2e {
namespace {

constexpr char kProgId[] = "RecPrinter.POSPrinter.SO";
constexpr DWORD kStatusWaitMs = 5000;
constexpr DWORD kReceiveWaitMs = 10000;
constexpr DWORD kPollMs = 50;
// Real-time requests and the status-back switch come from the object's own threads at any time.
const char* const kBackgroundCommands[] = {"DLE EOT", "DLE ENQ", "GS a"};

// Names of this run's own: runs side by side share the prefix's registry.
std::string RunName(const char* stem) {
  const char* com = std::getenv("ESCPOS_SIM_COM");
  return std::string(stem) + (com ? com : "");
}
const std::string kAlias = RunName("PrinterTextE2E.");
const std::string kPhysical = RunName("PrinterTextE2E.Device.");

std::string ComName() {
  const char* p = std::getenv("ESCPOS_SIM_PORT");
  return p ? p : "";
}

bool IsBackground(const std::string& line) {
  for (const char* name : kBackgroundCommands) {
    const std::string prefix = std::string(name) + ":";
    if (line.compare(0, prefix.size(), prefix) == 0) return true;
  }
  return false;
}

// "NAME: 1B 40" -> the bytes after the colon.
std::string CommandBytes(const std::string& line) {
  const size_t colon = line.rfind(": ");
  return colon == std::string::npos ? std::string() : Bytes(line.substr(colon + 2));
}

bool StatusTail(const std::vector<SinkEvent>& events, const std::vector<long>& tail) {
  std::vector<long> seen;
  for (const SinkEvent& e : events)
    if (e.kind == SinkEventKind::StatusUpdate) seen.push_back(e.value);
  return seen.size() >= tail.size() &&
         std::equal(tail.begin(), tail.end(), seen.end() - tail.size());
}

}  // namespace

escpos::sim::SimControl& Sim() {
  static escpos::sim::SimControl sim;
  return sim;
}

DispatchArg L(long value) { return DispatchArg::Long(value); }
DispatchArg S(const std::string& text) { return DispatchArg::String(text); }

long Call(ControlObject& co, const char* method, const std::vector<DispatchArg>& args) {
  return co.CallResultCode(method, args);
}

TextE2E::TextE2E() : entry_("POSPrinter", kAlias, kPhysical) {}

void TextE2E::SetUpTestSuite() { ASSERT_TRUE(Sim().Connect()) << "no simulated printer"; }

void TextE2E::SetUp() {
  ASSERT_TRUE(SUCCEEDED(com_.hr()));
  ASSERT_EQ(S_OK, RegisterDll(ExecutableFolder() + "Serivo.dll"));
  ASSERT_FALSE(ComName().empty());
  for (const char* line : {"set cover closed", "set paper ok", "set power on", "set drawer closed",
                           "set model thermal", "clear"})
    ASSERT_TRUE(Sim().Do(line)) << line;
  Configure(PrinterConfig());
}

void TextE2E::Configure(const PrinterConfig& c) {
  const std::vector<RegistryValue> values = {
      RegistryValue::Number("Baudrate", 10),
      RegistryValue::Number("BitLength", 8),
      RegistryValue::Number("HandShake", 0),
      RegistryValue::Number("Parity", 0),
      RegistryValue::Number("Stop", 1),
      RegistryValue::Number("XonXoff", 0),
      RegistryValue::Text("Port", ComName()),
      RegistryValue::Text("DeviceName", c.deviceName),
      RegistryValue::Number("DrawerOpen", static_cast<DWORD>(c.drawerOpen)),
      RegistryValue::Number("CutMethod", static_cast<DWORD>(c.cutMethod)),
      RegistryValue::Number("TopLogo", static_cast<DWORD>(c.topLogo)),
      RegistryValue::Number("TopLogoAlign", static_cast<DWORD>(c.topLogoAlign)),
      RegistryValue::Number("FontType", static_cast<DWORD>(c.fontType)),
      RegistryValue::Number("1DBarCellSize", 2),
      RegistryValue::Number("2DBarCellSize", 4),
  };
  ASSERT_EQ(ERROR_SUCCESS, entry_.Write(kProgId, values));
}

void TextE2E::OpenClaimEnable(ControlObject& co) {
  ASSERT_EQ(kOposSuccess, co.Open(kAlias).result);
  ASSERT_EQ(0, Call(co, "ClaimDevice", {L(3000)}));
  co.SetPropertyNumber(3, 1);
  ASSERT_EQ(0, co.GetPropertyNumber(kResultCode));
  // The first report of a ready printer: the enable's own traffic is over by then.
  ASSERT_TRUE(co.sink().WaitUntil(
      [](const std::vector<SinkEvent>& e) { return StatusTail(e, {2001, 12, 26}); },
      kStatusWaitMs));
  Forget();
}

void TextE2E::Forget() { ASSERT_TRUE(Sim().Do("clear")); }

std::string TextE2E::Received() {
  const escpos::sim::SimReply reply = Sim().Send("get commands", 30000);
  std::string bytes;
  for (const std::string& line : reply.data)
    if (!IsBackground(line)) bytes += CommandBytes(line);
  return bytes;
}

std::string TextE2E::WaitFor(const std::string& expected) {
  const DWORD start = GetTickCount();
  std::string seen;
  for (;;) {
    seen = Received();
    if (seen == expected) return seen;
    // Longer than expected, or differing in what has arrived so far: waiting will not mend it.
    if (seen.size() > expected.size() || expected.compare(0, seen.size(), seen) != 0) return seen;
    if (GetTickCount() - start > kReceiveWaitMs) return seen;
    Sleep(kPollMs);
  }
}

void TextE2E::ExpectExactly(ControlObject& co, const std::string& expected) {
  // ESC $ 0 0: absolute position 0, harmless in either mode; the setter sends it claimed and
  // enabled or not.
  co.SetPropertyNumber(kPageModeHorizontalPosition, 0);
  const std::string marker = Bytes("1B 24 00 00");
  const std::string seen = WaitFor(expected + marker);
  EXPECT_EQ(Hex(expected + marker), Hex(seen)) << "(the last four bytes are the marker)";
  Forget();
}

}  // namespace text_e2e
