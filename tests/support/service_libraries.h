#pragma once
// The four service-object libraries as a client and an installer know them, written out
// independently of the build records: file, ProgIDs and the class identifiers those ProgIDs must
// lead to, the dispatch interfaces, the lengths of the dispatch maps, the threading model, the
// version resource's description, and where the libraries legitimately differ in what an
// application sees (so that one suite runs against every rig and expects each library's own
// answer). Portable: no Windows header.
#include <cstddef>
#include <string>

namespace testco {

struct LibraryBehaviour {
  // The printer's registry values whose absence (or wrong type) makes OpenService fail with 104.
  const char* const* requiredPrinterValues;
  // Synchronous output while the printer is off: ResultCode and ResultCodeExtended.
  long powerOffResult;
  long powerOffExtended;
  // One connection per process: another process holding the printer does not keep this one
  // from connecting; the printer itself decides whether it takes a second connection.
  bool connectionPerProcess;
  // RotatePrint on an impact printer: rotates (true) or refuses with 106.
  bool rotatesOnImpact;
  // The CheckHealth test print's version line and its device line at level 2 and from the
  // interactive check's Start button.
  const char* checkHealthVersionLine;
  const char* checkHealthExternalDeviceLine;
  const char* checkHealthInteractiveDeviceLine;
  // Its maker line at level 2 and from the Start button.
  const char* checkHealthExternalMakerLine;
  const char* checkHealthInteractiveMakerLine;
  // ErrorStation before any error, and RecLineCharsList.
  long initialErrorStation;
  const char* recLineCharsList;
  // A drawer claimed beside a printer that is not thermal still reads its sensor through it
  // (false: CapStatus FALSE, WaitForDrawerClose 106, no StatusUpdate).
  bool drawerSensingBesideImpactPrinter;
  // OpenDrawer beside a printer reads pin 3 itself and pulses only once its own status query is
  // answered (a printer that answers nothing: 106 after about 5 s); false: it goes by the state
  // the printer's status keeps and sends no query.
  bool drawerReadsPinBesidePrinter;
  // The GS w module width of Code 39 and Code 93 when no width fits the requested one.
  int narrowBarcodeFallbackModule;
  // Synchronous output asks for the printer's status first: cover open and paper end refuse it
  // with 114 (false: it is written, and the printer holds it until the fault is cleared).
  bool syncOutputChecksStatus = true;
  // The port sends a quiet printer a NUL byte now and then (a printer ignores it) to see that it
  // still takes data: the printer receives lone NUL commands between outputs.
  bool idleNulProbes = false;
  // PowerNotify after OpenService.
  long powerNotifyAfterOpen = 1;
  // OpenDrawer on a drawer found open at its claim, with no printer of the process: beeps (and
  // sends no pulse); false: it only looks for the drawer open, silently.
  bool beepsOnOpenDrawerAlone = true;
  // A failed Start of the interactive check shows its ResultCode in a message box.
  bool checkHealthStartMessageBox = false;
  // The library writes no debug log (its texts go to the debugger output).
  bool noDebugLog = false;
  // Paper end found after the cover was reported open reports the cover closed (12) before
  // the paper (24); false: the paper event alone, which sets CoverOpen 0 too.
  bool paperEndReportsCoverClosedFirst = true;
  // The drawer's sensor poll, once enabling woke it, goes on while the drawer is disabled:
  // DrawerOpened follows the drawer and its changes are reported (false: polling stops).
  bool drawerPolledWhileDisabled = false;
  // OpenDrawer with no printer of the process, the printer leaving the sensor unanswered (it
  // answered at the claim): the pulse goes and the drawer, never seen open, fails with 111;
  // false: the unanswered query refuses it with 106 and no pulse.
  bool openDrawerAlonePulsesUnanswered = false;
};

struct ServiceLibrary {
  const char* file;       // "Serivo.dll"
  const char* name;       // "Serivo"
  const char* transport;  // the transport's rig name: "com", "usb", "tcp", "lpt"
  const char* printerProgId;
  const char* printerClsid;  // "{...}", upper case as StringFromGUID2 writes it
  const char* printerIid;
  const char* drawerProgId;
  const char* drawerClsid;
  const char* drawerIid;
  size_t printerEntries;  // dispatch-map lengths
  size_t drawerEntries;
  bool apartment;  // ThreadingModel "Apartment"
  const char* fileDescription;
  LibraryBehaviour behaviour;
  // The printer's DeviceName property (1000003) after OpenService: the configured name, or
  // (false) the printer ProgID.
  bool reportsConfiguredDeviceName = false;
  // The drawer's DeviceName property when it is not the drawer ProgID.
  const char* drawerDeviceName = nullptr;
  // Output to a printer that is gone (PowerState 2004) is refused with 107 at once.
  bool outputNeedsPower = false;
};

extern const ServiceLibrary kServiceLibraries[4];

// The behaviour of a library file ("Netivo.dll"); the serial library's for one not listed.
const LibraryBehaviour& BehaviourOf(const std::string& libraryFile);
bool RequiresPrinterValue(const LibraryBehaviour& b, const std::string& name);

}  // namespace testco
