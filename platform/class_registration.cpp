/*
 * Writes and removes the HKEY_CLASSES_ROOT keys that tie each factory's ProgID to its CLSID and to
 * this module's path. Registration writes the keys in one short-circuit chain and, on any failure,
 * calls UnregisterClassKeys to take back what was written. The All variants walk every factory in
 * ModuleState.
 */
#include "platform/class_registration.h"

#include <string>

#include "platform/class_factory.h"
#include "platform/module_state.h"

namespace platform {
namespace {

std::wstring Widen(const char* ascii) {
  std::wstring out;
  // Each char is widened by its unsigned byte value, so only ASCII text converts faithfully; a
  // null pointer gives an empty string.
  for (; ascii && *ascii; ++ascii) out.push_back(static_cast<unsigned char>(*ascii));
  return out;
}

std::wstring ClsidText(const CLSID& clsid) {
  wchar_t text[40] = {};
  // 40 characters hold the 38-character braced GUID text plus its terminator.
  StringFromGUID2(clsid, text, 40);
  return text;
}

bool WriteKey(const std::wstring& path, const wchar_t* valueName, const std::wstring& value) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  // The size is in bytes and includes the terminating null, as REG_SZ data needs. A 5-character
  // ProgID gives (5 + 1) * 2 = 12 bytes.
  const DWORD bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
  const LONG rc = RegSetValueExW(key, valueName, 0, REG_SZ,
                                 reinterpret_cast<const BYTE*>(value.c_str()), bytes);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

// A key that is already gone counts as removed.
bool DeleteKey(const std::wstring& path) {
  const LONG rc = RegDeleteKeyW(HKEY_CLASSES_ROOT, path.c_str());
  return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
}

std::wstring ModulePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    // A returned length equal to the buffer size means the path was cut short. The buffer then
    // doubles from MAX_PATH (260, then 520, ...) until the path fits.
    const DWORD length =
        GetModuleFileNameW(ModuleState::Module(), &path[0], static_cast<DWORD>(path.size()));
    if (length == 0) return std::wstring();
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);  // truncated: try a larger buffer
  }
}

}  // namespace

HRESULT RegisterClassKeys(const ClassFactory& factory) {
  const std::wstring progId = Widen(factory.ProgId());
  const std::wstring clsid = ClsidText(factory.Clsid());
  const std::wstring classKey = L"CLSID\\" + clsid;
  const std::wstring serverKey = classKey + L"\\InProcServer32";
  const std::wstring path = ModulePath();
  // Each write runs only if all earlier ones succeeded. An empty ProgID or module path fails
  // before anything is written.
  bool ok = !progId.empty() && !path.empty() && WriteKey(progId, nullptr, progId) &&
            WriteKey(progId + L"\\CLSID", nullptr, clsid) && WriteKey(classKey, nullptr, progId) &&
            WriteKey(classKey + L"\\ProgID", nullptr, progId) && WriteKey(serverKey, nullptr, path);
  if (ok && factory.ApartmentThreaded()) ok = WriteKey(serverKey, L"ThreadingModel", L"Apartment");
  if (ok) return S_OK;
  // The rollback deletes whatever keys the partial chain created. Its own result is ignored, so
  // the caller always sees SELFREG_E_CLASS here.
  UnregisterClassKeys(factory);
  return kSelfRegClassError;
}

HRESULT UnregisterClassKeys(const ClassFactory& factory) {
  const std::wstring progId = Widen(factory.ProgId());
  const std::wstring classKey = L"CLSID\\" + ClsidText(factory.Clsid());
  if (progId.empty()) return kSelfRegClassError;
  // Children first: a key with subkeys cannot be deleted.
  bool ok = DeleteKey(classKey + L"\\InProcServer32");
  // Each delete runs even after an earlier one failed, because the call comes before the && ok.
  ok = DeleteKey(classKey + L"\\ProgID") && ok;
  ok = DeleteKey(classKey) && ok;
  ok = DeleteKey(progId + L"\\CLSID") && ok;
  ok = DeleteKey(progId) && ok;
  return ok ? S_OK : kSelfRegClassError;
}

HRESULT RegisterAllClasses() {
  HRESULT result = S_OK;
  for (int i = 0; i < ModuleState::FactoryCount(); ++i) {
    const HRESULT hr = RegisterClassKeys(*ModuleState::FactoryAt(i));
    if (FAILED(hr) && SUCCEEDED(result)) result = hr;
  }
  return result;
}

HRESULT UnregisterAllClasses() {
  HRESULT result = S_OK;
  for (int i = 0; i < ModuleState::FactoryCount(); ++i) {
    const HRESULT hr = UnregisterClassKeys(*ModuleState::FactoryAt(i));
    if (FAILED(hr) && SUCCEEDED(result)) result = hr;
  }
  return result;
}

}  // namespace platform
