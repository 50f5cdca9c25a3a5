#pragma once
// The four service-object libraries as a client knows them: file name, the ProgIDs it registers
// and the class identifiers those ProgIDs must lead to. Portable: no Windows header.
#include <cstddef>

namespace testco {

struct ServiceLibrary {
  const char* file;          // "Serivo.dll"
  const char* printerProgId;
  const char* printerClsid;  // "{...}", upper case as StringFromGUID2 writes it
  const char* drawerProgId;
  const char* drawerClsid;
};

extern const ServiceLibrary kServiceLibraries[4];

}  // namespace testco
