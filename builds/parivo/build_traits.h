#pragma once
// Identity and behaviour switches of Parivo.dll. Shared code includes "build_traits.h" and gets the
// record of the deliverable it is compiled into.
#include "builds/build_differences.h"
#include "builds/build_traits_common.h"
#include "runtime/settings_rules.h"
#include "transport/parallel/parallel_port.h"

namespace build {

// Which registry values the printer reads, and in what order.
constexpr opos_runtime::TransportKind kTransportKind = opos_runtime::TransportKind::Parallel;
// The port object of this deliverable: the parallel port, shared by the printer and the drawer.
using Port = ::CParallelPort;

constexpr char kLibraryName[] = "Parivo";
constexpr char kApplicationClassName[] = "CParivoApp";
using ApplicationClass = ::CParivoApp;

constexpr char kPrinterProgId[] = "RecPrinter.POSPrinter.SOP";
constexpr BuildGuid kPrinterClsid = {
    0x96D4697F, 0x5C7A, 0x48DF, {0x8A, 0x63, 0x24, 0x3C, 0x4D, 0x06, 0x29, 0x7C}};
constexpr BuildGuid kPrinterDispatchIid = {
    0x96D4797F, 0x5C7A, 0x48DF, {0x8A, 0x63, 0x24, 0x3C, 0x4D, 0x06, 0x29, 0x7C}};
constexpr BuildGuid kPrinterTypeLibId = {
    0x96D4897F, 0x5C7A, 0x48DF, {0x8A, 0x63, 0x24, 0x3C, 0x4D, 0x06, 0x29, 0x7C}};

constexpr char kDrawerProgId[] = "Standard.CashDrawer.SOP";
constexpr BuildGuid kDrawerClsid = {
    0x96D4497F, 0x5C7A, 0x48DF, {0x8A, 0x63, 0x24, 0x3C, 0x4D, 0x06, 0x29, 0x7C}};
constexpr BuildGuid kDrawerDispatchIid = {
    0x96D4597F, 0x5C7A, 0x48DF, {0x8A, 0x63, 0x24, 0x3C, 0x4D, 0x06, 0x29, 0x7C}};
constexpr BuildGuid kDrawerTypeLibId = {
    0x96D4897F, 0x5C7A, 0x48DF, {0x8A, 0x63, 0x24, 0x3C, 0x4D, 0x06, 0x29, 0x7C}};

// Whether both class factories register the apartment threading model.
constexpr bool kApartmentThreaded = true;

// How many entries of the full dispatch maps this deliverable exposes.
constexpr int kPrinterDispatchEntries = 38;
constexpr int kDrawerDispatchEntries = 21;

constexpr bool kDebugLog = false;

// The self-closing pause dialog and the CheckHealth dialog, and their resource language.
constexpr int kCloseDialogId = 1004;
constexpr int kCheckDialogId = 1005;
constexpr unsigned short kDialogLanguage = 1033;

// Period of the printer status poll.
constexpr unsigned kStatusPollMs = 200;
// The poll runs every kStatusPollMs (the line's status passes are slower than its poll).
constexpr bool kStatusPollFollowsPort = false;

// Built-in texts of the string properties. A null device name means the configured one.
constexpr const char* kPrinterDeviceDescription = "OPOS POSPrinter";
constexpr const char* kPrinterDeviceName = "RecPrinter.POSPrinter.SOP";
constexpr const char* kPrinterServiceObjectDescription = "OPOS POSPrinter Service Object";
constexpr const char* kDrawerDeviceDescription = "OPOS CashDrawer";
constexpr const char* kDrawerDeviceName = "Standard.CashDrawer.SOP";
constexpr const char* kDrawerServiceObjectDescription = "OPOS CashDrawer Service Object";

// A printer that leaves while claimed (PowerState 2004, a USB printer unplugged): output methods
// refuse with 107 while PowerNotify is on, and SubmitOutput refuses with 107 in any case.
constexpr bool kOutputNeedsPower = false;

// Where the service objects differ from the serial library's.
struct Differences : AlsoParallel {
  static constexpr const char* kRecLineCharsList = "42,64";
  static constexpr const char* kCheckHealthExternalDeviceLine = "Device Name : ThermalP\n";
  static constexpr bool kTransactionBlank = false;
  static constexpr bool kOpenDrawerFromKnownState = true;
  static constexpr bool kDrawerReleasePauses = true;
  static constexpr bool kCheckHealthStartMessageBox = true;
  using StatusRules = printer_core::PortCodeStatusRules;
  static constexpr bool kPowerNotifyAtOpen = false;
};

}  // namespace build
