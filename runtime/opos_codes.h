// OPOS codes and numbers shared by the service objects, the transports and the tests.
// Values are those of OPOS release 1.14; names follow the published OPOS constant names where
// the standard has one. Portable: no Windows header.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- Result codes (ResultCode, property 6; returned by every method) -------------------------
enum OposResultCode : int32_t {
  // These are unscoped enums over int32_t, so every enumerator converts to int32_t by itself.
  // Codes from different groups that share a number, such as 2004 in three of the enums below,
  // then compare equal, and only the enum type tells them apart.
  OPOS_SUCCESS = 0,
  OPOS_E_CLOSED = 101,
  OPOS_E_NOTCLAIMED = 103,
  OPOS_E_NOSERVICE = 104,
  OPOS_E_DISABLED = 105,
  OPOS_E_ILLEGAL = 106,
  OPOS_E_NOHARDWARE = 107,  // USB library only
  OPOS_E_FAILURE = 111,     // always with EXT_UNRECOVERABLE
  OPOS_E_TIMEOUT = 112,
  OPOS_E_BUSY = 113,      // synchronous output while asynchronous output is outstanding
  OPOS_E_EXTENDED = 114,  // detail in ResultCodeExtended
};

// ---- Extended result codes (ResultCodeExtended, property 7) ----------------------------------
// ClaimDevice also stores the port's claim codes 112, 201 and 203 here beside OPOS_E_ILLEGAL.
enum ExtendedResultCode : int32_t {
  OPOS_EPTR_COVER_OPEN = 201,
  OPOS_EPTR_REC_EMPTY = 203,
  OPOS_EPTR_SLP_EMPTY = 204,
  OPOS_EPTR_TOOBIG = 206,
  OPOS_EPTR_BADFORMAT = 207,
  // 2004 here equals OPOS_PS_OFF_OFFLINE and OPOS_SUE_POWER_OFF_OFFLINE, so a value read back from
  // ResultCodeExtended has to be judged together with its ResultCode.
  EXT_PRINTER_POWER_OFF = 2004,       // level-2 CheckHealth only, with OPOS_E_EXTENDED
  EXT_IDENTITY_CHECK_FAILED = 10007,  // ClaimDevice, with OPOS_E_ILLEGAL
  EXT_UNRECOVERABLE = 100003,         // failed status query or write, with OPOS_E_FAILURE
};

// ---- Device state (State, property 9) ---------------------------------------------------------
enum OposState : int32_t {
  // States run from 1 to 4 with no zero, so a State of 0 matches none of them.
  OPOS_S_CLOSED = 1,
  OPOS_S_IDLE = 2,
  OPOS_S_BUSY = 3,   // asynchronous output being written
  OPOS_S_ERROR = 4,  // only while the control object's SOError call runs
};

// ---- Power reporting ----------------------------------------------------------------------------
enum OposPowerState : int32_t {  // PowerState, property 14
  // PowerState and StatusUpdate data share numbers: the ONLINE pair is 2001, the OFFLINE pair 2003
  // and the OFF_OFFLINE pair 2004. StatusUpdateCode has no value equal to OPOS_PS_UNKNOWN (2000)
  // or OPOS_PS_OFF (2002).
  OPOS_PS_UNKNOWN = 2000,
  OPOS_PS_ONLINE = 2001,
  OPOS_PS_OFF = 2002,      // parallel library only
  OPOS_PS_OFFLINE = 2003,  // parallel library only
  OPOS_PS_OFF_OFFLINE = 2004,
};
// PowerNotify has just two values, 0 and 1. CapPowerReporting, property 501 on the next line,
// names only its standard level, 1.
enum OposPowerNotify : int32_t { OPOS_PN_DISABLED = 0, OPOS_PN_ENABLED = 1 };  // property 13
enum OposPowerReporting : int32_t { OPOS_PR_STANDARD = 1 };                    // property 501

