// Each service-object library opened as an application opens it: self-registration, an OPOS
// registry entry reached through an alias, creation by ProgID, every method name resolved, and
// OpenService with the control object's sink.
#include <gtest/gtest.h>
#include <winsock2.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/control_object.h"
#include "tests/support/device_settings.h"
#include "tests/support/dll_registration.h"
#include "tests/support/opos_registry.h"
#include "tests/support/service_libraries.h"

using namespace testco;

namespace {

struct OpenCase {
  const ServiceLibrary* library;
  DeviceClass cls;
};

void PrintTo(const OpenCase& c, std::ostream* os) {
  *os << c.library->file << " " << DeviceClassName(c.cls);
}

std::string CaseName(const ::testing::TestParamInfo<OpenCase>& info) {
  std::string file = info.param.library->file;
  return file.substr(0, file.find('.')) + "_" + DeviceClassName(info.param.cls);
}

// A TCP port on 127.0.0.1 that refuses connections while this object lives: bound, never
// listening, so nothing else can take it meanwhile (a printer simulator on 9100, say).
class ClosedTcpPort {
 public:
  ClosedTcpPort() {
    WSADATA data;
    started_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    sock_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in at = {};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int len = sizeof at;
    if (sock_ != INVALID_SOCKET && bind(sock_, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 &&
        getsockname(sock_, reinterpret_cast<sockaddr*>(&at), &len) == 0)
      port_ = ntohs(at.sin_port);
  }
  ~ClosedTcpPort() {
    if (sock_ != INVALID_SOCKET) closesocket(sock_);
    if (started_) WSACleanup();
  }
  ClosedTcpPort(const ClosedTcpPort&) = delete;
  ClosedTcpPort& operator=(const ClosedTcpPort&) = delete;
  long port() const { return port_; }

 private:
  bool started_ = false;
  SOCKET sock_ = INVALID_SOCKET;
  long port_ = 0;
};

// The library's device values; an Ethernet one points at a port where nobody listens.
std::vector<RegistryValue> ValuesWithNoPrinter(const ServiceLibrary& lib, DeviceClass cls,
                                               const ClosedTcpPort& closed) {
  std::vector<RegistryValue> values = StandardDeviceValues(lib, cls);
  if (std::string(lib.transport) != "tcp") return values;
  for (RegistryValue& v : values)
    if (v.name == "Port") v = RegistryValue::Number("Port", static_cast<DWORD>(closed.port()));
  return values;
}

class ServiceObjectOpen : public ::testing::TestWithParam<OpenCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(com_.hr()));
    lib_ = GetParam().library;
    cls_ = GetParam().cls;
    const bool printer = cls_ == DeviceClass::POSPrinter;
    progId_ = printer ? lib_->printerProgId : lib_->drawerProgId;
    clsid_ = printer ? lib_->printerClsid : lib_->drawerClsid;
    // Names of their own per case: the cases run side by side in one registry.
    const std::string stem = std::string(lib_->file).substr(0, std::string(lib_->file).find('.'));
    alias_ = (printer ? "MyPrinter." : "MyDrawer.") + stem;
    physical_ = (printer ? "ControlObjectTestPrinter." : "ControlObjectTestDrawer.") + stem;
  }

  ComApartment com_;
  const ServiceLibrary* lib_ = nullptr;
  DeviceClass cls_ = DeviceClass::POSPrinter;
  std::string progId_, clsid_, alias_, physical_;
};

TEST_P(ServiceObjectOpen, ThroughTheAliasPathWithEveryMethodResolved) {
  ASSERT_EQ(S_OK, RegisterDll(ExecutableFolder() + lib_->file));
  DeviceEntryFixture entry(DeviceClassName(cls_), alias_, physical_);
  ASSERT_EQ(ERROR_SUCCESS, entry.Write(progId_, StandardDeviceValues(*lib_, cls_)));

  ControlObject co(cls_);
  OpenReport r = co.Open(alias_);
  EXPECT_TRUE(r.viaAlias);
  EXPECT_EQ(physical_, r.physicalName);
  EXPECT_EQ(progId_, r.progId);
  EXPECT_EQ(clsid_, r.clsid);  // the class the library registered for that ProgID
  EXPECT_EQ(r.methodsTotal, r.methodsResolved);
  EXPECT_TRUE(r.missing.empty()) << "first missing: " << (r.missing.empty() ? "" : r.missing[0]);
  EXPECT_NE(-1, r.openServiceResult) << "OpenService was not called: " << OpenStepName(r.step);
}

// Every library's printer and drawer open with their device entry and report their version. The
// serial library reaches its port only at claim (and COM1 is no printer here); the others find
// no printer where their entry points (the Ethernet one: a port nobody listens on) and claim
// with 112.
TEST_P(ServiceObjectOpen, OpensAndReportsItsVersion) {
  ASSERT_EQ(S_OK, RegisterDll(ExecutableFolder() + lib_->file));
  DeviceEntryFixture entry(DeviceClassName(cls_), alias_, physical_);
  const ClosedTcpPort closed;
  ASSERT_NE(0, closed.port());
  ASSERT_EQ(ERROR_SUCCESS, entry.Write(progId_, ValuesWithNoPrinter(*lib_, cls_, closed)));

  ControlObject co(cls_);
  OpenReport r = co.Open(alias_);
  ASSERT_EQ(kOposSuccess, r.openServiceResult);
  ASSERT_EQ(kOposSuccess, r.result) << OpenStepName(r.step);
  EXPECT_EQ(1014001, r.serviceObjectVersion);
  if (std::string(lib_->transport) != "com") {
    EXPECT_EQ(112, co.CallResultCode("ClaimDevice", {DispatchArg::Long(0)}));
  }
  EXPECT_EQ(kOposSuccess, co.Close());
}

