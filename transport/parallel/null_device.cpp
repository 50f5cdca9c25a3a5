// The device type comes from NtQueryVolumeInformationFile (FileFsDeviceInformation), looked up
// at run time: the 9x family has no such call.
#include "transport/parallel/null_device.h"

namespace parallel {
namespace {

struct IoStatusBlock {
  union {
    LONG status;
    void* pointer;
  };
  ULONG_PTR information;
};
struct DeviceInformation {
  ULONG deviceType;
  ULONG characteristics;
};
constexpr int kFileFsDeviceInformation = 4;
constexpr ULONG kFileDeviceNull = 0x15;
using QueryVolumeInformation = LONG(WINAPI*)(HANDLE, IoStatusBlock*, void*, ULONG, int);

}  // namespace

bool IsNullDevice(HANDLE handle) {
  const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  if (ntdll == nullptr) return false;
  const auto query = reinterpret_cast<QueryVolumeInformation>(
      reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQueryVolumeInformationFile")));
  if (query == nullptr) return false;
  IoStatusBlock io{};
  DeviceInformation info{};
  if (query(handle, &io, &info, sizeof info, kFileFsDeviceInformation) < 0) return false;
  return info.deviceType == kFileDeviceNull;
}

}  // namespace parallel
