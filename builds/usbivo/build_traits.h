#pragma once
// Identity and behaviour switches of Usbivo.dll. Shared code includes "build_traits.h" and gets the
// record of the deliverable it is compiled into.
#include "builds/build_differences.h"
#include "builds/build_traits_common.h"
#include "runtime/settings_rules.h"
#include "transport/usb/usb_port.h"

namespace build {

// Which registry values the printer reads, and in what order.
constexpr opos_runtime::TransportKind kTransportKind = opos_runtime::TransportKind::Usb;
// The port object of this deliverable.
using Port = ::CUSBPort;

constexpr char kLibraryName[] = "Usbivo";
constexpr char kApplicationClassName[] = "CParivoApp";
using ApplicationClass = ::CParivoApp;

constexpr char kPrinterProgId[] = "RecPrinter.POSPrinter.SOU";
constexpr BuildGuid kPrinterClsid = {
    0xB010A59E, 0x0FFE, 0x4EB3, {0x80, 0xE3, 0xFC, 0xFA, 0xC6, 0xC5, 0x56, 0xB7}};
constexpr BuildGuid kPrinterDispatchIid = {
    0x00142E2D, 0x12CA, 0x401E, {0xA6, 0x0C, 0xB1, 0x72, 0xE1, 0xB7, 0x24, 0x12}};
constexpr BuildGuid kPrinterTypeLibId = {
    0xB010A59E, 0x0FFE, 0x4EB3, {0x80, 0xE3, 0xFC, 0xFA, 0xC6, 0xC5, 0x56, 0xB7}};

constexpr char kDrawerProgId[] = "Standard.CashDrawer.SOU";
constexpr BuildGuid kDrawerClsid = {
    0xA5F946E8, 0x91FC, 0x4174, {0x8D, 0x77, 0xE1, 0x3E, 0x75, 0xAF, 0x1B, 0xFD}};
constexpr BuildGuid kDrawerDispatchIid = {
    0xC71E4780, 0x5EE3, 0x4A55, {0xB6, 0xA6, 0xA8, 0x79, 0x60, 0x1F, 0x6E, 0xA7}};
constexpr BuildGuid kDrawerTypeLibId = {
    0xA5F946E8, 0x91FC, 0x4174, {0x8D, 0x77, 0xE1, 0x3E, 0x75, 0xAF, 0x1B, 0xFD}};

// Whether both class factories register the apartment threading model.
constexpr bool kApartmentThreaded = false;

// How many entries of the full dispatch maps this deliverable exposes.
constexpr int kPrinterDispatchEntries = 38;
constexpr int kDrawerDispatchEntries = 18;

constexpr bool kDebugLog = true;

// The self-closing pause dialog and the CheckHealth dialog, and their resource language.
constexpr int kCloseDialogId = 1004;
constexpr int kCheckDialogId = 1005;
constexpr unsigned short kDialogLanguage = 1033;

// Period of the printer status poll.
constexpr unsigned kStatusPollMs = 200;
// The poll runs every kStatusPollMs (the line's status passes are slower than its poll).
constexpr bool kStatusPollFollowsPort = false;

// Built-in texts of the string properties. A null device name means the configured one.
constexpr const char* kPrinterDeviceDescription = "OLE OPOS POSPrinter";
constexpr const char* kPrinterDeviceName = nullptr;
constexpr const char* kPrinterServiceObjectDescription = "OLE OPOS POSPrinter Service Object";
constexpr const char* kDrawerDeviceDescription = "KALDO OPOS CashDrawer";
constexpr const char* kDrawerDeviceName = "KALDO.CashDrawer.SOU";
constexpr const char* kDrawerServiceObjectDescription = "KALDO OPOS CashDrawer Service Object";

// A printer that leaves while claimed (PowerState 2004, a USB printer unplugged): output methods
// refuse with 107 while PowerNotify is on, and SubmitOutput refuses with 107 in any case.
constexpr bool kOutputNeedsPower = true;

// Where the service objects differ from the serial library's.
struct Differences : ReferenceDifferences {
  static constexpr bool kSyncOutputChecksStatusFirst = false;
  static constexpr unsigned long kThermalSyncOutputPauseMs = 10;
  static constexpr bool kRotateOnImpact = true;
  static constexpr int kNarrowBarcodeFallbackModule = 1;
  static constexpr long kInitialErrorStation = 2;
  static constexpr const char* kRecLineCharsList = "42,64";
  static constexpr const char* kCheckHealthVersionLine = "Service Object Version : 1.3\n";
  static constexpr const char* kCheckHealthExternalMakerLine = "OLE OPOS QXJ\n";
  static constexpr const char* kCheckHealthInteractiveMakerLine = "KALDO OPOS QXJ\n";
  static constexpr const char* kCheckHealthInteractiveDeviceLine = "Device Name : MRV-300\n";
  static constexpr unsigned long kDrawerMinClaimMs = 3000;
  static constexpr bool kDrawerNoSensingBesideImpactPrinter = true;
  static constexpr bool kAsyncWriteFailureFromStatus = true;
  static constexpr bool kAsyncErrorYieldsToRelease = true;
  static constexpr unsigned long kAsyncPauseAfterErrorMs = 1000;
  static constexpr const char* kTransactionBlankOnlyFor = "DotPrint30";
  static constexpr bool kDrawerPollWhileDisabled = true;
  static constexpr bool kAsyncWriterDebugTexts = true;
  static constexpr bool kOpenDrawerTraces = true;
  static constexpr AloneSensorQuery kOpenDrawerAloneQuery = AloneSensorQuery::Once;
  static constexpr bool kDrawerThreadExitTraces = true;
};

}  // namespace build
