#pragma once
// What a port object needs from the service objects that use it. The service objects define
// these; the port only holds their pointers, so it builds without their classes.
class CPOSPrinter;
class CCashDrawer;

// The printer's process-identifier reply arrived: a transaction's end waits for it.
void PortOutputComplete(CPOSPrinter* printer);
// The printer was switched off and lost what was downloaded: clears its 20 bitmap marks, and
// its output writer writes again what the printer did not confirm.
void PortClearDownloadMarks(CPOSPrinter* printer);
// The printer's downloaded pictures are no longer to be trusted, but it kept the output it took
// (a new handle to a printer that stayed on): clears the bitmap marks only.
void PortClearImageMarks(CPOSPrinter* printer);
// Read for the drawer on the same connection (SharingPrinterView): the printer's busy flag
// (output queued or being written) and the millisecond tick of its last write's start.
int PortPrinterBusy(CPOSPrinter* printer);
unsigned long PortPrinterLastWriteTick(CPOSPrinter* printer);
// The drawer's OpenLevel setting.
int PortDrawerOpenLevel(CCashDrawer* drawer);
