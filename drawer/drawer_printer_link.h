#pragma once
// What the drawer reads from the printer service object that shares its port. The printer side
// defines these, as the port's own links (transport/port/port_links.h); the drawer holds only the
// pointer the port gives it.
class CPOSPrinter;

// The printer's busy flag: output is being written.
int DrawerPrinterBusy(CPOSPrinter* printer);
// The millisecond tick of the printer's last synchronous write.
unsigned long DrawerPrinterLastWriteTick(CPOSPrinter* printer);
