// The classes of a service-object library: the cash drawer and the printer, in that order
// (registration and DllGetClassObject see them so). The one place that names both objects.
#include "drawer/cash_drawer.h"
#include "platform/class_factory.h"
#include "runtime/build_identity.h"
#include "runtime/library_app.h"
#include "service/pos_printer.h"

namespace {

platform::ClassFactory g_CashDrawerFactory(opos_runtime::ToGuid(build::kDrawerClsid),
                                           build::kDrawerProgId, &CCashDrawer::CreateObject,
                                           build::kApartmentThreaded);
platform::ClassFactory g_POSPrinterFactory(opos_runtime::ToGuid(build::kPrinterClsid),
                                           build::kPrinterProgId, &CPOSPrinter::CreateObject,
                                           build::kApartmentThreaded);
platform::ClassFactory* const kFactories[] = {&g_CashDrawerFactory, &g_POSPrinterFactory};

}  // namespace

ServiceClassList LibraryServiceClasses() {
  return ServiceClassList{kFactories, static_cast<int>(sizeof kFactories / sizeof kFactories[0])};
}
