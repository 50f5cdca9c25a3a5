#pragma once
// What a port object needs from the service objects that use it. The service objects define
// these; the port only holds their pointers, so it builds without their classes.
class CPOSPrinter;
class CCashDrawer;

// The printer's process-identifier reply arrived: sets the printer's m_OutputComplemetFlag.
void PortOutputComplete(CPOSPrinter* printer);
// The printer was switched off and lost what was downloaded: clears its 20 bitmap marks.
void PortClearDownloadMarks(CPOSPrinter* printer);
// The drawer's OpenLevel setting.
int PortDrawerOpenLevel(CCashDrawer* drawer);
