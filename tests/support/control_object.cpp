/*
 * Plays the application-side control object: Open goes from the registry lookup through
 * ProgID-to-CLSID resolution and in-process creation, then hands the IDispatch to OpenCreated.
 * OpenCreated resolves the class's method names to DISPIDs, calls OpenService with the event sink
 * and checks the reported version. Any failure fills the OpenReport with its step, HRESULT and
 * OPOS code and releases the service. Once open, calls go by name through MethodId into ids_,
 * which is indexed by position in ServiceObjectMethods.
 */
#include "tests/support/control_object.h"

#include <cstring>

#include "tests/support/ansi_text.h"
#include "tests/support/opos_registry.h"

namespace testco {
namespace {

const long kServiceObjectVersionIndex = 8;

}  // namespace

const char* OpenStepName(OpenStep step) {
  switch (step) {
    case OpenStep::Opened: return "opened";
    case OpenStep::AlreadyOpen: return "already open";
    case OpenStep::DeviceKey: return "device key";
    case OpenStep::ProgIdValue: return "ProgID value";
    case OpenStep::ProgIdUnknown: return "ProgID unknown";
    case OpenStep::Create: return "create";
    case OpenStep::Methods: return "methods";
    case OpenStep::OpenService: return "OpenService";
    case OpenStep::Version: return "version";
  }
  return "?";
}

std::string ClsidText(const CLSID& clsid) {
  wchar_t text[64] = {};
  int n = StringFromGUID2(clsid, text, 64);
  // StringFromGUID2 counts the terminating null in its return value, so n - 1 drops it; zero gives
  // an empty string.
  return n > 0 ? NarrowToAnsi(text, static_cast<size_t>(n - 1)) : std::string();
}

ControlObject::ControlObject(DeviceClass cls) : class_(cls), sink_(new EventSink()) {}

// Close comes first because it sends CloseService through the still-held service; a service that
// was resolved but never opened is released after it.
ControlObject::~ControlObject() {
  if (opened_) Close();
  ReleaseService();
  sink_->Release();
}

void ControlObject::ReleaseService() {
  if (service_) service_->Release();
  service_ = nullptr;
  ids_.clear();
}

OpenReport ControlObject::Open(const std::string& deviceName) {
  OpenReport report;
  report.methodsTotal = ServiceObjectMethods(class_).count;
  if (opened_) {
    report.result = kOposIllegal;
    report.step = OpenStep::AlreadyOpen;
    return report;
  }
  // An empty name returns the default report: 109 at DeviceKey.
  if (deviceName.empty()) return report;  // 109: no device has an empty name
  DeviceLookup device = LookUpDevice(DeviceClassName(class_), deviceName);
  report.viaAlias = device.viaAlias;
  report.physicalName = device.physicalName;
  report.progId = device.progId;
  // A lookup error without a device key keeps the defaults, 109 at DeviceKey; a device key without
  // a ProgID becomes 104 at ProgIdValue.
  if (device.error != ERROR_SUCCESS) {
    report.hr = HRESULT_FROM_WIN32(device.error);
    if (device.deviceKeyFound) {  // the device exists but names no service object
      report.result = kOposNoService;
      report.step = OpenStep::ProgIdValue;
    }
    return report;
  }

  report.result = kOposNoService;
  CLSID clsid;
  std::wstring progId = WidenAnsi(device.progId);
  report.hr = CLSIDFromProgID(progId.c_str(), &clsid);
  if (FAILED(report.hr)) {
    report.step = OpenStep::ProgIdUnknown;
    return report;
  }
  report.clsid = ClsidText(clsid);

  // The object is created as IUnknown and then queried for IDispatch, so a class without IDispatch
  // also fails at the Create step.
  IUnknown* unknown = nullptr;
  report.hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&unknown));
  if (FAILED(report.hr)) {
    report.step = OpenStep::Create;
    return report;
  }
  IDispatch* service = nullptr;
  report.hr = unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&service));
  unknown->Release();
  if (FAILED(report.hr) || service == nullptr) {
    report.step = OpenStep::Create;
    return report;
  }
  // OpenCreated takes its own reference, so ours is released either way; it is given the registry
  // fields it does not fill itself.
  OpenReport opened = OpenCreated(service, device.physicalName);
  service->Release();
  opened.viaAlias = report.viaAlias;
  opened.progId = report.progId;
  opened.clsid = report.clsid;
  return opened;
}

// Resolves one name per call and tries the fallback name when the main one fails. With names A, B,
// C where only B fails, missing holds B and methodsResolved is 1, although C resolved.
void ControlObject::ResolveMethods(OpenReport* report) {
  MethodNameList names = ServiceObjectMethods(class_);
  ids_.assign(names.count, DISPID_UNKNOWN);
  bool gap = false;
  for (size_t i = 0; i < names.count; ++i) {
    HRESULT hr = LookUpName(service_, names.names[i], &ids_[i]);
    if (hr != S_OK) {
      const char* fallback = FallbackMethodName(names.names[i]);
      if (fallback) hr = LookUpName(service_, fallback, &ids_[i]);
    }
    if (hr != S_OK) {
      ids_[i] = DISPID_UNKNOWN;
      report->missing.push_back(names.names[i]);
      gap = true;
    } else if (!gap) {
      // Methods count only up to the first gap: releases add names at the end.
      ++report->methodsResolved;
    }
  }
}

