#pragma once
// What each service-object library must present (tests/support/service_libraries.cpp), as the
// wide strings the COM and version APIs take.
#include <windows.h>

#include <string>
#include <vector>

struct Deliverable {
  const wchar_t* file;
  const wchar_t* name;
  const wchar_t* printerProgId;
  const wchar_t* printerClsid;
  const wchar_t* printerIid;
  const wchar_t* drawerProgId;
  const wchar_t* drawerClsid;
  const wchar_t* drawerIid;
  size_t printerEntries;
  size_t drawerEntries;
  bool apartment;
  const wchar_t* fileDescription;
};

extern const Deliverable kDeliverables[4];

// One dispatch entry: its name, its parameters (l long, s string, d dispatch, L long by
// reference, S string by reference) and its result (l long, s string, v nothing).
struct MethodSignature {
  const wchar_t* name;
  const char* params;
  char result;
};

extern const std::vector<MethodSignature> kPrinterMethods;  // the full map, aliases last
extern const std::vector<MethodSignature> kDrawerMethods;

CLSID ToClsid(const wchar_t* text);
std::wstring LibraryPath(const wchar_t* file);  // beside the test program

// Names the test after the deliverable.
struct DeliverableName {
  template <typename Info>
  std::string operator()(const Info& info) const {
    std::string out;
    for (const wchar_t* p = info.param.name; *p; ++p) out.push_back(static_cast<char>(*p));
    return out;
  }
};

#include <ostream>
inline void PrintTo(const Deliverable& d, std::ostream* os) {
  for (const wchar_t* p = d.name; *p; ++p) *os << static_cast<char>(*p);
}
