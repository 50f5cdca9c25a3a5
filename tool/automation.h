#pragma once
// "Migrano.Application": the program's one creatable automation class. It offers no methods;
// while a client holds one, the program stays alive (closing the dialog only hides it).
#include <windows.h>
#include <objbase.h>

namespace tool {

// {01E504D6-206C-4D6F-8EDC-4E66033B8EE4}
extern const CLSID kApplicationClsid;
// {AC1EA607-8325-419A-80E0-A48D88598E22}
extern const IID kApplicationDispatchIid;
constexpr char kApplicationProgId[] = "Migrano.Application";

// What the automation objects tell the program (the main dialog implements it).
class AutomationHost {
 public:
  virtual ~AutomationHost() = default;
  virtual void ProxyCreated(IDispatch* proxy) = 0;
  // `lastObject`: no automation object is left, the program need not stay alive for a client.
  virtual void ProxyDestroyed(IDispatch* proxy, bool lastObject) = 0;
};

// Clears every live object's link to `host` (the dialog ends before its clients let go): their
// later releases no longer reach it.
void DetachAutomationHost(AutomationHost* host);

// Writes the class's registry entries under HKEY_CLASSES_ROOT (local server: this program).
bool RegisterApplicationClass(const char* programPath);

// Offers the class factory to COM while the program runs.
class ApplicationClassObject {
 public:
  explicit ApplicationClassObject(AutomationHost* host);
  ~ApplicationClassObject();  // revokes
  bool Register();

 private:
  IClassFactory* factory_;
  DWORD cookie_ = 0;
};

}  // namespace tool