// ---- Queued event records ----------------------------------------------------------------------
enum EventType : int32_t {
  // No type 1 is named. EVENT_ERROR and EVENT_OUTPUTCOMPLETE are the records that EventQueue's
  // purge drops, and each record class in opos_event.h passes exactly one of these four to
  // COPOSEvent.
  EVENT_DIRECTIO = 2,
  EVENT_ERROR = 3,
  EVENT_OUTPUTCOMPLETE = 4,
  EVENT_STATUSUPDATE = 5,
};

// ---- StatusUpdate event data
// ---------------------------------------------------------------------
enum StatusUpdateCode : int32_t {
  // Every value is given explicitly, so the order of the list means nothing: the drawer's 0 and 1
  // come last yet are the smallest.
  PTR_SUE_COVER_OPEN = 11,
  PTR_SUE_COVER_OK = 12,
  PTR_SUE_REC_EMPTY = 24,
  PTR_SUE_REC_PAPEROK = 26,
  PTR_SUE_IDLE = 1001,
  OPOS_SUE_POWER_ONLINE = 2001,
  OPOS_SUE_POWER_OFFLINE = 2003,  // parallel library only
  OPOS_SUE_POWER_OFF_OFFLINE = 2004,
  // The drawer reports its sensor state as the data.
  CASH_SUE_DRAWERCLOSED = 0,
  CASH_SUE_DRAWEROPEN = 1,
};

// ---- Internal status changes, from StatusUpdateHandler to StatusHandler -----------------------
enum StatusChangeCode : int32_t {
  // Each change is a distinct power of two: 1 is bit 0, 8 bit 3, 512 bit 9, 2048 bit 11, 8192 bit
  // 13, 32768 bit 15 and 65536 bit 16. Several changes can therefore travel in one value joined
  // with |, and each can be tested with &. Because 65536 is above 16 bits, the value needs the
  // full int32_t.
  STATUS_CHANGE_COVER_OPEN = 1,
  STATUS_CHANGE_REC_EMPTY = 8,
  STATUS_CHANGE_POWER_OFF = 512,
  STATUS_CHANGE_REC_PAPEROK = 2048,
  STATUS_CHANGE_COVER_OK = 8192,
  STATUS_CHANGE_POWER_ON = 32768,
  STATUS_CHANGE_NOT_ACCEPTING = 65536,  // parallel library: the printer stopped accepting data
};

// ---- Error events -------------------------------------------------------------------------------
enum OposErrorLocus : int32_t { OPOS_EL_OUTPUT = 1 };
// OPOS_ER_RETRY is 11, and the other two follow at 12 and 13. CErrorEvent keeps the response in a
// plain long, so any number the application writes back is held as it is.
enum OposErrorResponse : int32_t {
  OPOS_ER_RETRY = 11,  // the default offered to the application; the only one treated specially
  OPOS_ER_CLEAR = 12,
  OPOS_ER_CONTINUEINPUT = 13,
};
// The numbers grow from none through recoverable to fatal, so a test such as level >=
// PTR_EL_RECOVERABLE picks both error levels.
enum PrinterErrorLevel : int32_t {  // ErrorLevel, property 8035
  PTR_EL_NONE = 1,
  PTR_EL_RECOVERABLE = 2,  // cover open, paper empty, power off
  PTR_EL_FATAL = 3,
};

// ErrorString (property 1008005) while an error stands; "" otherwise.
constexpr const char kErrorStringCoverOpen[] = "Printer cover is open.";
// Namespace-scope constexpr arrays have internal linkage, so each file that includes this header
// holds its own copy; compare the text, not the address. sizeof counts the closing null:
// sizeof(kErrorStringRecEmpty) is 33 for its 32 characters.
constexpr const char kErrorStringRecEmpty[] = "Receipt station is out of paper.";
constexpr const char kErrorStringPowerOff[] = "Receipt station is power off.";
constexpr const char kErrorStringUnrecoverable[] = "An unrecoverable error has occurred.";

