// The event records that worker threads queue for delivery to the control object. The thread
// that takes a record off the queue owns it. Portable: no Windows header.
#pragma once

#include <string>

#include "runtime/opos_codes.h"

namespace opos_runtime {

class COPOSEvent {
 public:
  explicit COPOSEvent(long type) : EventType(type) {}
  virtual ~COPOSEvent() = default;
  const long EventType;
};

class CStatusUpdateEvent : public COPOSEvent {
 public:
  explicit CStatusUpdateEvent(long data) : COPOSEvent(EVENT_STATUSUPDATE), Data(data) {}
  long Data;
};

class CErrorEvent : public COPOSEvent {
 public:
  CErrorEvent(long resultCode, long resultCodeExtended, long errorLocus, long errorResponse)
      : COPOSEvent(EVENT_ERROR),
        ResultCode(resultCode),
        ResultCodeExtended(resultCodeExtended),
        ErrorLocus(errorLocus),
        ErrorResponse(errorResponse) {}
  long ResultCode;
  long ResultCodeExtended;
  long ErrorLocus;
  long ErrorResponse;  // the application may change it
  long Ticket = 0;     // the raiser's number for this Error: its answer belongs to it alone
};

class COutputCompleteEvent : public COPOSEvent {
 public:
  explicit COutputCompleteEvent(long outputId)
      : COPOSEvent(EVENT_OUTPUTCOMPLETE), OutputID(outputId) {}
  long OutputID;
};

class CDirectIOEvent : public COPOSEvent {
 public:
  CDirectIOEvent(long eventNumber, long data, std::string text)
      : COPOSEvent(EVENT_DIRECTIO), EventNumber(eventNumber), Data(data), String(std::move(text)) {}
  long EventNumber;
  long Data;
  std::string String;
};

}  // namespace opos_runtime
