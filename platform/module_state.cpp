/*
 * Keeps the library's object and lock counters and its factory table in file-level variables that
 * every static member of ModuleState shares. The counters change only through interlocked
 * operations, so objects may come and go on any thread, while the factory table is a plain array
 * read and written without a lock.
 */
#include "platform/module_state.h"

#include "platform/class_factory.h"

namespace platform {
namespace {

LONG g_objects = 0;
LONG g_locks = 0;
ClassFactory* g_factories[ModuleState::kMaxFactories] = {};
int g_factoryCount = 0;  // written only by the library's start-up and shut-down

}  // namespace

void ModuleState::ObjectCreated() { InterlockedIncrement(&g_objects); }
void ModuleState::ObjectDestroyed() { InterlockedDecrement(&g_objects); }
void ModuleState::Lock() { InterlockedIncrement(&g_locks); }
void ModuleState::Unlock() { InterlockedDecrement(&g_locks); }

bool ModuleState::CanUnload() {
  // A compare-exchange of 0 with 0 never changes the value and returns it, which serves as an
  // atomic read.
  return InterlockedCompareExchange(&g_objects, 0, 0) == 0 &&
         InterlockedCompareExchange(&g_locks, 0, 0) == 0;
}

bool ModuleState::AddFactory(ClassFactory* factory) {
  if (!factory) return false;
  // A duplicate returns true before the capacity check, so re-adding a registered factory succeeds
  // even with the table full.
  for (int i = 0; i < g_factoryCount; ++i)
    if (g_factories[i] == factory) return true;
  if (g_factoryCount >= kMaxFactories) return false;
  g_factories[g_factoryCount++] = factory;
  return true;
}

void ModuleState::RemoveAllFactories() {
  for (int i = 0; i < g_factoryCount; ++i) g_factories[i] = nullptr;
  g_factoryCount = 0;
}

ClassFactory* ModuleState::FindFactory(REFCLSID clsid) {
  for (int i = 0; i < g_factoryCount; ++i)
    if (IsEqualCLSID(g_factories[i]->Clsid(), clsid)) return g_factories[i];
  return nullptr;
}

int ModuleState::FactoryCount() { return g_factoryCount; }

ClassFactory* ModuleState::FactoryAt(int index) {
  return index >= 0 && index < g_factoryCount ? g_factories[index] : nullptr;
}

HMODULE ModuleState::Module() {
  HMODULE module = nullptr;
  // Looks up the module by an address inside this code, without adding a reference, so no
  // FreeLibrary is owed; on failure the result stays null.
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&ModuleState::Module), &module);
  return module;
}

}  // namespace platform
