#pragma once
// What one library knows about itself while it is loaded: how many automation objects and
// server locks are alive (DllCanUnloadNow answers from them) and which class factories the
// application start-up made reachable through DllGetClassObject.
#include <windows.h>

namespace platform {

class ClassFactory;

class ModuleState {
 public:
  static constexpr int kMaxFactories = 8;

  static void ObjectCreated();
  static void ObjectDestroyed();
  static void Lock();
  static void Unlock();
  static bool CanUnload();  // no live object and no lock

  // Makes a factory reachable; registering the same factory twice has no effect.
  // False when the table is full.
  static bool AddFactory(ClassFactory* factory);
  static void RemoveAllFactories();
  static ClassFactory* FindFactory(REFCLSID clsid);
  static int FactoryCount();
  static ClassFactory* FactoryAt(int index);

  // The module that holds this code (the service-object DLL, or the test program that links
  // the platform directly).
  static HMODULE Module();
};

// Holds a module lock for its own lifetime.
class ModuleLock {
 public:
  ModuleLock() { ModuleState::Lock(); }
  ~ModuleLock() { ModuleState::Unlock(); }
  ModuleLock(const ModuleLock&) = delete;
  ModuleLock& operator=(const ModuleLock&) = delete;
};

}  // namespace platform
