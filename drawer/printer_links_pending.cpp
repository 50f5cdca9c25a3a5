// What the drawer reads from the printer that shares its port, until the printer object keeps a
// busy flag and the time of its last write: the printer counts as idle.
#include "drawer/drawer_printer_link.h"

int DrawerPrinterBusy(CPOSPrinter*) { return 0; }
unsigned long DrawerPrinterLastWriteTick(CPOSPrinter*) { return 0; }
