// DirectIO: raw printer commands from the application, decoded by BinaryConversion.
#include "output/direct_io.h"
#include "runtime/opos_codes.h"
#include "service/pos_printer.h"

// Checks the claim and the enable, then has escpos::BuildDirectIO turn the command, number and
// string (0 and empty when their pointers are null) into an outcome under BinaryConversion and the
// printer type. Submit sends the bytes through SubmitOutput as a binary job that ends an output.
// PortWrite writes them under the output writer's scope; an empty buffer counts as written, and a
// failed write gives 111 with an unrecoverable extended code. None keeps the builder's code.
// Cover-open and paper-empty answers become the extended result. The event gate's opening is
// cancelled even when the call is then refused.
long CPOSPrinter::DirectIO(long Command, long* pData, std::string* pString) {
  SetProp(PIDX_ResultCodeExtended, 0);
  m_Log.Start("DirectIO: Start Command=%ld \r\n", Command);
  m_Events.CancelGateOpening();
  if (!Claimed()) return Result(OPOS_E_NOTCLAIMED);
  if (!Enabled()) return Result(OPOS_E_DISABLED);

  const escpos::DirectIOOutcome outcome =
      escpos::BuildDirectIO(Command, pData ? *pData : 0, pString ? *pString : std::string(),
                            Prop(PIDX_BinaryConversion), IsThermalPrinter());
  long result = outcome.resultCode;
  switch (outcome.route) {
    case escpos::DirectIORoute::Submit:
      result = SubmitOutput(PTR_S_RECEIPT, outcome.bytes, false, false);
      break;
    case escpos::DirectIORoute::PortWrite: {
      // Straight to the port, past status, queue and transaction; a failed write is reported.
      bool written;
      {
        printer_core::OutputWriter::Scope lock(m_Output);
        written = outcome.bytes.empty() ||
                  m_pp.Write(outcome.bytes.data(), static_cast<long>(outcome.bytes.size()));
      }
      if (!written) {
        SetProp(PIDX_ResultCodeExtended, EXT_UNRECOVERABLE);
        result = OPOS_E_FAILURE;
      }
      break;
    }
    case escpos::DirectIORoute::None: break;
  }
  if (result == OPOS_EPTR_COVER_OPEN || result == OPOS_EPTR_REC_EMPTY) {
    SetProp(PIDX_ResultCodeExtended, result);
    result = OPOS_E_EXTENDED;
  }
  m_Log.Detail("DirectIO: Success \r\n");
  return Result(result);
}
