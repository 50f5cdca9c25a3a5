// A transaction's output: collected between a begin and an end, printed as one unit. A
// synchronous end on a thermal printer asks the printer for a process identifier and returns
// once the printer has answered it, i.e. printed everything before it.
#include "runtime/opos_codes.h"
#include "service/output_writer.h"
#include "transport/protocol/device_model.h"
#include "transport/protocol/status_read.h"

namespace printer_core {

namespace {

constexpr DWORD kResendMs = 10000;
// A printer that keeps a ready status but never answers does not hold the application for
// longer than this.
constexpr DWORD kReplyLimitMs = 30000;
constexpr DWORD kPollMs = 20;
constexpr DWORD kAfterReplyMs = 100;
constexpr DWORD kDotPrintSettleMs = 200;
constexpr size_t kDotPrintBlankBytes = 256;

}  // namespace

long OutputWriter::BeginTransaction() {
  if (Prop(PIDXPtr_AsyncMode) == 0 && m_bClearOnError) {
    // ClearOutput after a failed flush: the kept jobs are not sent again.
    m_bClearOnError = 0;
    m_bErrorPending = 0;
    std::lock_guard<std::mutex> transaction(m_TransactionMutex);
    std::lock_guard<std::mutex> jobs(m_JobMutex);
    m_TransactionList.clear();
  }
  m_bInTransaction = 1;
  return FlushTransaction(true);
}

long OutputWriter::EndTransaction() {
  m_bInTransaction = 0;
  return FlushTransaction(false);
}

long OutputWriter::FlushTransaction(bool begin) {
  if (begin) {
    // The blank block goes to every impact model, or where the build says so to one model only.
    const char* only = build::Differences::kTransactionBlankOnlyFor;
    const bool blankBlock = build::Differences::kTransactionBlank &&
                            (only == nullptr ? escpos::IsDotPrint(CommInfo.DeviceName)
                                             : CommInfo.DeviceName.rfind(only, 0) == 0);
    if (blankBlock) {
      const std::string blank(kDotPrintBlankBytes, '\0');
      {
        Scope lock(*this);
        m_pp.Write(blank.data(), static_cast<long>(blank.size()));
      }
      if (build::Differences::kTransactionBlankSettles) Sleep(kDotPrintSettleMs);
    }
    return OPOS_SUCCESS;
  }

  const bool async = Prop(PIDXPtr_AsyncMode) != 0;
  std::lock_guard<std::mutex> transaction(m_TransactionMutex);
  if (async) {
    // One 00 byte closes the transaction and carries its OutputID.
    m_TransactionList.push_back({std::string(1, '\0'), -1, false});
  } else {
    m_bBusy = 1;
    // Where synchronous output does not ask for the status itself, the end asks once before it
    // writes: an end that fails keeps its jobs for the next one, so they must not have gone.
    long refusal = OPOS_SUCCESS;
    if (!build::Differences::kSyncOutputChecksStatusFirst) refusal = SyncStatusRefusal();
    if (refusal != OPOS_SUCCESS) {
      m_bErrorPending = 1;
      m_bBusy = 0;
      return refusal;
    }
  }
  for (const printer_core::OutputJob& job : m_TransactionList) {
    const long result = DeliverOutput(job.bytes, job.outputId != -1, job.textJob);
    if (result != OPOS_SUCCESS) {
      // The jobs stay for the next end, which sends them all again.
      if (async) m_TransactionList.pop_back();
      m_bErrorPending = 1;
      if (!async) m_bBusy = 0;
      return result;
    }
  }
  if (async || !host_.Thermal()) {
    if (!async) m_bErrorPending = 0;
    {
      std::lock_guard<std::mutex> jobs(m_JobMutex);
      m_TransactionList.clear();
    }
    if (!async) m_bBusy = 0;
    return OPOS_SUCCESS;
  }
  const long result = AwaitProcessIdReply();
  m_pp.m_bFastPoll = 0;
  m_bBusy = 0;
  return result;
}

// The status seen while waiting for the reply, as the end's result.
long OutputWriter::MapFlushStatus(long status) {
  m_bErrorPending = 1;
  if (status == OPOS_EPTR_COVER_OPEN || status == OPOS_EPTR_REC_EMPTY ||
      status == EXT_PRINTER_POWER_OFF) {
    SetProp(PIDX_ResultCodeExtended, status);
    return OPOS_E_EXTENDED;
  }
  SetProp(PIDX_ResultCodeExtended, EXT_UNRECOVERABLE);
  return OPOS_E_FAILURE;
}

// Called holding m_TransactionMutex. The reply flag is cleared before the request goes out, so
// a quick reply is not lost.
long OutputWriter::AwaitProcessIdReply() {
  const auto fail = [this]() {
    SetProp(PIDX_ResultCodeExtended, EXT_UNRECOVERABLE);
    return long{OPOS_E_FAILURE};
  };
  m_OutputComplemetFlag = 0;
  {
    Scope lock(*this);
    m_pp.Write(escpos::kProcessIdRequest, sizeof escpos::kProcessIdRequest);
  }
  m_pp.m_bFastPoll = 1;
  const DWORD start = GetTickCount();
  DWORD sent = start;
  while (!Stopping() && !m_bReleasing) {
    const DWORD now = GetTickCount();
    if (now - start >= kReplyLimitMs) {
      m_bErrorPending = 1;
      return fail();
    }
    if (now - sent >= kResendMs) {
      bool written;
      {
        Scope lock(*this);
        written = m_pp.Write(escpos::kProcessIdRequest, sizeof escpos::kProcessIdRequest) != 0;
      }
      if (!written) {
        m_bErrorPending = 1;
        return fail();
      }
      sent = now;
    }
    Sleep(kPollMs);
    if (m_OutputComplemetFlag) {
      m_OutputComplemetFlag = 0;
      Sleep(kAfterReplyMs);
      const long status = host_.ReceiptStatus();
      if (status != OPOS_SUCCESS) return MapFlushStatus(status);
      if (m_pp.LineLostSinceClaim()) {
        OutputDebugStringA("m_OutputComplemetFlag TRUE : CTS_ON");
        return fail();
      }
      m_bErrorPending = 0;
      std::lock_guard<std::mutex> jobs(m_JobMutex);
      m_TransactionList.clear();
      return OPOS_SUCCESS;
    }
    const long status = host_.ReceiptStatus();
    if (status != OPOS_SUCCESS) return MapFlushStatus(status);
    if (m_pp.LineLostSinceClaim()) {
      OutputDebugStringA("m_OutputComplemetFlag FALSE : CTS_ON");
      return fail();
    }
  }
  // The release ended the wait: nothing was confirmed, and the jobs are the release's to drop.
  return fail();
}

}  // namespace printer_core
