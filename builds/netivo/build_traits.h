#pragma once
// Identity and behaviour switches of Netivo.dll. Shared code includes "build_traits.h" and gets the
// record of the deliverable it is compiled into.
#include "builds/build_differences.h"
#include "builds/build_traits_common.h"
#include "runtime/settings_rules.h"
#include "transport/network/network_port.h"

namespace build {

// Which registry values the printer reads, and in what order.
constexpr opos_runtime::TransportKind kTransportKind = opos_runtime::TransportKind::Network;
// The port object of this deliverable: one TCP connection per process.
using Port = ::CNetworkPort;

constexpr char kLibraryName[] = "Netivo";
constexpr char kApplicationClassName[] = "CParivoApp";
using ApplicationClass = ::CParivoApp;

constexpr char kPrinterProgId[] = "RecPrinter.POSPrinter.SON";
constexpr BuildGuid kPrinterClsid = {
    0xF08B4AD1, 0xA4D2, 0x424F, {0x9F, 0xDA, 0xAF, 0x50, 0xC7, 0x45, 0x62, 0xA6}};
constexpr BuildGuid kPrinterDispatchIid = {
    0xBBFFF27F, 0x8568, 0x46B5, {0xA5, 0xA7, 0x66, 0x13, 0x9D, 0x0A, 0xB4, 0x0D}};
constexpr BuildGuid kPrinterTypeLibId = {
    0x2BF34298, 0xA0A0, 0x408B, {0x80, 0x56, 0xD2, 0x9A, 0xC1, 0x22, 0x64, 0x2D}};

constexpr char kDrawerProgId[] = "Standard.CashDrawer.SON";
constexpr BuildGuid kDrawerClsid = {
    0xA17DB25B, 0xE7D2, 0x4206, {0xAD, 0x24, 0xF3, 0xCD, 0x55, 0x31, 0x4A, 0xF8}};
constexpr BuildGuid kDrawerDispatchIid = {
    0xF51E8DBA, 0xEE51, 0x4DC1, {0x9E, 0x90, 0x8D, 0x8A, 0xA2, 0x60, 0x1A, 0x4C}};
constexpr BuildGuid kDrawerTypeLibId = {
    0x2BF34298, 0xA0A0, 0x408B, {0x80, 0x56, 0xD2, 0x9A, 0xC1, 0x22, 0x64, 0x2D}};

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
constexpr const char* kPrinterDeviceName = "RecPrinter.POSPrinter.SON";
constexpr const char* kPrinterServiceObjectDescription = "OPOS POSPrinter Service Object";
constexpr const char* kDrawerDeviceDescription = "OPOS CashDrawer";
constexpr const char* kDrawerDeviceName = "Standard.CashDrawer.SON";
constexpr const char* kDrawerServiceObjectDescription = "OPOS CashDrawer Service Object";

// A printer that leaves while claimed (PowerState 2004, a USB printer unplugged): output methods
// refuse with 107 while PowerNotify is on, and SubmitOutput refuses with 107 in any case.
constexpr bool kOutputNeedsPower = false;

// Where the service objects differ from the serial library's.
struct Differences : AlsoParallel {
  static constexpr const char* kRecLineCharsList = "42,56";
  static constexpr const char* kCheckHealthExternalDeviceLine = "Device Name : ThermalN\n";
  static constexpr bool kPrinterSingleConnectAttempt = true;
  static constexpr const char* kPrinterClaimFailedText = "m_pp.Claim failed";
  static constexpr bool kReleaseStatusBackOffFirstWhileOnline = true;
  static constexpr const char* kTransactionBlankOnlyFor = "DotPrint30";
  static constexpr bool kOpenDrawerReadsPinBesidePrinter = true;
  static constexpr AloneSensorQuery kOpenDrawerAloneQuery = AloneSensorQuery::None;
};

}  // namespace build