// ---- Other fixed values
// ---------------------------------------------------------------------------
enum PrinterStation : int32_t {  // only the receipt is accepted by output functions
  // Stations are single bits (1, 2 and 4), so one value can hold a set of stations; receipt and
  // slip together are 6.
  PTR_S_JOURNAL = 1,
  PTR_S_RECEIPT = 2,
  PTR_S_SLIP = 4,
};
enum OposBinaryConversion : int32_t {  // property 11
  OPOS_BC_NONE = 0,
  // Example: '4' (0x34) gives 4 and ':' (0x3A) gives 10, so a pair of characters carries the two
  // halves of one byte.
  OPOS_BC_NIBBLE = 1,   // two characters per byte, each taken as its value & 0x0F
  // Example: the characters "2^5" read as 205.
  OPOS_BC_DECIMAL = 2,  // three decimal digits per byte; '^' counts as '0'
};
enum OposCheckHealthLevel : int32_t {
  // EXT_PRINTER_POWER_OFF, above, comes only from level 2, OPOS_CH_EXTERNAL.
  OPOS_CH_INTERNAL = 1,
  OPOS_CH_EXTERNAL = 2,
  OPOS_CH_INTERACTIVE = 3,
};
// The number is 1000000 times the major release, plus 1000 times the minor, plus the build: 1 *
// 1000000 + 14 * 1000 + 1 = 1014001.
constexpr int32_t kServiceObjectVersion = 1014001;  // release 1.14.001, every object and library

enum DirectIOCommand : int32_t {
  DIO_PTR_POSITIONED_OUTPUT = 100,  // ESC "$" n as a four-byte command, else as DIO_PTR_OUTPUT
  DIO_PTR_PORT_WRITE = 101,         // straight to the port: no status check, queue or transaction
  DIO_PTR_OUTPUT = 110,             // through the output routine, *pData bytes of the string
  DIO_PTR_PRINT_STORED_IMAGE = 111,
  DIO_PTR_PRINT_STORED_IMAGE2 = 112,  // same as 111
  // Printer and drawer commands share this enum without clashing, because the drawer's 1 lies
  // below the printer's 100 to 112.
  DIO_CASH_ACCEPTED = 1,              // the drawer's only command: accepted, does nothing
};

// ---- Property index numbers
// ------------------------------------------------------------------------
enum PropertyIndex : int32_t {
  // PIDX_STRING splits the index space: every string index below is at least 1000000, and every
  // number index is below that. PIDX_CASH and PIDX_PTR offset a device's own properties, and a
  // printer string index adds both offsets, as in PIDX_STRING + PIDX_PTR + 1 = 1008001.
  PIDX_NUMBER = 0,
  PIDX_STRING = 1000000,
  PIDX_CASH = 1000,
  PIDX_PTR = 8000,

  // Common numbers and capabilities.
  PIDX_Claimed = 1,
  PIDX_DataEventEnabled = 2,
  PIDX_DeviceEnabled = 3,
  PIDX_FreezeEvents = 4,
  PIDX_OutputID = 5,
  PIDX_ResultCode = 6,
  PIDX_ResultCodeExtended = 7,
  PIDX_ServiceObjectVersion = 8,
  PIDX_State = 9,
  PIDX_AutoDisable = 10,
  PIDX_BinaryConversion = 11,
  PIDX_DataCount = 12,
  PIDX_PowerNotify = 13,
  PIDX_PowerState = 14,
  PIDX_CapPowerReporting = 501,
  PIDX_CapStatisticsReporting = 502,
  PIDX_CapUpdateStatistics = 503,
  PIDX_CapCompareFirmwareVersion = 504,
  PIDX_CapUpdateFirmware = 505,

  // Common strings.
  PIDX_CheckHealthText = PIDX_STRING + 1,
  PIDX_DeviceDescription = PIDX_STRING + 2,
  PIDX_DeviceName = PIDX_STRING + 3,
  PIDX_ServiceObjectDescription = PIDX_STRING + 4,

  // Cash drawer.
  PIDXCash_DrawerOpened = PIDX_CASH + 1,
  PIDXCash_CapStatus = PIDX_CASH + 501,

