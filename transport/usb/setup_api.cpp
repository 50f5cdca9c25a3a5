/*
 * Loads SETUPAPI.DLL on first use under an exclusive SRW lock and keeps its four entry points in a
 * process-wide table, then uses them to list the device paths of the present printing-support
 * interfaces. ListPrinterInterfaces calls LoadSetupApi first. It then enumerates interfaces by
 * index until the library reports no more items, asks each one for its detail size, reads the
 * detail into a buffer of that size and keeps the path. The packed records are declared here by
 * hand, with cbSize set to the record sizes the library checks.
 */
#include "transport/usb/setup_api.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "transport/port/os_kind.h"
#include "transport/usb/usb_match.h"

namespace usb {
namespace {

// {28D78FAD-5A12-11D1-AE5B-0000F803A8C2}
const GUID kPrintingSupportClass = {
    0x28D78FAD, 0x5A12, 0x11D1, {0xAE, 0x5B, 0x00, 0x00, 0xF8, 0x03, 0xA8, 0xC2}};
constexpr DWORD kPresentInterfaces = 0x12;  // DIGCF_PRESENT | DIGCF_DEVICEINTERFACE

// The records as the library expects them on this platform (packed to 1 on 32-bit Windows).
#pragma pack(push, 1)
struct InterfaceData {
  DWORD cbSize;
  GUID interfaceClass;
  DWORD flags;
  ULONG_PTR reserved;
};
struct InterfaceDetail {
  DWORD cbSize;
  char devicePath[1];
};
#pragma pack(pop)
// What the library checks in cbSize: the sizes of its own records.
constexpr DWORD kInterfaceDataSize = sizeof(void*) == 4 ? 28 : 32;
// The 32-bit packed record is one DWORD plus one char, 5 bytes. cbSize carries the record size,
// not the buffer length, which getDetail receives separately as `needed`.
constexpr DWORD kDetailSize = sizeof(void*) == 4 ? 5 : 8;

using GetClassDevsFn = HANDLE(WINAPI*)(const GUID*, const char*, HWND, DWORD);
using EnumInterfacesFn = BOOL(WINAPI*)(HANDLE, void*, const GUID*, DWORD, InterfaceData*);
using GetDetailFn = BOOL(WINAPI*)(HANDLE, InterfaceData*, InterfaceDetail*, DWORD, DWORD*, void*);
using DestroyListFn = BOOL(WINAPI*)(HANDLE);

struct Entries {
  GetClassDevsFn getClassDevs = nullptr;
  EnumInterfacesFn enumInterfaces = nullptr;
  GetDetailFn getDetail = nullptr;
  DestroyListFn destroyList = nullptr;
};
Entries g_api;
SRWLOCK g_loadLock = SRWLOCK_INIT;

template <class Fn>
Fn Entry(HMODULE module, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}
}  // namespace

bool LoadSetupApi() {
  AcquireSRWLockExclusive(&g_loadLock);
  // Testing getClassDevs alone is enough, because g_api is assigned only when all four entry
  // points were found.
  if (g_api.getClassDevs == nullptr) {
    // Stays loaded for the life of the process once its entry points are known.
    HMODULE module = LoadLibraryA("SETUPAPI.DLL");
    if (module != nullptr) {
      Entries e;
      e.enumInterfaces = Entry<EnumInterfacesFn>(module, "SetupDiEnumDeviceInterfaces");
      e.destroyList = Entry<DestroyListFn>(module, "SetupDiDestroyDeviceInfoList");
      e.getDetail = Entry<GetDetailFn>(module, "SetupDiGetDeviceInterfaceDetailA");
      e.getClassDevs = Entry<GetClassDevsFn>(module, "SetupDiGetClassDevsA");
      // All or nothing: a partial table is never published, the library is freed, and a later call
      // tries again.
      if (e.enumInterfaces && e.destroyList && e.getDetail && e.getClassDevs) g_api = e;
      else FreeLibrary(module);
    }
  }
  const bool loaded = g_api.getClassDevs != nullptr;
  ReleaseSRWLockExclusive(&g_loadLock);
  return loaded;
}

std::vector<std::string> ListPrinterInterfaces() {
  std::vector<std::string> paths;
  if (!LoadSetupApi()) return paths;
  HANDLE list = g_api.getClassDevs(&kPrintingSupportClass, nullptr, nullptr, kPresentInterfaces);
  if (list == INVALID_HANDLE_VALUE || list == nullptr) return paths;
  for (DWORD index = 0;; ++index) {
    InterfaceData data;
    std::memset(&data, 0, sizeof data);
    data.cbSize = kInterfaceDataSize;
    if (!g_api.enumInterfaces(list, nullptr, &kPrintingSupportClass, index, &data)) {
      if (GetLastError() == ERROR_NO_MORE_ITEMS) break;
      // Any other failure skips just that index. Past 1024 the loop stops, so repeated errors
      // cannot loop forever.
      if (index > 1024) break;  // a list that never ends
      continue;
    }
    DWORD needed = 0;
    // This first call has no buffer and only asks for the size. Its result is ignored: if it
    // fails, `needed` stays 0 and the check below skips the entry.
    g_api.getDetail(list, &data, nullptr, 0, &needed, nullptr);
    // A size too small for cbSize plus one path character, or above 64 KiB, is not used.
    if (needed < sizeof(DWORD) + 1 || needed > 64 * 1024) continue;
    // The extra zero byte keeps devicePath terminated even when the library fills all `needed`
    // bytes.
    std::vector<char> buffer(needed + 1, 0);
    InterfaceDetail* detail = reinterpret_cast<InterfaceDetail*>(buffer.data());
    detail->cbSize = kDetailSize;
    if (!g_api.getDetail(list, &data, detail, needed, nullptr, nullptr)) continue;
    paths.emplace_back(detail->devicePath);
  }
  g_api.destroyList(list);
  return paths;
}

int GetOSKind() { return ports::GetOSKind(); }

}  // namespace usb