// A client may pass OpenService an event object that it drops at once (a script's temporary):
// the service object holds its own reference from OpenService to CloseService, and no longer.
TEST_P(ServiceObjectOpen, HoldsTheEventObjectFromOpenToClose) {
  ASSERT_EQ(S_OK, RegisterDll(ExecutableFolder() + lib_->file));
  DeviceEntryFixture entry(DeviceClassName(cls_), alias_, physical_);
  ASSERT_EQ(ERROR_SUCCESS, entry.Write(progId_, StandardDeviceValues(*lib_, cls_)));

  ControlObject co(cls_);
  IDispatch* sink = &co.sink();
  const auto references = [sink] {
    const ULONG n = sink->AddRef();
    sink->Release();
    return n - 1;
  };
  const ULONG before = references();
  ASSERT_EQ(kOposSuccess, co.Open(alias_).result);
  EXPECT_EQ(before + 1, references());
  EXPECT_EQ(kOposSuccess, co.Close());
  EXPECT_EQ(before, references());
}

// The Ethernet library's Port as it is stored in the registry: a value that would reach another
// port than the one meant, or no port at all, is refused at OpenService (104) instead of
// becoming 9100 and claiming whatever listens there. Only a missing value, or one longer than four
// bytes, means 9100; those open.
TEST(NetivoPort, OpenServiceRefusesAValueThatIsNoPort) {
  ComApartment com;
  ASSERT_TRUE(SUCCEEDED(com.hr()));
  const ServiceLibrary* netivo = nullptr;
  for (const ServiceLibrary& lib : kServiceLibraries)
    if (std::string(lib.transport) == "tcp") netivo = &lib;
  ASSERT_NE(nullptr, netivo);
  ASSERT_EQ(S_OK, RegisterDll(ExecutableFolder() + netivo->file));
  const ClosedTcpPort closed;
  ASSERT_NE(0, closed.port());
  const auto dword = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  const uint64_t wide = 9100;
  struct Case {
    const char* what;
    DWORD type;  // REG_NONE: no Port value at all
    std::string bytes;
    long result;
  } cases[] = {
      {"missing", REG_NONE, "", kOposSuccess},
      {"a free port", REG_DWORD, dword(static_cast<uint32_t>(closed.port())), kOposSuccess},
      {"a 64-bit value", REG_QWORD, std::string(reinterpret_cast<const char*>(&wide), 8),
       kOposSuccess},
      {"0", REG_DWORD, dword(0), 104},
      {"65536", REG_DWORD, dword(65536), 104},
      {"65536 plus a free port", REG_DWORD, dword(65536 + static_cast<uint32_t>(closed.port())),
       104},
      {"-1", REG_DWORD, dword(0xFFFFFFFFu), 104},
      {"a short text", REG_SZ, std::string("91\0", 3), 104},
      {"two bytes of binary", REG_BINARY, std::string("\x8C\x23", 2), 104},
  };
  for (const DeviceClass cls : {DeviceClass::POSPrinter, DeviceClass::CashDrawer}) {
    const bool printer = cls == DeviceClass::POSPrinter;
    const std::string alias = printer ? "MyPrinter.NetivoPort" : "MyDrawer.NetivoPort";
    const std::string physical = printer ? "NetivoPortPrinter" : "NetivoPortDrawer";
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(DeviceClassName(cls)) + ", Port " + c.what);
      DeviceEntryFixture entry(DeviceClassName(cls), alias, physical);
      std::vector<RegistryValue> values;
      for (const RegistryValue& v : StandardDeviceValues(*netivo, cls))
        if (v.name != "Port") values.push_back(v);
      ASSERT_EQ(ERROR_SUCCESS,
                entry.Write(printer ? netivo->printerProgId : netivo->drawerProgId, values));
      if (c.type != REG_NONE) {
        HKEY key = nullptr;
        const std::string path = OposClassKeyPath(DeviceClassName(cls)) + "\\" + physical;
        ASSERT_EQ(ERROR_SUCCESS,
                  RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_SET_VALUE, &key));
        const LONG set =
            RegSetValueExA(key, "Port", 0, c.type, reinterpret_cast<const BYTE*>(c.bytes.data()),
                           static_cast<DWORD>(c.bytes.size()));
        RegCloseKey(key);
        ASSERT_EQ(ERROR_SUCCESS, set);
      }
      ControlObject co(cls);
      const OpenReport r = co.Open(alias);
      EXPECT_EQ(c.result, r.openServiceResult) << OpenStepName(r.step);
      if (r.openServiceResult == kOposSuccess) EXPECT_EQ(kOposSuccess, co.Close());
    }
  }
}

std::vector<OpenCase> AllCases() {
  std::vector<OpenCase> cases;
  for (const ServiceLibrary& lib : kServiceLibraries) {
    cases.push_back({&lib, DeviceClass::POSPrinter});
    cases.push_back({&lib, DeviceClass::CashDrawer});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Libraries, ServiceObjectOpen, ::testing::ValuesIn(AllCases()), CaseName);

}  // namespace
