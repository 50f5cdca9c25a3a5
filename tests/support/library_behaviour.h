#pragma once
// Where the libraries legitimately differ in what an application sees, written out independently
// of the build records, so that one suite runs against every rig and expects each library's own
// answer. A library without an entry of its own behaves as the serial one. Portable.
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
  // The library writes no debug log (its texts go to the debugger output).
  bool noDebugLog;
};

// The entry of a library file ("Netivo.dll"); the serial library's for one without an entry.
const LibraryBehaviour& BehaviourOf(const std::string& libraryFile);
bool RequiresPrinterValue(const LibraryBehaviour& b, const std::string& name);

}  // namespace testco