  // POS printer numbers.
  PIDXPtr_AsyncMode = PIDX_PTR + 1,
  PIDXPtr_CharacterSet,
  PIDXPtr_CoverOpen,
  PIDXPtr_ErrorStation,
  PIDXPtr_FlagWhenIdle,
  PIDXPtr_JrnEmpty,
  PIDXPtr_JrnLetterQuality,
  PIDXPtr_JrnLineChars,
  PIDXPtr_JrnLineHeight,
  PIDXPtr_JrnLineSpacing,
  PIDXPtr_JrnLineWidth,
  PIDXPtr_JrnNearEnd,
  PIDXPtr_MapMode,
  PIDXPtr_RecEmpty,
  PIDXPtr_RecLetterQuality,
  PIDXPtr_RecLineChars,
  PIDXPtr_RecLineHeight,
  PIDXPtr_RecLineSpacing,
  PIDXPtr_RecLinesToPaperCut,
  PIDXPtr_RecLineWidth,
  PIDXPtr_RecNearEnd,
  PIDXPtr_RecSidewaysMaxChars,
  PIDXPtr_RecSidewaysMaxLines,
  PIDXPtr_SlpEmpty,
  PIDXPtr_SlpLetterQuality,
  PIDXPtr_SlpLineChars,
  PIDXPtr_SlpLineHeight,
  PIDXPtr_SlpLinesNearEndToEnd,
  PIDXPtr_SlpLineSpacing,
  PIDXPtr_SlpLineWidth,
  PIDXPtr_SlpMaxLines,
  PIDXPtr_SlpNearEnd,
  PIDXPtr_SlpSidewaysMaxChars,
  PIDXPtr_SlpSidewaysMaxLines,
  PIDXPtr_ErrorLevel,
  PIDXPtr_RotateSpecial,
  PIDXPtr_CartridgeNotify,
  PIDXPtr_JrnCartridgeState,
  PIDXPtr_JrnCurrentCartridge,
  PIDXPtr_RecCartridgeState,
  PIDXPtr_RecCurrentCartridge,
  PIDXPtr_SlpPrintSide,
  PIDXPtr_SlpCartridgeState,
  PIDXPtr_SlpCurrentCartridge,
  PIDXPtr_MapCharacterSet,
  PIDXPtr_PageModeDescriptor,
  PIDXPtr_PageModeHorizontalPosition,
  PIDXPtr_PageModePrintDirection,
  PIDXPtr_PageModeStation,
  PIDXPtr_PageModeVerticalPosition,

