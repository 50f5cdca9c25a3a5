#include "tests/printer-text/text_e2e_fixture.h"

using namespace testco;

namespace text_e2e {
namespace {

constexpr DWORD kStatusWaitMs = 5000;
constexpr DWORD kReceiveWaitMs = 10000;
constexpr DWORD kPollMs = 50;
// Real-time requests and the status-back switch come from the object's own threads at any time.
const char* const kBackgroundCommands[] = {"DLE EOT", "DLE ENQ", "GS a"};

bool IsBackground(const std::string& name) {
  for (const char* background : kBackgroundCommands)
    if (name == background) return true;
  return IsIdleProbe(name);
}

}  // namespace

DispatchArg L(long value) { return DispatchArg::Long(value); }
DispatchArg S(const std::string& text) { return DispatchArg::String(text); }

long Call(ControlObject& co, const char* method, const std::vector<DispatchArg>& args) {
  return co.CallResultCode(method, args);
}

TextE2E::TextE2E() : SimPrinterE2E("PrinterTextE2E") {}

void TextE2E::SetUp() {
  SimPrinterE2E::SetUp();
  if (HasFatalFailure()) return;
  SimDo({"set cover closed", "set paper ok", "set power on", "set drawer closed", "set jam off",
         "set model thermal", "clear"});
  if (HasFatalFailure()) return;
  Configure(PrinterConfig());
}

void TextE2E::Configure(const PrinterConfig& c) {
  impact_ =
      c.deviceName.rfind("Thermal", 0) != 0 && c.deviceName.rfind("RecPrinter.POSPrinter.", 0) != 0;
  std::vector<RegistryValue> values = RigValues(c.deviceName);
  values.insert(values.end(),
                {
                    RegistryValue::Number("DrawerOpen", static_cast<DWORD>(c.drawerOpen)),
                    RegistryValue::Number("CutMethod", static_cast<DWORD>(c.cutMethod)),
                    RegistryValue::Number("TopLogo", static_cast<DWORD>(c.topLogo)),
                    RegistryValue::Number("TopLogoAlign", static_cast<DWORD>(c.topLogoAlign)),
                    RegistryValue::Number("FontType", static_cast<DWORD>(c.fontType)),
                    RegistryValue::Number("1DBarCellSize", 2),
                    RegistryValue::Number("2DBarCellSize", 4),
                });
  ASSERT_EQ(ERROR_SUCCESS, WriteEntry(values));
}

void TextE2E::OpenClaimEnable(ControlObject& co) {
  OpenClaimEnableObject(co);
  if (HasFatalFailure()) return;
  // The first report of a ready printer: the enable's own traffic is over by then.
  ASSERT_TRUE(WaitForStatusTail(co, {2001, 12, 26}, kStatusWaitMs));
  Forget();
}

void TextE2E::Forget() { ASSERT_TRUE(Sim().Do("clear")); }

std::string TextE2E::Received() { return ReceivedCommandBytes(Sim(), IsBackground, 30000); }

std::string TextE2E::ReceivedAsWrites(const std::vector<std::string>& writes) {
  const auto statusTraffic = [](const std::string& name) {
    return IsBackground(name) && !IsIdleProbe(name);
  };
  return BytesOfWrites(ReceivedCommands(Sim(), statusTraffic, 30000), writes);
}

std::string TextE2E::WaitFor(const std::string& expected, const std::vector<std::string>& writes) {
  const DWORD start = GetTickCount();
  std::string seen;
  for (;;) {
    seen = writes.empty() ? Received() : ReceivedAsWrites(writes);
    if (seen == expected) return seen;
    // Longer than expected, or differing in what has arrived so far: waiting will not mend it.
    if (seen.size() > expected.size() || expected.compare(0, seen.size(), seen) != 0) return seen;
    if (GetTickCount() - start > kReceiveWaitMs) return seen;
    Sleep(kPollMs);
  }
}

namespace {
// ESC $ 0 0: absolute position 0, harmless in either mode; the setter sends it claimed and
// enabled or not.
const char kMarker[] = "1B 24 00 00";
void SendMarker(ControlObject& co) { co.SetPropertyNumber(kPageModeHorizontalPosition, 0); }
}  // namespace

void TextE2E::ExpectExactly(ControlObject& co, const std::string& expected) {
  SendMarker(co);
  std::string want = expected + Bytes(kMarker);
  std::string seen = WaitFor(want);
  // An impact printer quiet for more than a second is woken by one line feed before the output.
  if (impact_ && seen != want && !seen.empty() && seen[0] == '\n') {
    want = "\n" + want;
    seen = WaitFor(want);
  }
  EXPECT_EQ(Hex(want), Hex(seen)) << "(the last four bytes are the marker)";
  Forget();
}

void TextE2E::ExpectOneWrite(ControlObject& co, const std::string& expected) {
  SendMarker(co);
  const std::string marker = Bytes(kMarker);
  const std::string want = expected + marker;
  EXPECT_EQ(Hex(want), Hex(WaitFor(want, {expected, marker})))
      << "(the last four bytes are the marker)";
  Forget();
}

}  // namespace text_e2e
