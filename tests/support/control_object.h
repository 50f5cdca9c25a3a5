#pragma once
// A stand-in for the standard OPOS control objects: it finds a device's service object through
// the OPOS registry entries, creates it as an in-process COM object, resolves its methods by
// name, opens it with its own event sink, and from then on calls it through IDispatch only, as
// an application's control object does. It shares no code with the service objects.
#include <windows.h>
#include <oleauto.h>

#include <string>
#include <vector>

#include "tests/support/dispatch_call.h"
#include "tests/support/event_sink.h"
#include "tests/support/opos_method_names.h"

namespace testco {

// The control object's own result codes.
enum : long {
  kOposSuccess = 0,
  kOposClosed = 101,
  kOposNoService = 104,
  kOposIllegal = 106,
  kOposNoExist = 109,
};

// Where Open stopped.
enum class OpenStep {
  Opened,
  AlreadyOpen,
  DeviceKey,      // empty name, no class key or no device key: 109
  ProgIdValue,    // the device key has no ProgID as its default value: 104
  ProgIdUnknown,  // CLSIDFromProgID failed: 104
  Create,         // CoCreateInstance or QueryInterface(IDispatch) failed: 104
  Methods,        // fewer methods than even the first release needs: 104
  OpenService,    // the service object's OpenService failed: its code
  Version,        // major version not 1, or fewer methods than its release needs: 104
};

const char* OpenStepName(OpenStep step);

struct OpenReport {
  long result = kOposNoExist;
  OpenStep step = OpenStep::DeviceKey;
  HRESULT hr = S_OK;  // the COM error of a failed step
  bool viaAlias = false;
  std::string physicalName;  // the device key the alias led to
  std::string progId;
  std::string clsid;                 // "{...}" once the ProgID resolved
  size_t methodsTotal = 0;           // names of the device class
  size_t methodsResolved = 0;        // resolved before the first one missing
  std::vector<std::string> missing;  // every name that did not resolve, fallbacks tried
  long openServiceResult = -1;       // -1 when OpenService was not called
  long serviceObjectVersion = 0;     // 0 until read after a successful OpenService
};

class ControlObject {
 public:
  explicit ControlObject(DeviceClass cls);
  ~ControlObject();  // closes the service object when still open
  ControlObject(const ControlObject&) = delete;
  ControlObject& operator=(const ControlObject&) = delete;

  // The whole path from the registry to an opened service object.
  OpenReport Open(const std::string& deviceName);
  // The same from a service object the caller created: resolve, OpenService, version check.
  // Takes its own reference to `service`.
  OpenReport OpenCreated(IDispatch* service, const std::string& physicalName);
  // CloseService, then releases the service object. 101 when not open.
  long Close();

  bool IsOpen() const { return opened_; }
  DeviceClass deviceClass() const { return class_; }
  IDispatch* service() const { return service_; }
  EventSink& sink() { return *sink_; }

  // DISPID of a method of the device class, DISPID_UNKNOWN when it did not resolve.
  DISPID MethodId(const char* name) const;

  // Calls a method of the device class by name. hr is DISP_E_UNKNOWNNAME for a name that did
  // not resolve (or is not one of the class), E_HANDLE when nothing is open.
  CallResult Call(const char* name, const std::vector<DispatchArg>& args = {});
  // The same, reduced to the OPOS result: the method's number, or 104 when the call failed.
  long CallResultCode(const char* name, const std::vector<DispatchArg>& args = {});

  long GetPropertyNumber(long index);
  std::string GetPropertyString(long index);
  void SetPropertyNumber(long index, long value);
  void SetPropertyString(long index, const std::string& value);
  long COFreezeEvents(bool freeze);

 private:
  void ResolveMethods(OpenReport* report);
  void ReleaseService();

  DeviceClass class_;
  EventSink* sink_ = nullptr;
  IDispatch* service_ = nullptr;
  std::vector<DISPID> ids_;  // by position in ServiceObjectMethods(class_)
  bool opened_ = false;
};

// Owns CoInitialize/CoUninitialize for a thread (single-threaded apartment, as a UI thread).
class ComApartment {
 public:
  ComApartment() : hr_(CoInitialize(nullptr)) {}
  ~ComApartment() {
    if (SUCCEEDED(hr_)) CoUninitialize();
  }
  HRESULT hr() const { return hr_; }

 private:
  HRESULT hr_;
};

std::string ClsidText(const CLSID& clsid);

}  // namespace testco
