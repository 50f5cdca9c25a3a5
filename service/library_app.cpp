/*
 * Defines the library's two class factories and its application object as globals. At start-up it
 * registers both factories with the module state, drawer first. ExitInstance removes every factory
 * and releases the message window class.
 */
#include "service/library_app.h"

#include "drawer/cash_drawer.h"
#include "platform/class_factory.h"
#include "platform/message_window.h"
#include "platform/module_state.h"
#include "service/build_identity.h"
#include "service/pos_printer.h"

// Constructed in this order at load and destroyed in reverse at unload; the drawer's factory
// comes first.
platform::ClassFactory g_CashDrawerFactory(ToGuid(build::kDrawerClsid), build::kDrawerProgId,
                                           &CCashDrawer::CreateObject, build::kApartmentThreaded);
platform::ClassFactory g_POSPrinterFactory(ToGuid(build::kPrinterClsid), build::kPrinterProgId,
                                           &CPOSPrinter::CreateObject, build::kApartmentThreaded);
build::ApplicationClass theApp;

bool CServiceObjectApp::InitInstance() {
  // The && stops at the first failed registration, so the printer's factory is never added when
  // the drawer's fails, and start-up answers false.
  return platform::ModuleState::AddFactory(&g_CashDrawerFactory) &&
         platform::ModuleState::AddFactory(&g_POSPrinterFactory);
}

void CServiceObjectApp::ExitInstance() {
  platform::ModuleState::RemoveAllFactories();
  platform::MessageWindow::ReleaseClass();
}