  // POS printer capabilities.
  PIDXPtr_CapConcurrentJrnRec = PIDX_PTR + 501,
  PIDXPtr_CapConcurrentJrnSlp,
  PIDXPtr_CapConcurrentRecSlp,
  PIDXPtr_CapCoverSensor,
  PIDXPtr_CapJrn2Color,
  PIDXPtr_CapJrnBold,
  PIDXPtr_CapJrnDhigh,
  PIDXPtr_CapJrnDwide,
  PIDXPtr_CapJrnDwideDhigh,
  PIDXPtr_CapJrnEmptySensor,
  PIDXPtr_CapJrnItalic,
  PIDXPtr_CapJrnNearEndSensor,
  PIDXPtr_CapJrnPresent,
  PIDXPtr_CapJrnUnderline,
  PIDXPtr_CapRec2Color,
  PIDXPtr_CapRecBarCode,
  PIDXPtr_CapRecBitmap,
  PIDXPtr_CapRecBold,
  PIDXPtr_CapRecDhigh,
  PIDXPtr_CapRecDwide,
  PIDXPtr_CapRecDwideDhigh,
  PIDXPtr_CapRecEmptySensor,
  PIDXPtr_CapRecItalic,
  PIDXPtr_CapRecLeft90,
  PIDXPtr_CapRecNearEndSensor,
  PIDXPtr_CapRecPapercut,
  PIDXPtr_CapRecPresent,
  PIDXPtr_CapRecRight90,
  PIDXPtr_CapRecRotate180,
  PIDXPtr_CapRecStamp,
  PIDXPtr_CapRecUnderline,
  PIDXPtr_CapSlp2Color,
  PIDXPtr_CapSlpBarCode,
  PIDXPtr_CapSlpBitmap,
  PIDXPtr_CapSlpBold,
  PIDXPtr_CapSlpDhigh,
  PIDXPtr_CapSlpDwide,
  PIDXPtr_CapSlpDwideDhigh,
  PIDXPtr_CapSlpEmptySensor,
  PIDXPtr_CapSlpFullslip,
  PIDXPtr_CapSlpItalic,
  PIDXPtr_CapSlpLeft90,
  PIDXPtr_CapSlpNearEndSensor,
  PIDXPtr_CapSlpPresent,
  PIDXPtr_CapSlpRight90,
  PIDXPtr_CapSlpRotate180,
  PIDXPtr_CapSlpUnderline,
  PIDXPtr_CapCharacterSet,
  PIDXPtr_CapTransaction,
  PIDXPtr_CapJrnCartridgeSensor,
  PIDXPtr_CapJrnColor,
  PIDXPtr_CapRecCartridgeSensor,
  PIDXPtr_CapRecColor,
  PIDXPtr_CapRecMarkFeed,
  PIDXPtr_CapSlpBothSidesPrint,
  PIDXPtr_CapSlpCartridgeSensor,
  PIDXPtr_CapSlpColor,
  PIDXPtr_CapMapCharacterSet,
  PIDXPtr_CapConcurrentPageMode,
  PIDXPtr_CapRecPageMode,
  PIDXPtr_CapSlpPageMode,
  PIDXPtr_CapRecRuledLine,
  PIDXPtr_CapSlpRuledLine,

  // POS printer strings.
  PIDXPtr_CharacterSetList = PIDX_STRING + PIDX_PTR + 1,
  PIDXPtr_JrnLineCharsList,
  PIDXPtr_RecLineCharsList,
  PIDXPtr_SlpLineCharsList,
  PIDXPtr_ErrorString,
  PIDXPtr_FontTypefaceList,
  PIDXPtr_RecBarCodeRotationList,
  PIDXPtr_SlpBarCodeRotationList,
  PIDXPtr_RecBitmapRotationList,
  PIDXPtr_SlpBitmapRotationList,
  PIDXPtr_PageModeArea,
  PIDXPtr_PageModePrintArea,
};

// ---- Property tables: index and OPOS property name, for iteration
// ---------------------------------
struct PropertyName {
  int32_t index;
  // A string literal with static lifetime: the enumerator's name without its prefix, such as
  // "ErrorString".
  const char* name;
};

