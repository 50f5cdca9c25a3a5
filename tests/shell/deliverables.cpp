/*
 * Builds the tables of expected library facts from the shared service-library table, turning each
 * narrow text into a wide string that lives for the whole run. It also lists the dispatch entries
 * that every printer and drawer object is checked against. Each entry's position matters:
 * library_test.cpp expects entry i to carry DISPID i+1, and expects names past a library's exposed
 * count to be unknown. ToClsid and LibraryPath turn table text into the CLSID and the file path
 * the tests load.
 */
#include "tests/shell/deliverables.h"

#include <objbase.h>

#include <cstring>
#include <deque>

#include "tests/support/service_libraries.h"

namespace {

// The table's text as the wide strings the COM and version APIs take; kept for the whole run.
const wchar_t* Wide(const char* text) {
  // A deque never moves its existing elements when one is added at the back, so every pointer
  // handed out earlier stays valid; a vector could reallocate and leave those pointers dangling.
  static std::deque<std::wstring> texts;
  texts.emplace_back(text, text + std::strlen(text));
  return texts.back().c_str();
}

// The braces fill Deliverable as an aggregate, so the field order here must follow its
// declaration; the entry counts and the apartment flag pass through unchanged.
Deliverable FromLibrary(const testco::ServiceLibrary& l) {
  return {Wide(l.file),       Wide(l.name),         Wide(l.printerProgId), Wide(l.printerClsid),
          Wide(l.printerIid), Wide(l.drawerProgId), Wide(l.drawerClsid),   Wide(l.drawerIid),
          l.printerEntries,   l.drawerEntries,      l.apartment,           Wide(l.fileDescription)};
}

}  // namespace

const Deliverable kDeliverables[4] = {
    FromLibrary(testco::kServiceLibraries[0]), FromLibrary(testco::kServiceLibraries[1]),
    FromLibrary(testco::kServiceLibraries[2]), FromLibrary(testco::kServiceLibraries[3])};

const std::vector<MethodSignature> kPrinterMethods = {
    {L"COFreezeEvents", "l", 'l'},
    {L"GetPropertyNumber", "l", 'l'},
    {L"SetPropertyNumber", "ll", 'v'},
    {L"GetPropertyString", "l", 's'},
    {L"SetPropertyString", "ls", 'v'},
    {L"OpenService", "ssd", 'l'},
    {L"CheckHealth", "l", 'l'},
    {L"ClaimDevice", "l", 'l'},
    {L"ClearOutput", "", 'l'},
    {L"CloseService", "", 'l'},
    {L"DirectIO", "lLS", 'l'},
    {L"ReleaseDevice", "", 'l'},
    {L"BeginInsertion", "l", 'l'},
    {L"BeginRemoval", "l", 'l'},
    {L"CutPaper", "l", 'l'},
    {L"EndInsertion", "", 'l'},
    {L"EndRemoval", "", 'l'},
    {L"PrintBarCode", "lslllll", 'l'},
    {L"PrintBitmap", "lsll", 'l'},
    {L"PrintImmediate", "ls", 'l'},
    {L"PrintNormal", "ls", 'l'},
    {L"PrintTwoNormal", "lss", 'l'},
    {L"RotatePrint", "ll", 'l'},
    {L"SetBitmap", "llsll", 'l'},
    {L"SetLogo", "ls", 'l'},
    {L"TransactionPrint", "ll", 'l'},
    {L"ValidateData", "ls", 'l'},
    {L"ChangePrintSide", "l", 'l'},
    {L"MarkFeed", "l", 'l'},
    {L"ResetStatistics", "s", 'l'},
    {L"RetrieveStatistics", "S", 'l'},
    {L"UpdateStatistics", "s", 'l'},
    {L"CompareFirmwareVersion", "sL", 'l'},
    {L"UpdateFirmware", "s", 'l'},
    {L"ClearPrintArea", "", 'l'},
    {L"PageModePrint", "l", 'l'},
    {L"PrintMemoryBitmap", "lslll", 'l'},
    {L"DrawRuledLine", "lsllll", 'l'},
    {L"Claim", "l", 'l'},
    {L"Release", "", 'l'},
    {L"Close", "", 'l'},
};

const std::vector<MethodSignature> kDrawerMethods = {
    {L"COFreezeEvents", "l", 'l'},
    {L"GetPropertyNumber", "l", 'l'},
    {L"SetPropertyNumber", "ll", 'v'},
    {L"GetPropertyString", "l", 's'},
    {L"SetPropertyString", "ls", 'v'},
    {L"OpenService", "ssd", 'l'},
    {L"CheckHealth", "l", 'l'},
    {L"ClaimDevice", "l", 'l'},
    {L"CloseService", "", 'l'},
    {L"DirectIO", "lLS", 'l'},
    {L"ReleaseDevice", "", 'l'},
    {L"OpenDrawer", "", 'l'},
    {L"WaitForDrawerClose", "llll", 'l'},
    {L"ResetStatistics", "s", 'l'},
    {L"RetrieveStatistics", "S", 'l'},
    {L"UpdateStatistics", "s", 'l'},
    {L"CompareFirmwareVersion", "sL", 'l'},
    {L"UpdateFirmware", "s", 'l'},
    {L"Claim", "l", 'l'},
    {L"Release", "", 'l'},
    {L"Close", "", 'l'},
};

// The HRESULT of CLSIDFromString is ignored, so text it cannot parse gives back the zero-filled id
// set above.
CLSID ToClsid(const wchar_t* text) {
  CLSID id = {};
  CLSIDFromString(const_cast<LPOLESTR>(text), &id);
  return id;
}

std::wstring LibraryPath(const wchar_t* file) {
  wchar_t exe[MAX_PATH * 2] = {};
  GetModuleFileNameW(nullptr, exe, MAX_PATH * 2);
  std::wstring path(exe);
  // Keeps everything up to and including the last slash or backslash. For example, "C:\t\run.exe"
  // with file "a.dll" gives "C:\t\a.dll". If no separator is found, npos + 1 wraps to 0 and only
  // the file name is returned.
  path.resize(path.find_last_of(L"\\/") + 1);
  return path + file;
}
