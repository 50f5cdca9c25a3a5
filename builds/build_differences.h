#pragma once
// The points in which a deliverable's service objects behave differently from the serial
// library's. Each builds/<name>/build_traits.h names its set as build::Differences: the
// reference set itself, or a set derived from it (or from AlsoParallel) that changes what differs.
// Shared code asks build::Differences and never the deliverable's name.
#include "service/status_rules.h"
#include "service/status_rules_parallel.h"

namespace build {

// OpenDrawer's sensor query before the pulse, with no printer of the process.
enum class AloneSensorQuery {
  // After a pause that lets a sensor poll finish, asked until answered within 1000 ms; no
  // answer sets the error latch.
  AfterPause,
  // At once, one request and one read: what waits in the input is dropped first, and no answer
  // leaves the drawer as it was known.
  Once,
  // None: the drawer is taken as closed (DrawerOpened where it has no sensor), the printer is
  // sent one NUL byte, and the sensor poll is not woken.
  None,
};

struct ReferenceDifferences {
  // Synchronous output while the printer is off (2004): false answers 111 with extended 100003;
  // true hands the printer's status back as the result itself, with extended 0.
  static constexpr bool kPowerOffStatusAsResult = false;
  // RotatePrint rotates on impact printers too (false: 106 for a printer that is not thermal).
  static constexpr bool kRotateOnImpact = false;
  // GS w module width of Code 39 and Code 93 when no width fits the requested one.
  static constexpr int kNarrowBarcodeFallbackModule = 2;
  // ErrorStation before the first error, and RecLineCharsList.
  static constexpr long kInitialErrorStation = 0;
  static constexpr const char* kRecLineCharsList = "42,48,56,64";
  // The CheckHealth test print's version line, and its device line for the external check
  // (level 2) and for the Start button of the interactive check.
  static constexpr const char* kCheckHealthVersionLine = "Service Object Version : 1.3.0\n";
  static constexpr const char* kCheckHealthExternalDeviceLine = "Device Name : Thermal\n";
  static constexpr const char* kCheckHealthInteractiveDeviceLine = "Device Name : Thermal\n";
  // The test print's maker line, at level 2 and from the Start button.
  static constexpr const char* kCheckHealthExternalMakerLine = "OPOS QXJ\n";
  static constexpr const char* kCheckHealthInteractiveMakerLine = "OPOS QXJ\n";
  // Synchronous output asks for the printer's status first (cover open and paper end give 114,
  // another fault 111) and is written at once. false: written without asking, a thermal
  // printer's after a pause of kThermalSyncOutputPauseMs.
  static constexpr bool kSyncOutputChecksStatusFirst = true;
  static constexpr unsigned long kThermalSyncOutputPauseMs = 0;
  // The printer's ClaimDevice: one connection attempt, failing with 112 at once (false: tried
  // every 100 ms within the claim time), and the self-closing pauses once its threads run.
  static constexpr bool kPrinterSingleConnectAttempt = false;
  static constexpr int kPrinterClaimPauses = 0;
  // A debugger-output text when the port's claim checks fail (null: none).
  static constexpr const char* kPrinterClaimFailedText = nullptr;
  // The printer's ReleaseDevice: automatic status back is switched off before the queue drains,
  // and only while the printer is reachable, with short settling sleeps before the threads stop
  // (false: always, after the drain); and the pauses before the threads stop and after the port
  // is left.
  static constexpr bool kReleaseStatusBackOffFirstWhileOnline = false;
  static constexpr int kReleasePausesBeforeStop = 0;
  static constexpr int kReleasePausesAfterClose = 0;
  // The drawer's ClaimDevice keeps trying to connect for at least this long.
  static constexpr unsigned long kDrawerMinClaimMs = 1000;
  // A drawer claimed beside a printer that is not thermal reads no sensor through it: CapStatus
  // FALSE, WaitForDrawerClose 106, no drawer StatusUpdate, enabling without its steps.
  static constexpr bool kDrawerNoSensingBesideImpactPrinter = false;
  // Self-closing pauses of WaitForDrawerClose before its wait (DrawerClose not 0, no error).
  static constexpr int kWaitForDrawerClosePauses = 0;
  // The drawer's sensor poll, once woken (by enabling or OpenDrawer), runs while the drawer is
  // claimed, enabled or not. false: it stops while the drawer is disabled.
  static constexpr bool kDrawerPollWhileDisabled = false;
  // OpenDrawer beside a printer of the process. false: the drawer takes the state that the
  // printer's status keeps, and pulses pin 2 even on a drawer reported open. true: it reads pin
  // 3 itself first (a drawer open already beeps; no answer keeps the state), and a drawer whose
  // DeviceName is not a thermal one pulses only once its own status query is answered, given
  // up after the printer-idle wait's limit (106); a drawer reported open gets no pulse.
  static constexpr bool kOpenDrawerReadsPinBesidePrinter = false;
  static constexpr AloneSensorQuery kOpenDrawerAloneQuery = AloneSensorQuery::AfterPause;
  // A failed write of an asynchronous job is reported from the printer's status (201 and 203
  // as 114 with that extended code, anything else 111) instead of always as 111.
  static constexpr bool kAsyncWriteFailureFromStatus = false;
  // The asynchronous writer about to raise an Error looks first whether a release has begun,
  // and then ends with the queue emptied and no Error event.
  static constexpr bool kAsyncErrorYieldsToRelease = false;
  // The writer's pause after the application answered an Error event, before it goes on.
  static constexpr unsigned long kAsyncPauseAfterErrorMs = 0;
  // The asynchronous writer tells its steps on the debugger output: before each wait, at the
  // start of a pass, and before it writes a job with its pictures put in or as it is.
  static constexpr bool kAsyncWriterDebugTexts = false;
  // The 256 NUL bytes at a transaction's begin: null sends them to every impact model; a name
  // prefix sends them to that model only.
  static constexpr const char* kTransactionBlankOnlyFor = nullptr;
  // false: a transaction's begin sends no blank block to any model.
  static constexpr bool kTransactionBlank = true;
  // The printer is given kDotPrintSettleMs after the blank block, also where the block goes to
  // one model only.
  static constexpr bool kTransactionBlankSettles = true;
  // OpenDrawer asks the printer nothing before the pulse: it goes by the state the drawer knows,
  // pulses only a drawer not known open, and looks for it open 31 times 100 ms apart.
  static constexpr bool kOpenDrawerFromKnownState = false;
  // OpenDrawer logs the moment it sees the drawer open beside a printer, and tells its start
  // and its successful end on the debugger output.
  static constexpr bool kOpenDrawerTraces = false;
  // The drawer's sensor poll and its status thread tell their end on the debugger output.
  static constexpr bool kDrawerThreadExitTraces = false;
  // The drawer's ReleaseDevice, unless CloseService called it, pauses before its threads stop
  // and after it left the port.
  static constexpr bool kDrawerReleasePauses = false;
  // The interactive check's Start shows a result other than 0 in a message box.
  static constexpr bool kCheckHealthStartMessageBox = false;
  // A pause before each output job is written, on the Windows 9x family and NT 4 only (their
  // synchronous port drivers), in ms; 0: none.
  static constexpr unsigned long kJobPauseOnOldWindowsMs = 0;
  // The printer's status rules: its status memories, what each status-change code does, the
  // output paths' status check and the interactive check's answer (service/status_rules.h;
  // printer_core::PortCodeStatusRules: the status from the port's codes alone).
  using StatusRules = printer_core::FlagStatusRules;
  // PowerNotify after OpenService: true enabled, false disabled.
  static constexpr bool kPowerNotifyAtOpen = true;
};

// What the Ethernet and the parallel libraries share.
struct AlsoParallel : ReferenceDifferences {
  static constexpr bool kPowerOffStatusAsResult = true;
  static constexpr bool kRotateOnImpact = true;
  static constexpr int kNarrowBarcodeFallbackModule = 1;
  static constexpr long kInitialErrorStation = 2;
  static constexpr const char* kCheckHealthVersionLine = "Service Object Version : 1.3\n";
  static constexpr int kPrinterClaimPauses = 1;
  static constexpr int kReleasePausesBeforeStop = 1;
  static constexpr int kReleasePausesAfterClose = 3;
  static constexpr unsigned long kDrawerMinClaimMs = 3000;
  static constexpr bool kDrawerNoSensingBesideImpactPrinter = true;
  static constexpr int kWaitForDrawerClosePauses = 4;
  static constexpr bool kDrawerPollWhileDisabled = true;
  static constexpr bool kAsyncWriteFailureFromStatus = true;
  static constexpr unsigned long kJobPauseOnOldWindowsMs = 10;
  static constexpr bool kTransactionBlankSettles = false;
};

}  // namespace build
