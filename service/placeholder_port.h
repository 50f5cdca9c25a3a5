#pragma once
// The port of a deliverable whose transport is not built yet: it never joins a connection, so
// every claim ends with 112 after the claim time. It offers what the printer calls on a port.
#include <windows.h>

#include <string>

#include "transport/port_links.h"

class CPlaceholderPort {
 public:
  int InitPort(const char*, int, int, int) { return 0; }
  int Claim(unsigned long) { return OPOS_TIMEOUT_CODE; }
  void ClosePort() { m_pPrinter = nullptr; m_pDrawer = nullptr; }
  int GetStatus() { return 0; }
  int Write(const void*, long) { return 0; }

  std::string m_strDeviceName;
  volatile int m_DrawerState = 0;
  volatile int m_bPowerOff = 0;
  volatile int m_bFastPoll = 0;
  CPOSPrinter* volatile m_pPrinter = nullptr;
  CCashDrawer* volatile m_pDrawer = nullptr;

 private:
  static constexpr int OPOS_TIMEOUT_CODE = 112;
};
