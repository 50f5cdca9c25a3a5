#pragma once
// Identity and behaviour switches of Serivo.dll. Shared code includes "build_traits.h" and gets the
// record of the deliverable it is compiled into.
#include "builds/build_differences.h"
#include "builds/build_traits_common.h"
#include "runtime/settings_rules.h"
#include "transport/serial/serial_port.h"

namespace build {

// Which registry values the printer reads, and in what order.
constexpr opos_runtime::TransportKind kTransportKind = opos_runtime::TransportKind::Serial;
// The port object of this deliverable.
using Port = ::CSerialPort;

constexpr char kLibraryName[] = "Serivo";
constexpr char kApplicationClassName[] = "CSerivoApp";
using ApplicationClass = ::CSerivoApp;

constexpr char kPrinterProgId[] = "RecPrinter.POSPrinter.SO";
constexpr BuildGuid kPrinterClsid = {
    0x96D4697E, 0x5C7A, 0x48DF, {0x8A, 0x63, 0x24, 0x3C, 0x4D, 0x06, 0x29, 0x7C}};
constexpr BuildGuid kPrinterDispatchIid = {
    0x96D4797E, 0x5C7A, 0x48DF, {0x8A, 0x63, 0x24, 0x3C, 0x4D, 0x06, 0x29, 0x7C}};
constexpr BuildGuid kPrinterTypeLibId = {
    0x96D4897E, 0x5C7A, 0x48DF, {0x8A, 0x63, 0x24, 0x3C, 0x4D, 0x06, 0x29, 0x7C}};

constexpr char kDrawerProgId[] = "Standard.CashDrawer.SO";
constexpr BuildGuid kDrawerClsid = {
    0x96D4497E, 0x5C7A, 0x48DF, {0x8A, 0x63, 0x24, 0x3C, 0x4D, 0x06, 0x29, 0x7C}};
constexpr BuildGuid kDrawerDispatchIid = {
    0x96D4597E, 0x5C7A, 0x48DF, {0x8A, 0x63, 0x24, 0x3C, 0x4D, 0x06, 0x29, 0x7C}};
constexpr BuildGuid kDrawerTypeLibId = {
    0x96D4897E, 0x5C7A, 0x48DF, {0x8A, 0x63, 0x24, 0x3C, 0x4D, 0x06, 0x29, 0x7C}};

// Whether both class factories register the apartment threading model.
constexpr bool kApartmentThreaded = false;

// How many entries of the full dispatch maps this deliverable exposes.
constexpr int kPrinterDispatchEntries = 41;
constexpr int kDrawerDispatchEntries = 18;

constexpr bool kDebugLog = true;

// The self-closing pause dialog and the CheckHealth dialog, and their resource language.
constexpr int kCloseDialogId = 1003;
constexpr int kCheckDialogId = 1004;
constexpr unsigned short kDialogLanguage = 1042;

// Period of the printer status poll.
constexpr unsigned kStatusPollMs = 500;
// After its first, the poll follows the port's status passes: it runs when a pass finds what
// the port reports changed (or a fault), and sleeps while an idle printer stays as it was. Every
// change a poll could see comes from the status pass or is seen by the next one, one pass
// period (the poll's) at most after it.
constexpr bool kStatusPollFollowsPort = true;

// Built-in texts of the string properties. A null device name means the configured one.
constexpr const char* kPrinterDeviceDescription = "OPOS POSPrinter";
constexpr const char* kPrinterDeviceName = "RecPrinter.POSPrinter.SO";
constexpr const char* kPrinterServiceObjectDescription = "OPOS POSPrinter Service Object";
constexpr const char* kDrawerDeviceDescription = "OPOS CashDrawer";
constexpr const char* kDrawerDeviceName = "Standard.CashDrawer.SO";
constexpr const char* kDrawerServiceObjectDescription = "OPOS CashDrawer Service Object";

// A printer that leaves while claimed (PowerState 2004, a USB printer unplugged): output methods
// refuse with 107 while PowerNotify is on, and SubmitOutput refuses with 107 in any case.
constexpr bool kOutputNeedsPower = false;

// Where the service objects differ from the serial library's.
using Differences = ReferenceDifferences;

}  // namespace build
