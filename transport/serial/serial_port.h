#pragma once
// CSerialPort: the port object through which the printer and the drawer service objects reach a
// printer on a COM port. A printer and a drawer of one process share one open port; only the
// printer side runs the status thread, which is the one reader of the port while it runs.
#include <windows.h>

#include <cstdint>
#include <string>

#include "transport/port_links.h"

class CSerialPort {
 public:
  CSerialPort();
  virtual ~CSerialPort();

  // name: "COM1".."COM255"; baud code 3..10; parity 0..2; stop 1..2. 1 opened or joined, 0 not.
  int InitPort(const char* name, int baudCode, int parity, int stop);
  // Claim-time checks with the claim time T in ms: 0, or 201 / 203 / 112 / 106.
  int Claim(unsigned long timeoutMs);
  int Check();
  int KALDO_ID_Chick();
  void ClosePort();
  int DrawerStatus();
  int GetStatus();
  // Bytes the printer sent, at most `maximum`; 0 when nothing is waiting or the port is closed.
  int Read(void* buffer, unsigned long maximum);
  // 1 when every byte was written, 0 otherwise.
  int Write(const void* data, long length);
  static DWORD WINAPI StatusThread(LPVOID param);
  // Calls `visit` with the printer-side port object and the printer service object that share
  // this port, while neither can leave it (a printer's ClosePort waits): what the drawer reads
  // of them stays valid for the call. False, without a call, when no printer shares the port.
  using PrinterVisit = void (*)(CSerialPort* printerPort, CPOSPrinter* printer, void* context);
  bool VisitSharingPrinter(PrinterVisit visit, void* context);
  // Printer side: the status thread runs and has made a pass, so the flags it keeps are current.
  bool StatusKnown() const { return m_bStatusThreadRunning && m_bThreadStarted; }
  // Printer side: a Write of this object is waiting for or holding the line, and the tick at
  // which its last Write ended (0 before the first). A long write over a slow line ends well
  // after it began; the drawer counts the printer's quiet time from here.
  bool WriteRunning() const { return m_nWritesRunning != 0; }
  DWORD LastWriteEndTick() const { return m_dwLastWriteEnd; }

  // Members in the order the service objects know them.
  std::string m_strDeviceName;
  volatile int m_bOpen;
  volatile int m_DrawerState;
  unsigned long m_nClaimTimeout;
  HANDLE m_hPort;
  volatile int m_bCoverOpen;
  volatile int m_bError;
  volatile int m_bOffline;
  volatile int m_bPaperEnd;
  OVERLAPPED m_ReadOverlapped;
  HANDLE m_hThreadExit;
  HANDLE m_pStatusThread;
  volatile int m_bStop;
  volatile int m_bFastPoll;
  CPOSPrinter* volatile m_pPrinter;
  CCashDrawer* volatile m_pDrawer;
  CSerialPort* m_pNextShare;
  int m_bSlotOwner;
  uint8_t m_StatusBuffer[256];
  int m_nStatusBytes;
  int m_nDrawerClose;
  volatile int m_bDrawerQueryBusy;
  volatile int m_bThreadStarted;
  volatile int m_bCtsOffAtClaim;
  volatile int m_bHoldStatusRead;
  volatile int m_bPowerOff;

 private:
  friend struct SerialPortAccess;
  bool IsDrawerSide() const;
  bool IsThermal() const;
  int CheckThermal();
  int CheckOther();
  int QueryDrawerSensor(DWORD limitMs, int* state);
  int DrawerStatusFromReply(uint8_t reply) const;
  int DrawerStatusFromRead(const uint8_t* bytes, int count) const;
  int FinishStatus(int code);
  bool LineCtsOn(bool* known = nullptr) const;
  int RawRead(void* buffer, unsigned long maximum);
  int RawWrite(const uint8_t* data, long length);
  bool AwaitWrite(HANDLE done);
  void PaceForLine(DWORD chunk);
  // Decodes what was read into this printer-side object's flags and hands DLE EOT replies to
  // the requests they answer; true when one answered the status thread's own request.
  bool DecodeIncoming(const uint8_t* bytes, int count);
  void StatusPass(unsigned* passCounter);
  void ProbePower(unsigned* passCounter);
  void ReleaseSideMark();

  int m_nSlot;            // slot of the port table, -1 when not open
  int m_bSideMarked;      // this object holds its side's in-use mark
  unsigned long m_nBaud;
  DWORD m_dwStatusThreadId;
  volatile int m_bStatusThreadRunning;
  int m_nPendingDrawer;   // drawer state the next pass applies, -1 none
  uint8_t m_Carry[8];     // start of a block or reply cut off at the end of the last read
  int m_nCarry;
  volatile LONG m_nWritesRunning;
  volatile DWORD m_dwLastWriteEnd;
};
