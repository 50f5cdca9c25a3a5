#include "tests/shell/deliverables.h"

#include <objbase.h>

const Deliverable kDeliverables[4] = {
    {L"Serivo.dll", L"Serivo", L"RecPrinter.POSPrinter.SO", L"{96D4697E-5C7A-48DF-8A63-243C4D06297C}",
     L"{96D4797E-5C7A-48DF-8A63-243C4D06297C}", L"Standard.CashDrawer.SO",
     L"{96D4497E-5C7A-48DF-8A63-243C4D06297C}", L"{96D4597E-5C7A-48DF-8A63-243C4D06297C}", 41, 18,
     false, L"OLE POS Serial SO DLL"},
    {L"Parivo.dll", L"Parivo", L"RecPrinter.POSPrinter.SOP", L"{96D4697F-5C7A-48DF-8A63-243C4D06297C}",
     L"{96D4797F-5C7A-48DF-8A63-243C4D06297C}", L"Standard.CashDrawer.SOP",
     L"{96D4497F-5C7A-48DF-8A63-243C4D06297C}", L"{96D4597F-5C7A-48DF-8A63-243C4D06297C}", 38, 21,
     true, L"OLE POS Parallel SO DLL"},
    {L"Usbivo.dll", L"Usbivo", L"RecPrinter.POSPrinter.SOU", L"{B010A59E-0FFE-4EB3-80E3-FCFAC6C556B7}",
     L"{00142E2D-12CA-401E-A60C-B172E1B72412}", L"Standard.CashDrawer.SOU",
     L"{A5F946E8-91FC-4174-8D77-E13E75AF1BFD}", L"{C71E4780-5EE3-4A55-B6A6-A879601F6EA7}", 38, 18,
     false, L"OLE POS USB SO DLL"},
    {L"Netivo.dll", L"Netivo", L"RecPrinter.POSPrinter.SON", L"{F08B4AD1-A4D2-424F-9FDA-AF50C74562A6}",
     L"{BBFFF27F-8568-46B5-A5A7-66139D0AB40D}", L"Standard.CashDrawer.SON",
     L"{A17DB25B-E7D2-4206-AD24-F3CD55314AF8}", L"{F51E8DBA-EE51-4DC1-9E90-8D8AA2601A4C}", 38, 21,
     true, L"OLE POS Ethernet SO DLL"},
};

const std::vector<MethodSignature> kPrinterMethods = {
    {L"COFreezeEvents", "l", 'l'},       {L"GetPropertyNumber", "l", 'l'},
    {L"SetPropertyNumber", "ll", 'v'},   {L"GetPropertyString", "l", 's'},
    {L"SetPropertyString", "ls", 'v'},   {L"OpenService", "ssd", 'l'},
    {L"CheckHealth", "l", 'l'},          {L"ClaimDevice", "l", 'l'},
    {L"ClearOutput", "", 'l'},           {L"CloseService", "", 'l'},
    {L"DirectIO", "lLS", 'l'},           {L"ReleaseDevice", "", 'l'},
    {L"BeginInsertion", "l", 'l'},       {L"BeginRemoval", "l", 'l'},
    {L"CutPaper", "l", 'l'},             {L"EndInsertion", "", 'l'},
    {L"EndRemoval", "", 'l'},            {L"PrintBarCode", "lslllll", 'l'},
    {L"PrintBitmap", "lsll", 'l'},       {L"PrintImmediate", "ls", 'l'},
    {L"PrintNormal", "ls", 'l'},         {L"PrintTwoNormal", "lss", 'l'},
    {L"RotatePrint", "ll", 'l'},         {L"SetBitmap", "llsll", 'l'},
    {L"SetLogo", "ls", 'l'},             {L"TransactionPrint", "ll", 'l'},
    {L"ValidateData", "ls", 'l'},        {L"ChangePrintSide", "l", 'l'},
    {L"MarkFeed", "l", 'l'},             {L"ResetStatistics", "s", 'l'},
    {L"RetrieveStatistics", "S", 'l'},   {L"UpdateStatistics", "s", 'l'},
    {L"CompareFirmwareVersion", "sL", 'l'}, {L"UpdateFirmware", "s", 'l'},
    {L"ClearPrintArea", "", 'l'},        {L"PageModePrint", "l", 'l'},
    {L"PrintMemoryBitmap", "lslll", 'l'}, {L"DrawRuledLine", "lsllll", 'l'},
    {L"Claim", "l", 'l'},                {L"Release", "", 'l'},
    {L"Close", "", 'l'},
};

const std::vector<MethodSignature> kDrawerMethods = {
    {L"COFreezeEvents", "l", 'l'},       {L"GetPropertyNumber", "l", 'l'},
    {L"SetPropertyNumber", "ll", 'v'},   {L"GetPropertyString", "l", 's'},
    {L"SetPropertyString", "ls", 'v'},   {L"OpenService", "ssd", 'l'},
    {L"CheckHealth", "l", 'l'},          {L"ClaimDevice", "l", 'l'},
    {L"CloseService", "", 'l'},          {L"DirectIO", "lLS", 'l'},
    {L"ReleaseDevice", "", 'l'},         {L"OpenDrawer", "", 'l'},
    {L"WaitForDrawerClose", "llll", 'l'}, {L"ResetStatistics", "s", 'l'},
    {L"RetrieveStatistics", "S", 'l'},   {L"UpdateStatistics", "s", 'l'},
    {L"CompareFirmwareVersion", "sL", 'l'}, {L"UpdateFirmware", "s", 'l'},
    {L"Claim", "l", 'l'},                {L"Release", "", 'l'},
    {L"Close", "", 'l'},
};

CLSID ToClsid(const wchar_t* text) {
  CLSID id = {};
  CLSIDFromString(const_cast<LPOLESTR>(text), &id);
  return id;
}

std::wstring LibraryPath(const wchar_t* file) {
  wchar_t exe[MAX_PATH * 2] = {};
  GetModuleFileNameW(nullptr, exe, MAX_PATH * 2);
  std::wstring path(exe);
  path.resize(path.find_last_of(L"\\/") + 1);
  return path + file;
}
