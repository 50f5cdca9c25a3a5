// TransactionPrint: output collected between a begin and an end, printed as one unit (the
// output writer keeps it and flushes it, output_writer_transaction.cpp).
#include "runtime/opos_codes.h"
#include "service/pos_printer.h"

namespace {

constexpr long kBeginTransaction = 11;
constexpr long kEndTransaction = 12;

}  // namespace

long CPOSPrinter::TransactionPrint(long Station, long Control) {
  m_Events.CancelGateOpening();
  if (Control == kBeginTransaction)
    m_Log.Start("TransactionPrint[Control=%ld]: Begin a transaction \r\n", Control);
  else if (Control == kEndTransaction)
    m_Log.Start(
        "TransactionPrint[Control=%ld]: End a transaction [Printing the buffered data] \r\n",
        Control);
  if (!Claimed()) return Result(OPOS_E_NOTCLAIMED);
  if (!Enabled()) return Result(OPOS_E_DISABLED);
  if (Station != PTR_S_RECEIPT) {
    SetProp(PIDX_ResultCodeExtended, 0);
    return Result(OPOS_E_ILLEGAL);
  }
  // Refused here, the transaction stays as it was (an end keeps it open and buffered).
  if (PowerStateGuard()) return Result(OPOS_E_NOHARDWARE);
  if (Control == kBeginTransaction) return Result(m_Output.BeginTransaction());
  if (Control == kEndTransaction) {
    // A synchronous end would print before queued asynchronous output: refused, and the
    // transaction stays open with its jobs.
    if (WouldOvertakeQueuedOutput()) return Result(OPOS_E_BUSY);
    return Result(m_Output.EndTransaction());
  }
  return Result(OPOS_E_ILLEGAL);
}
