// The printer's side of the port and drawer links, until the printer service object defines
// them: no printer output is ever in progress and no process-identifier reply is awaited.
// Removed when the printer object's own definitions arrive.
#include "drawer/drawer_printer_link.h"
#include "transport/port_links.h"

void PortOutputComplete(CPOSPrinter*) {}
void PortClearDownloadMarks(CPOSPrinter*) {}
int DrawerPrinterBusy(CPOSPrinter*) { return 0; }
unsigned long DrawerPrinterLastWriteTick(CPOSPrinter*) { return 0; }