// Built from the enumerator names, so a table entry cannot pair an index with another name.
#define OPOS_PROP(prefix, n) \
  PropertyName { prefix##n, #n }

// Because the table is inline constexpr, the whole program has one copy however many files include
// this header. OPOS_PROP pastes the prefix onto the name for the index and stringizes the bare
// name, so OPOS_PROP(PIDX_, Claimed) yields {1, "Claimed"}. A misspelt name fails to compile.
inline constexpr PropertyName kCommonNumberProperties[] = {
    OPOS_PROP(PIDX_, Claimed),
    OPOS_PROP(PIDX_, DataEventEnabled),
    OPOS_PROP(PIDX_, DeviceEnabled),
    OPOS_PROP(PIDX_, FreezeEvents),
    OPOS_PROP(PIDX_, OutputID),
    OPOS_PROP(PIDX_, ResultCode),
    OPOS_PROP(PIDX_, ResultCodeExtended),
    OPOS_PROP(PIDX_, ServiceObjectVersion),
    OPOS_PROP(PIDX_, State),
    OPOS_PROP(PIDX_, AutoDisable),
    OPOS_PROP(PIDX_, BinaryConversion),
    OPOS_PROP(PIDX_, DataCount),
    OPOS_PROP(PIDX_, PowerNotify),
    OPOS_PROP(PIDX_, PowerState),
    OPOS_PROP(PIDX_, CapPowerReporting),
    OPOS_PROP(PIDX_, CapStatisticsReporting),
    OPOS_PROP(PIDX_, CapUpdateStatistics),
    OPOS_PROP(PIDX_, CapCompareFirmwareVersion),
    OPOS_PROP(PIDX_, CapUpdateFirmware),
};

inline constexpr PropertyName kCommonStringProperties[] = {
    OPOS_PROP(PIDX_, CheckHealthText),
    OPOS_PROP(PIDX_, DeviceDescription),
    OPOS_PROP(PIDX_, DeviceName),
    OPOS_PROP(PIDX_, ServiceObjectDescription),
};

// The base offsets PIDX_CASH and PIDX_PTR are in no table, so PropertyNameOf(1000) answers
// nullptr.
inline constexpr PropertyName kDrawerProperties[] = {
    OPOS_PROP(PIDXCash_, DrawerOpened),
    OPOS_PROP(PIDXCash_, CapStatus),
};

// Listed in the enumerators' order, from 8001 (AsyncMode) to 8050 (PageModeVerticalPosition).
inline constexpr PropertyName kPrinterNumberProperties[] = {
    OPOS_PROP(PIDXPtr_, AsyncMode),
    OPOS_PROP(PIDXPtr_, CharacterSet),
    OPOS_PROP(PIDXPtr_, CoverOpen),
    OPOS_PROP(PIDXPtr_, ErrorStation),
    OPOS_PROP(PIDXPtr_, FlagWhenIdle),
    OPOS_PROP(PIDXPtr_, JrnEmpty),
    OPOS_PROP(PIDXPtr_, JrnLetterQuality),
    OPOS_PROP(PIDXPtr_, JrnLineChars),
    OPOS_PROP(PIDXPtr_, JrnLineHeight),
    OPOS_PROP(PIDXPtr_, JrnLineSpacing),
    OPOS_PROP(PIDXPtr_, JrnLineWidth),
    OPOS_PROP(PIDXPtr_, JrnNearEnd),
    OPOS_PROP(PIDXPtr_, MapMode),
    OPOS_PROP(PIDXPtr_, RecEmpty),
    OPOS_PROP(PIDXPtr_, RecLetterQuality),
    OPOS_PROP(PIDXPtr_, RecLineChars),
    OPOS_PROP(PIDXPtr_, RecLineHeight),
    OPOS_PROP(PIDXPtr_, RecLineSpacing),
    OPOS_PROP(PIDXPtr_, RecLinesToPaperCut),
    OPOS_PROP(PIDXPtr_, RecLineWidth),
    OPOS_PROP(PIDXPtr_, RecNearEnd),
    OPOS_PROP(PIDXPtr_, RecSidewaysMaxChars),
    OPOS_PROP(PIDXPtr_, RecSidewaysMaxLines),
    OPOS_PROP(PIDXPtr_, SlpEmpty),
    OPOS_PROP(PIDXPtr_, SlpLetterQuality),
    OPOS_PROP(PIDXPtr_, SlpLineChars),
    OPOS_PROP(PIDXPtr_, SlpLineHeight),
    OPOS_PROP(PIDXPtr_, SlpLinesNearEndToEnd),
    OPOS_PROP(PIDXPtr_, SlpLineSpacing),
    OPOS_PROP(PIDXPtr_, SlpLineWidth),
    OPOS_PROP(PIDXPtr_, SlpMaxLines),
    OPOS_PROP(PIDXPtr_, SlpNearEnd),
    OPOS_PROP(PIDXPtr_, SlpSidewaysMaxChars),
    OPOS_PROP(PIDXPtr_, SlpSidewaysMaxLines),
    OPOS_PROP(PIDXPtr_, ErrorLevel),
    OPOS_PROP(PIDXPtr_, RotateSpecial),
    OPOS_PROP(PIDXPtr_, CartridgeNotify),
    OPOS_PROP(PIDXPtr_, JrnCartridgeState),
    OPOS_PROP(PIDXPtr_, JrnCurrentCartridge),
    OPOS_PROP(PIDXPtr_, RecCartridgeState),
    OPOS_PROP(PIDXPtr_, RecCurrentCartridge),
    OPOS_PROP(PIDXPtr_, SlpPrintSide),
    OPOS_PROP(PIDXPtr_, SlpCartridgeState),
    OPOS_PROP(PIDXPtr_, SlpCurrentCartridge),
    OPOS_PROP(PIDXPtr_, MapCharacterSet),
    OPOS_PROP(PIDXPtr_, PageModeDescriptor),
    OPOS_PROP(PIDXPtr_, PageModeHorizontalPosition),
    OPOS_PROP(PIDXPtr_, PageModePrintDirection),
    OPOS_PROP(PIDXPtr_, PageModeStation),
    OPOS_PROP(PIDXPtr_, PageModeVerticalPosition),
};

// Listed in the enumerators' order, from 8501 to 8563.
inline constexpr PropertyName kPrinterCapabilityProperties[] = {
    OPOS_PROP(PIDXPtr_, CapConcurrentJrnRec),
    OPOS_PROP(PIDXPtr_, CapConcurrentJrnSlp),
    OPOS_PROP(PIDXPtr_, CapConcurrentRecSlp),
    OPOS_PROP(PIDXPtr_, CapCoverSensor),
    OPOS_PROP(PIDXPtr_, CapJrn2Color),
    OPOS_PROP(PIDXPtr_, CapJrnBold),
    OPOS_PROP(PIDXPtr_, CapJrnDhigh),
    OPOS_PROP(PIDXPtr_, CapJrnDwide),
    OPOS_PROP(PIDXPtr_, CapJrnDwideDhigh),
    OPOS_PROP(PIDXPtr_, CapJrnEmptySensor),
    OPOS_PROP(PIDXPtr_, CapJrnItalic),
    OPOS_PROP(PIDXPtr_, CapJrnNearEndSensor),
    OPOS_PROP(PIDXPtr_, CapJrnPresent),
    OPOS_PROP(PIDXPtr_, CapJrnUnderline),
    OPOS_PROP(PIDXPtr_, CapRec2Color),
    OPOS_PROP(PIDXPtr_, CapRecBarCode),
    OPOS_PROP(PIDXPtr_, CapRecBitmap),
    OPOS_PROP(PIDXPtr_, CapRecBold),
    OPOS_PROP(PIDXPtr_, CapRecDhigh),
    OPOS_PROP(PIDXPtr_, CapRecDwide),
    OPOS_PROP(PIDXPtr_, CapRecDwideDhigh),
    OPOS_PROP(PIDXPtr_, CapRecEmptySensor),
    OPOS_PROP(PIDXPtr_, CapRecItalic),
    OPOS_PROP(PIDXPtr_, CapRecLeft90),
    OPOS_PROP(PIDXPtr_, CapRecNearEndSensor),
    OPOS_PROP(PIDXPtr_, CapRecPapercut),
    OPOS_PROP(PIDXPtr_, CapRecPresent),
    OPOS_PROP(PIDXPtr_, CapRecRight90),
    OPOS_PROP(PIDXPtr_, CapRecRotate180),
    OPOS_PROP(PIDXPtr_, CapRecStamp),
    OPOS_PROP(PIDXPtr_, CapRecUnderline),
    OPOS_PROP(PIDXPtr_, CapSlp2Color),
    OPOS_PROP(PIDXPtr_, CapSlpBarCode),
    OPOS_PROP(PIDXPtr_, CapSlpBitmap),
    OPOS_PROP(PIDXPtr_, CapSlpBold),
    OPOS_PROP(PIDXPtr_, CapSlpDhigh),
    OPOS_PROP(PIDXPtr_, CapSlpDwide),
    OPOS_PROP(PIDXPtr_, CapSlpDwideDhigh),
    OPOS_PROP(PIDXPtr_, CapSlpEmptySensor),
    OPOS_PROP(PIDXPtr_, CapSlpFullslip),
    OPOS_PROP(PIDXPtr_, CapSlpItalic),
    OPOS_PROP(PIDXPtr_, CapSlpLeft90),
    OPOS_PROP(PIDXPtr_, CapSlpNearEndSensor),
    OPOS_PROP(PIDXPtr_, CapSlpPresent),
    OPOS_PROP(PIDXPtr_, CapSlpRight90),
    OPOS_PROP(PIDXPtr_, CapSlpRotate180),
    OPOS_PROP(PIDXPtr_, CapSlpUnderline),
    OPOS_PROP(PIDXPtr_, CapCharacterSet),
    OPOS_PROP(PIDXPtr_, CapTransaction),
    OPOS_PROP(PIDXPtr_, CapJrnCartridgeSensor),
    OPOS_PROP(PIDXPtr_, CapJrnColor),
    OPOS_PROP(PIDXPtr_, CapRecCartridgeSensor),
    OPOS_PROP(PIDXPtr_, CapRecColor),
    OPOS_PROP(PIDXPtr_, CapRecMarkFeed),
    OPOS_PROP(PIDXPtr_, CapSlpBothSidesPrint),
    OPOS_PROP(PIDXPtr_, CapSlpCartridgeSensor),
    OPOS_PROP(PIDXPtr_, CapSlpColor),
    OPOS_PROP(PIDXPtr_, CapMapCharacterSet),
    OPOS_PROP(PIDXPtr_, CapConcurrentPageMode),
    OPOS_PROP(PIDXPtr_, CapRecPageMode),
    OPOS_PROP(PIDXPtr_, CapSlpPageMode),
    OPOS_PROP(PIDXPtr_, CapRecRuledLine),
    OPOS_PROP(PIDXPtr_, CapSlpRuledLine),
};

// Listed in order, from 1008001 to 1008012.
inline constexpr PropertyName kPrinterStringProperties[] = {
    OPOS_PROP(PIDXPtr_, CharacterSetList),
    OPOS_PROP(PIDXPtr_, JrnLineCharsList),
    OPOS_PROP(PIDXPtr_, RecLineCharsList),
    OPOS_PROP(PIDXPtr_, SlpLineCharsList),
    OPOS_PROP(PIDXPtr_, ErrorString),
    OPOS_PROP(PIDXPtr_, FontTypefaceList),
    OPOS_PROP(PIDXPtr_, RecBarCodeRotationList),
    OPOS_PROP(PIDXPtr_, SlpBarCodeRotationList),
    OPOS_PROP(PIDXPtr_, RecBitmapRotationList),
    OPOS_PROP(PIDXPtr_, SlpBitmapRotationList),
    OPOS_PROP(PIDXPtr_, PageModeArea),
    OPOS_PROP(PIDXPtr_, PageModePrintArea),
};

#undef OPOS_PROP

// N is deduced from the array reference, so callers pass the table itself and no size. A linear
// scan answers the first entry whose index matches, or nullptr when none does.
template <std::size_t N>
inline const char* FindPropertyName(const PropertyName (&table)[N], int32_t index) {
  for (const PropertyName& p : table) {
    if (p.index == index) return p.name;
  }
  return nullptr;
}

// The OPOS name of a property index, or nullptr when no table above holds it.
inline const char* PropertyNameOf(int32_t index) {
  // The tables' index ranges do not overlap (1 to 14 and 501 to 505, 1000001 to 1000004, 1001 and
  // 1501, 8001 to 8050, 8501 to 8563, 1008001 to 1008012), so the order of these lookups changes
  // only how many tables are scanned. Example: 8035 misses the first three tables and is found
  // among the printer numbers as "ErrorLevel", while 8100 is in no table and yields nullptr.
  const char* name = FindPropertyName(kCommonNumberProperties, index);
  if (!name) name = FindPropertyName(kCommonStringProperties, index);
  if (!name) name = FindPropertyName(kDrawerProperties, index);
  if (!name) name = FindPropertyName(kPrinterNumberProperties, index);
  if (!name) name = FindPropertyName(kPrinterCapabilityProperties, index);
  if (!name) name = FindPropertyName(kPrinterStringProperties, index);
  return name;
}