OpenReport ControlObject::OpenCreated(IDispatch* service, const std::string& physicalName) {
  OpenReport report;
  report.methodsTotal = ServiceObjectMethods(class_).count;
  report.physicalName = physicalName;
  if (opened_) {
    report.result = kOposIllegal;
    report.step = OpenStep::AlreadyOpen;
    return report;
  }
  // Drops any earlier service and its ids before adopting this one; the AddRef lets the caller
  // release its own reference.
  ReleaseService();
  service_ = service;
  service_->AddRef();

  report.result = kOposNoService;
  ResolveMethods(&report);
  // Release 0 gives the floor before the version is known; the service's real release is checked
  // again after OpenService.
  if (report.methodsResolved < RequiredMethodCount(class_, 0)) {
    report.step = OpenStep::Methods;
    ReleaseService();
    return report;
  }

  // Open with the physical name, as the control objects do; our sink receives the events.
  CallResult open = InvokeMethod(service_, MethodId("OpenService"),
                                 {DispatchArg::String(DeviceClassName(class_)),
                                  DispatchArg::String(physicalName), DispatchArg::Dispatch(sink_)});
  report.hr = open.hr;
  report.openServiceResult = SUCCEEDED(open.hr) ? open.number : kOposNoService;
  if (FAILED(open.hr) || open.number != kOposSuccess) {
    report.step = OpenStep::OpenService;
    report.result = report.openServiceResult;
    ReleaseService();
    return report;
  }
  // Set before the version check so that Close, which returns early when not open, still sends
  // CloseService on a failed check.
  opened_ = true;

  report.serviceObjectVersion = GetPropertyNumber(kServiceObjectVersionIndex);
  // For example, a version of 1014000 gives major 1 and minor 14, and then at least
  // RequiredMethodCount(class_, 14) methods must have resolved before the first gap.
  const long major = report.serviceObjectVersion / 1000000;
  const long minor = (report.serviceObjectVersion / 1000) % 1000;
  if (major != 1 || report.methodsResolved < RequiredMethodCount(class_, minor)) {
    report.step = OpenStep::Version;
    Close();
    report.result = kOposNoService;
    return report;
  }
  report.step = OpenStep::Opened;
  report.result = kOposSuccess;
  return report;
}

long ControlObject::Close() {
  if (!opened_) return kOposClosed;
  // Called while opened_ is still true, because CallResultCode returns 101 without calling
  // anything once it is false.
  long rc = CallResultCode("CloseService");
  opened_ = false;
  ReleaseService();
  return rc;
}

DISPID ControlObject::MethodId(const char* name) const {
  MethodNameList names = ServiceObjectMethods(class_);
  // Before ResolveMethods, or after ReleaseService empties ids_, every name gives DISPID_UNKNOWN.
  for (size_t i = 0; i < names.count && i < ids_.size(); ++i) {
    if (std::strcmp(names.names[i], name) == 0) return ids_[i];
  }
  return DISPID_UNKNOWN;
}

CallResult ControlObject::Call(const char* name, const std::vector<DispatchArg>& args) {
  CallResult result;
  // Only a held service is checked, not opened_, so calls also work during the version check in
  // OpenCreated.
  if (service_ == nullptr) {
    result.hr = E_HANDLE;
    return result;
  }
  DISPID id = MethodId(name);
  if (id == DISPID_UNKNOWN) {
    result.hr = DISP_E_UNKNOWNNAME;
    return result;
  }
  return InvokeMethod(service_, id, args);
}

long ControlObject::CallResultCode(const char* name, const std::vector<DispatchArg>& args) {
  if (!opened_) return kOposClosed;
  CallResult r = Call(name, args);
  return SUCCEEDED(r.hr) ? r.number : kOposNoService;
}

long ControlObject::GetPropertyNumber(long index) {
  CallResult r = Call("GetPropertyNumber", {DispatchArg::Long(index)});
  return SUCCEEDED(r.hr) ? r.number : 0;
}

std::string ControlObject::GetPropertyString(long index) {
  CallResult r = Call("GetPropertyString", {DispatchArg::Long(index)});
  return SUCCEEDED(r.hr) ? r.text : std::string();
}

void ControlObject::SetPropertyNumber(long index, long value) {
  Call("SetPropertyNumber", {DispatchArg::Long(index), DispatchArg::Long(value)});
}

void ControlObject::SetPropertyString(long index, const std::string& value) {
  Call("SetPropertyString", {DispatchArg::Long(index), DispatchArg::String(value)});
}

long ControlObject::COFreezeEvents(bool freeze) {
  return CallResultCode("COFreezeEvents", {DispatchArg::Bool(freeze)});
}

}  // namespace testco
