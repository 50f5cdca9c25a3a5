// The test rig's SETUPAPI.DLL (never shipped): lists the USB printing-support interfaces the rig
// says are plugged in. USB_RIG_PATHS holds the device paths in enumeration order, '|' between
// them. A path is listed while the rig's bridge holds its object link (the printer is plugged
// in); a path written with a leading '*' is always listed, whether or not anything opens it.
// The environment is read at every enumeration, so a test may change it in its own process.
#define _SETUPAPI_
#include <windows.h>
#include <setupapi.h>
#include <winternl.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

const GUID kPrintingSupportClass = {
    0x28D78FAD, 0x5A12, 0x11D1, {0xAE, 0x5B, 0x00, 0x00, 0xF8, 0x03, 0xA8, 0xC2}};

struct DeviceList {
  DWORD magic = 0x55534252;  // "USBR"
  std::vector<std::string> paths;
};

using OpenLinkFn = NTSTATUS(NTAPI*)(HANDLE*, ACCESS_MASK, OBJECT_ATTRIBUTES*);

// The bridge's object link \??\<path tail> exists while the printer is plugged in.
bool LinkExists(const std::string& path) {
  static OpenLinkFn open = reinterpret_cast<OpenLinkFn>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtOpenSymbolicLinkObject")));
  if (open == nullptr || path.compare(0, 4, "\\\\?\\") != 0) return false;
  std::wstring name = L"\\??\\";
  for (size_t i = 4; i < path.size(); ++i)
    name += static_cast<wchar_t>(static_cast<unsigned char>(path[i]));
  UNICODE_STRING u;
  u.Buffer = &name[0];
  u.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  u.MaximumLength = u.Length;
  OBJECT_ATTRIBUTES oa;
  InitializeObjectAttributes(&oa, &u, OBJ_CASE_INSENSITIVE, nullptr, nullptr);
  HANDLE link = nullptr;
  if (open(&link, 1 /* SYMBOLIC_LINK_QUERY */, &oa) < 0) return false;
  CloseHandle(link);
  return true;
}

std::vector<std::string> PresentPaths() {
  std::vector<std::string> present;
  char text[8192];
  const DWORD n = GetEnvironmentVariableA("USB_RIG_PATHS", text, sizeof text);
  if (n == 0 || n >= sizeof text) return present;
  std::string all(text, n);
  size_t at = 0;
  while (at <= all.size()) {
    size_t bar = all.find('|', at);
    if (bar == std::string::npos) bar = all.size();
    std::string path = all.substr(at, bar - at);
    at = bar + 1;
    if (path.empty()) continue;
    if (path[0] == '*') present.push_back(path.substr(1));
    else if (LinkExists(path)) present.push_back(path);
  }
  return present;
}

DeviceList* ListOf(HDEVINFO h) {
  DeviceList* list = static_cast<DeviceList*>(h);
  return list != nullptr && h != INVALID_HANDLE_VALUE && list->magic == 0x55534252 ? list : nullptr;
}

}  // namespace

extern "C" {

// Tells a test that this file, not the system's library, was loaded.
__declspec(dllexport) int WINAPI UsbRigMarker() { return 0x55534252; }

HDEVINFO WINAPI SetupDiGetClassDevsA(const GUID* cls, PCSTR, HWND, DWORD flags) {
  if (cls == nullptr || std::memcmp(cls, &kPrintingSupportClass, sizeof *cls) != 0 ||
      (flags & DIGCF_DEVICEINTERFACE) == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  DeviceList* list = new DeviceList;
  list->paths = PresentPaths();
  return list;
}

BOOL WINAPI SetupDiEnumDeviceInterfaces(HDEVINFO h, PSP_DEVINFO_DATA, const GUID* cls, DWORD index,
                                        PSP_DEVICE_INTERFACE_DATA data) {
  DeviceList* list = ListOf(h);
  if (list == nullptr || cls == nullptr || data == nullptr ||
      data->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (index >= list->paths.size()) {
    SetLastError(ERROR_NO_MORE_ITEMS);
    return FALSE;
  }
  data->InterfaceClassGuid = *cls;
  data->Flags = SPINT_ACTIVE;
  data->Reserved = index;
  return TRUE;
}

BOOL WINAPI SetupDiGetDeviceInterfaceDetailA(HDEVINFO h, PSP_DEVICE_INTERFACE_DATA data,
                                             PSP_DEVICE_INTERFACE_DETAIL_DATA_A detail, DWORD size,
                                             PDWORD needed, PSP_DEVINFO_DATA) {
  DeviceList* list = ListOf(h);
  if (list == nullptr || data == nullptr || data->Reserved >= list->paths.size()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string& path = list->paths[data->Reserved];
  const DWORD want =
      static_cast<DWORD>(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath) + path.size() + 1);
  if (needed != nullptr) *needed = want;
  if (detail == nullptr || size < want) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  if (detail->cbSize != sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A)) {
    SetLastError(ERROR_INVALID_USER_BUFFER);
    return FALSE;
  }
  std::memcpy(detail->DevicePath, path.c_str(), path.size() + 1);
  return TRUE;
}

BOOL WINAPI SetupDiDestroyDeviceInfoList(HDEVINFO h) {
  DeviceList* list = ListOf(h);
  if (list == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  list->magic = 0;
  delete list;
  return TRUE;
}

}  // extern "C"
