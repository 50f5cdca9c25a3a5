#pragma once
// The four service-object libraries as a client and an installer know them, written out
// independently of the build records: file, ProgIDs and the class identifiers those ProgIDs must
// lead to, the dispatch interfaces, the lengths of the dispatch maps, the threading model and
// the version resource's description. Portable: no Windows header.
#include <cstddef>

namespace testco {

struct ServiceLibrary {
  const char* file;          // "Serivo.dll"
  const char* name;          // "Serivo"
  const char* transport;     // the transport's rig name: "com", "usb", "tcp", "lpt"
  const char* printerProgId;
  const char* printerClsid;  // "{...}", upper case as StringFromGUID2 writes it
  const char* printerIid;
  const char* drawerProgId;
  const char* drawerClsid;
  const char* drawerIid;
  size_t printerEntries;     // dispatch-map lengths
  size_t drawerEntries;
  bool apartment;            // ThreadingModel "Apartment"
  const char* fileDescription;
  // The printer's DeviceName property (1000003) after OpenService: the configured name, or
  // (false) the printer ProgID.
  bool reportsConfiguredDeviceName = false;
  // The drawer's DeviceName property when it is not the drawer ProgID.
  const char* drawerDeviceName = nullptr;
  // Output to a printer that is gone (PowerState 2004) is refused with 107 at once.
  bool outputNeedsPower = false;
};

extern const ServiceLibrary kServiceLibraries[4];

}  // namespace testco
