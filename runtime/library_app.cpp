/*
 * Makes each of the library's class factories known to the module state at load, and fails the
 * load at the first one refused; exit removes them all and releases the message window class.
 */
#include "runtime/library_app.h"

#include "platform/class_factory.h"
#include "platform/message_window.h"
#include "platform/module_state.h"

build::ApplicationClass theApp;

bool CServiceObjectApp::InitInstance() {
  const ServiceClassList classes = LibraryServiceClasses();
  for (int i = 0; i < classes.count; ++i)
    if (!platform::ModuleState::AddFactory(classes.factories[i])) return false;
  return true;
}

void CServiceObjectApp::ExitInstance() {
  platform::ModuleState::RemoveAllFactories();
  platform::MessageWindow::ReleaseClass();
}
