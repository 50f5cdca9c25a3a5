// The drawer's side of the port's links, until the cash drawer object answers them itself: a
// drawer on the printer's connection reads its sensor with OpenLevel 0.
#include "transport/port_links.h"

int PortDrawerOpenLevel(CCashDrawer*) { return 0; }
