#pragma once
// The POSPrinter service object. Its OPOS methods are reached through the dispatch map in
// pos_printer_dispatch.cpp; DISPIDs are the positions in that map.
#include <windows.h>
#include <oleauto.h>

#include <string>

#include "platform/automation_object.h"
#include "platform/module_state.h"

class CPOSPrinter : public platform::AutomationObject {
 public:
  CPOSPrinter();
  ~CPOSPrinter() override;

  // The factory's creator: one new object with one reference for the caller.
  static IUnknown* CreateObject();

  long COFreezeEvents(long Freeze);
  long GetPropertyNumber(long PropIndex);
  void SetPropertyNumber(long PropIndex, long Number);
  std::string GetPropertyString(long PropIndex);
  void SetPropertyString(long PropIndex, const char* String);
  long OpenService(const char* DeviceClass, const char* DeviceName, IDispatch* pDispatch);
  long CheckHealth(long Level);
  long ClaimDevice(long Timeout);
  long ClearOutput();
  long CloseService();
  long DirectIO(long Command, long* pData, std::string* pString);
  long ReleaseDevice();
  long BeginInsertion(long Timeout);
  long BeginRemoval(long Timeout);
  long CutPaper(long Percentage);
  long EndInsertion();
  long EndRemoval();
  long PrintBarCode(long Station, const char* Data, long Symbology, long Height, long Width,
                    long Alignment, long TextPosition);
  long PrintBitmap(long Station, const char* FileName, long Width, long Alignment);
  long PrintImmediate(long Station, const char* Data);
  long PrintNormal(long Station, const char* Data);
  long PrintTwoNormal(long Stations, const char* Data1, const char* Data2);
  long RotatePrint(long Station, long Rotation);
  long SetBitmap(long BitmapNumber, long Station, const char* FileName, long Width,
                 long Alignment);
  long SetLogo(long Location, const char* Data);
  long TransactionPrint(long Station, long Control);
  long ValidateData(long Station, const char* Data);
  long ChangePrintSide(long Side);
  long MarkFeed(long Type);
  long ResetStatistics(const char* StatisticsBuffer);
  long RetrieveStatistics(std::string* pStatisticsBuffer);
  long UpdateStatistics(const char* StatisticsBuffer);
  long CompareFirmwareVersion(const char* FirmwareFileName, long* pResult);
  long UpdateFirmware(const char* FirmwareFileName);
  long ClearPrintArea();
  long PageModePrint(long Control);
  long PrintMemoryBitmap(long Station, const char* Data, long Type, long Width, long Alignment);
  long DrawRuledLine(long Station, const char* PositionList, long LineDirection, long LineWidth,
                     long LineStyle, long LineColor);
  // Aliases some control objects call instead of ClaimDevice, ReleaseDevice and CloseService.
  long Claim(long Timeout);
  long Release();
  long Close();

 private:
  static platform::DispatchTable DispatchMap();

  platform::ModuleLock m_AppLock;  // the library stays loaded while the object lives
};
