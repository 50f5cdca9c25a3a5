// The control object's own logic, driven against scripted service objects: which objects it
// accepts, what it passes to OpenService, how it builds arguments, and the registry path.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "tests/controlobject/fake_service_object.h"
#include "tests/support/control_object.h"
#include "tests/support/opos_registry.h"

using namespace testco;
using testco_fake::FakeClassRegistration;
using testco_fake::FakeServiceObject;

namespace {

std::vector<std::string> NamesOf(DeviceClass cls) {
  MethodNameList list = ServiceObjectMethods(cls);
  return std::vector<std::string>(list.names, list.names + list.count);
}

// Returns a copy of names with every occurrence of each drop entry removed, then the add entries
// appended at the end. A case renames methods by dropping the new names and adding the old ones,
// so dropping ClaimDevice, CloseService and ReleaseDevice and adding Claim, Close and Release
// keeps the list at the same size.
std::vector<std::string> Edit(std::vector<std::string> names, const std::vector<std::string>& drop,
                              const std::vector<std::string>& add) {
  for (const std::string& d : drop)
    names.erase(std::remove(names.begin(), names.end(), d), names.end());
  names.insert(names.end(), add.begin(), add.end());
  return names;
}

// One row of the acceptance table: the edits to the printer's method list, the version the fake
// reports, what its OpenService answers, and the result and failing step OpenCreated is expected
// to report.
struct AcceptCase {
  const char* label;
  std::vector<std::string> drop;
  std::vector<std::string> add;
  long version;
  long openServiceAnswer;
  long result;
  OpenStep step;
};

// Lets gtest name a failing parameter by its label instead of dumping the struct's bytes.
void PrintTo(const AcceptCase& c, std::ostream* os) { *os << c.label; }

class ControlObjectAccepts : public ::testing::TestWithParam<AcceptCase> {
 protected:
  // Kept as a member so it outlives every object the test body creates.
  ComApartment com_;
};

TEST_P(ControlObjectAccepts, OnlyObjectsThatHaveTheirReleasesMethods) {
  const AcceptCase& c = GetParam();
  // The test owns the reference that comes with new, and drops it only at the end. The References
  // checks below count the control object's hold on top of it.
  FakeServiceObject* fake =
      new FakeServiceObject(Edit(NamesOf(DeviceClass::POSPrinter), c.drop, c.add), c.version);
  fake->SetOpenServiceResult(c.openServiceAnswer);
  {
    // Scoped so the control object is destroyed before the test gives up its own reference.
    ControlObject co(DeviceClass::POSPrinter);
    OpenReport r = co.OpenCreated(fake, "FakePrinter");
    EXPECT_EQ(c.result, r.result);
    EXPECT_EQ(c.step, r.step) << OpenStepName(r.step);
    EXPECT_EQ(c.step == OpenStep::Opened, co.IsOpen());
    // OpenService is reached only by objects with every release-1.0 method; a refused object is
    // closed again only when it had been opened.
    EXPECT_EQ(c.step != OpenStep::Methods, fake->WasCalled("OpenService"));
    // OpenService succeeded and was then closed only in the Version step. At Methods it was never
    // called, and at OpenService it failed, so neither of those is closed.
    EXPECT_EQ(c.step == OpenStep::Version,
              fake->WasCalled("CloseService") || fake->WasCalled("Close"));
    // A refused object is let go at once; an accepted one is held until Close.
    EXPECT_EQ(c.step == OpenStep::Opened ? 2u : 1u, fake->References());
    // Only an accepted object is closed here. Close must give back the control object's reference,
    // which leaves the test's one.
    if (c.step == OpenStep::Opened) {
      EXPECT_EQ(kOposSuccess, co.Close());
      EXPECT_TRUE(fake->WasCalled("CloseService") || fake->WasCalled("Close"));
      EXPECT_EQ(1u, fake->References());
    }
  }
  // Drops the reference from new, after the control object's scope has ended.
  fake->Release();
}

// Cases are named by their labels. The labels read 1014001 as release 1.14 and 1012000 as 1.12.
// Dropping DrawRuledLine fails at Version for 1014001 but opens for 1012000, so which later
// methods are required depends on the version the object reports. A missing release-1.0 method
// fails earlier, at Methods. OpenService's answer 111 comes back unchanged as the result.
INSTANTIATE_TEST_SUITE_P(
    Releases, ControlObjectAccepts,
    ::testing::Values(
        AcceptCase{"complete_1_14", {}, {}, 1014001, 0, kOposSuccess, OpenStep::Opened},
        AcceptCase{"old_claim_close_release_names",
                   {"ClaimDevice", "CloseService", "ReleaseDevice"},
                   {"Claim", "Close", "Release"},
                   1014001,
                   0,
                   kOposSuccess,
                   OpenStep::Opened},
        AcceptCase{"release_1_14_missing_its_last_method",
                   {"DrawRuledLine"},
                   {},
                   1014001,
                   0,
                   kOposNoService,
                   OpenStep::Version},
        AcceptCase{"release_1_12_needs_no_1_13_method",
                   {"DrawRuledLine"},
                   {},
                   1012000,
                   0,
                   kOposSuccess,
                   OpenStep::Opened},
        AcceptCase{"release_1_9_missing_a_1_9_method",
                   {"ClearPrintArea"},
                   {},
                   1009000,
                   0,
                   kOposNoService,
                   OpenStep::Version},
        AcceptCase{"missing_a_release_1_0_method",
                   {"PrintBitmap"},
                   {},
                   1014001,
                   0,
                   kOposNoService,
                   OpenStep::Methods},
        AcceptCase{"major_version_not_1", {}, {}, 2014001, 0, kOposNoService, OpenStep::Version},
        AcceptCase{
            "open_service_failure_passed_on", {}, {}, 1014001, 111, 111, OpenStep::OpenService}),
    [](const ::testing::TestParamInfo<AcceptCase>& info) { return std::string(info.param.label); });

// For both classes, the first call the fake records must be OpenService with three arguments: the
// class name and the physical name as BSTRs, and the control object's own sink as an IDispatch.
TEST(ControlObjectOpen, PassesClassPhysicalNameAndASinkWithTheCallbacks) {
  ComApartment com;
  for (DeviceClass cls : {DeviceClass::POSPrinter, DeviceClass::CashDrawer}) {
    FakeServiceObject* fake = new FakeServiceObject(NamesOf(cls), 1014001);
    {
      ControlObject co(cls);
      ASSERT_EQ(kOposSuccess, co.OpenCreated(fake, "Physical Name").result);
      // front() is taken as the OpenService call, so this relies on OpenCreated making that call
      // before any other the fake records.
      const testco_fake::RecordedCall open = fake->Calls().front();
      ASSERT_EQ("OpenService", open.method);
      ASSERT_EQ(3u, open.args.size());
      EXPECT_EQ(VT_BSTR, open.args[0].vt);
      EXPECT_EQ(DeviceClassName(cls), open.args[0].text);
      EXPECT_EQ(VT_BSTR, open.args[1].vt);
      EXPECT_EQ("Physical Name", open.args[1].text);
      EXPECT_EQ(VT_DISPATCH, open.args[2].vt);
      EXPECT_EQ(static_cast<IDispatch*>(&co.sink()), open.args[2].object);
      // The same four callback names are looked up on the sink for a printer and for a cash
      // drawer.
      EXPECT_EQ(
          (std::vector<std::string>{"SODirectIO", "SOError", "SOOutputComplete", "SOStatusUpdate"}),
          fake->SinkNamesFound());
    }
    fake->Release();
  }
}

// DirectIO's by-value long must travel as VT_I4 and its two references as VT_BYREF. The values the
// fake writes back through the references must reach data and text.
TEST(ControlObjectCalls, BuildArgumentsAsAControlObjectDoes) {
  ComApartment com;
  FakeServiceObject* fake = new FakeServiceObject(NamesOf(DeviceClass::POSPrinter), 1014001);
  {
    ControlObject co(DeviceClass::POSPrinter);
    ASSERT_EQ(kOposSuccess, co.OpenCreated(fake, "FakePrinter").result);

    long data = 5;
    std::string text = "ping";
    CallResult r = co.Call("DirectIO", {DispatchArg::Long(100), DispatchArg::LongRef(&data),
                                        DispatchArg::StringRef(&text)});
    ASSERT_EQ(S_OK, r.hr);
    // The fake's DirectIO turns data 5 into 6 and appends "+reply" to "ping". These reach the
    // caller only through the by-reference arguments.
    EXPECT_EQ(6, data);
    EXPECT_EQ("ping+reply", text);
    testco_fake::RecordedCall call = fake->Calls().back();
    ASSERT_EQ(3u, call.args.size());
    EXPECT_EQ(VT_I4, call.args[0].vt);
    EXPECT_EQ(100, call.args[0].number);
    EXPECT_EQ(VT_BYREF | VT_I4, call.args[1].vt);
    // The recorded arguments hold what the fake saw on entry, before its write-back, so they still
    // show 5 and "ping".
    EXPECT_EQ(5, call.args[1].number);
    EXPECT_EQ(VT_BYREF | VT_BSTR, call.args[2].vt);
    EXPECT_EQ("ping", call.args[2].text);

    // Booleans go over as the longs 1 and 0.
    for (bool freeze : {true, false}) {
      co.COFreezeEvents(freeze);
      call = fake->Calls().back();
      EXPECT_EQ("COFreezeEvents", call.method);
      ASSERT_EQ(1u, call.args.size());
      EXPECT_EQ(VT_I4, call.args[0].vt);
      EXPECT_EQ(freeze ? 1 : 0, call.args[0].number);
    }

    co.SetPropertyString(1000001, "t\xE9xt");  // ANSI code page text survives the BSTR trip
    call = fake->Calls().back();
    ASSERT_EQ(2u, call.args.size());
    EXPECT_EQ(VT_BSTR, call.args[1].vt);
    EXPECT_EQ("t\xE9xt", call.args[1].text);
    // The string getter returns the fake's canned text.
    EXPECT_EQ("fake text", co.GetPropertyString(1000002));
    // Property 8 is expected to answer with the version the fake was built with.
    EXPECT_EQ(1014001, co.GetPropertyNumber(8));
  }
  fake->Release();
}

// Two objects in one test: an older one is opened on its own control object and released first,
// and only then is the renamed fake opened on co.
TEST(ControlObjectCalls, OldNamesAnswerForTheNewOnesAndMissingNamesFailCleanly) {
  ComApartment com;
  FakeServiceObject* fake = new FakeServiceObject(
      Edit(NamesOf(DeviceClass::POSPrinter), {"ClaimDevice", "ReleaseDevice", "CloseService"},
           {"Claim", "Release", "Close"}),
      1012000);
  {
    ControlObject co(DeviceClass::POSPrinter);
    // A 1.12 object without the 1.13 method: it opens, and the name stays unresolved.
    FakeServiceObject* older = new FakeServiceObject(
        Edit(NamesOf(DeviceClass::POSPrinter), {"DrawRuledLine"}, {}), 1012000);
    {
      // A separate control object, because co must still be unopened for the later OpenCreated.
      ControlObject co2(DeviceClass::POSPrinter);
      ASSERT_EQ(kOposSuccess, co2.OpenCreated(older, "Older").result);
      // Neither a method the object lacks nor a name outside the interface stops the open. Each
      // one fails only when it is called.
      EXPECT_EQ(DISP_E_UNKNOWNNAME, co2.Call("DrawRuledLine").hr);
      EXPECT_EQ(DISP_E_UNKNOWNNAME, co2.Call("NotAnOposMethod").hr);
    }
    older->Release();

    OpenReport r = co.OpenCreated(fake, "FakePrinter");
    ASSERT_EQ(kOposSuccess, r.result);
    EXPECT_TRUE(r.missing.empty());
    // With the old names standing in, every method counts as resolved, so the missing list stays
    // empty.
    EXPECT_EQ(r.methodsTotal, r.methodsResolved);
    const char* const pairs[][2] = {
        {"ClaimDevice", "Claim"}, {"ReleaseDevice", "Release"}, {"CloseService", "Close"}};
    for (const auto& p : pairs) {
      // The dispatch id found for each new name must be the fake's id for the old name, so calls
      // by the new name reach the old method.
      EXPECT_EQ(fake->IdOf(p[1]), co.MethodId(p[0])) << p[0];
    }
    // Called by the new name, the call must be recorded under the fake's old Claim.
    co.CallResultCode("ClaimDevice", {DispatchArg::Long(1000)});
    EXPECT_EQ("Claim", fake->Calls().back().method);
    co.Close();
    // Close sends the fake's old Close, since this object has no CloseService.
    EXPECT_EQ("Close", fake->Calls().back().method);
  }
  fake->Release();
}

// The registry path, through a scripted object made creatable under a ProgID in this process.
const CLSID kFakeClsid = {
    0x6d1e3a57, 0x2b7c, 0x4e0f, {0x9a, 0x31, 0x5c, 0x44, 0x0b, 0x8e, 0x7d, 0x12}};

// For each path, a registry entry maps the opened name to the ProgID registered in this process.
// Open must resolve it, create the object through that registration, and pass the physical name to
// OpenService.
TEST(ControlObjectRegistryPath, FollowsTheAliasToTheProgIdAndCreatesTheObject) {
  ComApartment com;
  FakeClassRegistration reg("ControlObjectTest.FakePrinter", kFakeClsid,
                            NamesOf(DeviceClass::POSPrinter), 1014001);
  ASSERT_TRUE(reg.ok());
  struct PathCase {
    const char* alias;  // nullptr: open by the physical name
    const char* physical;
  } cases[] = {{"FakeAliasPrinter", "FakePhysicalPrinter"}, {nullptr, "FakeDirectPrinter"}};
  for (const PathCase& c : cases) {
    // An empty alias is written when the case opens by physical name. The fixture lives for one
    // iteration.
    DeviceEntryFixture entry("POSPrinter", c.alias ? c.alias : "", c.physical);
    ASSERT_EQ(ERROR_SUCCESS, entry.Write("ControlObjectTest.FakePrinter"));
    ControlObject co(DeviceClass::POSPrinter);
    OpenReport r = co.Open(c.alias ? c.alias : c.physical);
    EXPECT_EQ(kOposSuccess, r.result) << OpenStepName(r.step);
    // viaAlias is set only when the opened name was an alias. physicalName is the device name in
    // both paths.
    EXPECT_EQ(c.alias != nullptr, r.viaAlias);
    EXPECT_EQ(c.physical, r.physicalName);
    EXPECT_EQ("ControlObjectTest.FakePrinter", r.progId);
    EXPECT_EQ(ClsidText(kFakeClsid), r.clsid);
    EXPECT_EQ(1014001, r.serviceObjectVersion);
    ASSERT_NE(nullptr, reg.lastCreated());
    FakeServiceObject* created = reg.lastCreated();
    // Opened by alias, OpenService still receives the physical name as its second argument.
    EXPECT_EQ(c.physical, created->Calls().front().args[1].text);
    // A second Open while open is refused without creating another object.
    EXPECT_EQ(kOposIllegal, co.Open(c.alias ? c.alias : c.physical).result);
    EXPECT_EQ(created, reg.lastCreated());
  }
}

// One registry layout to write before Open, the name to open, and the OPOS code and step at which
// the open must fail.
struct RegistryCase {
  const char* label;
  const char* alias;     // written when not null
  const char* physical;  // device key written when not null
  const char* progId;    // its default value when not null
  const char* openName;
  long result;
  OpenStep step;
};

void PrintTo(const RegistryCase& c, std::ostream* os) { *os << c.label; }

class ControlObjectRegistryFailures : public ::testing::TestWithParam<RegistryCase> {};

TEST_P(ControlObjectRegistryFailures, ReportTheStepAndTheOposCode) {
  ComApartment com;
  const RegistryCase& c = GetParam();
  if (c.physical) {
    ASSERT_EQ(ERROR_SUCCESS,
              WriteDeviceKey("POSPrinter", c.physical, c.progId ? c.progId : "", {}));
  }
  if (c.alias) {
    ASSERT_EQ(ERROR_SUCCESS,
              WriteAlias("POSPrinter", c.alias, c.physical ? c.physical : "CoTestGone"));
  }
  ControlObject co(DeviceClass::POSPrinter);
  OpenReport r = co.Open(c.openName);
  EXPECT_EQ(c.result, r.result);
  EXPECT_EQ(c.step, r.step) << OpenStepName(r.step);
  // Every failing step must leave the control object closed.
  EXPECT_FALSE(co.IsOpen());
  // Removes what the case wrote so the next case starts from the same registry.
  if (c.alias) RemoveAlias("POSPrinter", c.alias);
  if (c.physical) RemoveDeviceKey("POSPrinter", c.physical);
}

// The empty name and an unknown name both fail at DeviceKey with kOposNoExist. A ProgID that
// nobody registered gets past ProgIdValue and fails at ProgIdUnknown with kOposNoService.
INSTANTIATE_TEST_SUITE_P(
    Entries, ControlObjectRegistryFailures,
    ::testing::Values(RegistryCase{"unknown_name", nullptr, nullptr, nullptr, "CoTestNoSuchDevice",
                                   kOposNoExist, OpenStep::DeviceKey},
                      RegistryCase{"empty_name", nullptr, nullptr, nullptr, "", kOposNoExist,
                                   OpenStep::DeviceKey},
                      RegistryCase{"alias_to_missing_key", "CoTestDanglingAlias", nullptr, nullptr,
                                   "CoTestDanglingAlias", kOposNoExist, OpenStep::DeviceKey},
                      RegistryCase{"device_key_without_prog_id", "CoTestNoProgIdAlias",
                                   "CoTestNoProgId", nullptr, "CoTestNoProgIdAlias", kOposNoService,
                                   OpenStep::ProgIdValue},
                      RegistryCase{"prog_id_nobody_registered", nullptr, "CoTestUnregistered",
                                   "ControlObjectTest.NobodyRegisteredThis", "CoTestUnregistered",
                                   kOposNoService, OpenStep::ProgIdUnknown}),
    [](const ::testing::TestParamInfo<RegistryCase>& info) {
      return std::string(info.param.label);
    });

// Values are written with exact byte counts, so some carry no trailing NUL. Reading must stop at
// the first NUL or at the end of the data, so the 5 bytes "ab\0cd" read as "ab".
TEST(RegistryText, ReadsWhatWasStoredWithOrWithoutATerminatingNul) {
  struct TextCase {
    std::string stored;  // bytes as written, NULs included
    std::string read;
  } cases[] = {{std::string("abc", 3), "abc"},
               {std::string("abc\0", 4), "abc"},
               {std::string(), ""},
               {std::string("ab\0cd", 5), "ab"}};
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\ControlObjectTest\\Text",
                                           0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
  for (const TextCase& c : cases) {
    ASSERT_EQ(ERROR_SUCCESS,
              RegSetValueExA(key, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>(c.stored.data()),
                             static_cast<DWORD>(c.stored.size())));
    // Starting from "stale" shows the output is overwritten each time, to empty for the zero-byte
    // value.
    std::string text = "stale";
    EXPECT_EQ(ERROR_SUCCESS, ReadRegistryText(key, "v", &text));
    EXPECT_EQ(c.read, text);
  }
  DWORD number = 7;
  RegSetValueExA(key, "n", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof(number));
  std::string text;
  // A REG_DWORD is refused with ERROR_INVALID_DATATYPE rather than turned into text.
  EXPECT_EQ(ERROR_INVALID_DATATYPE, ReadRegistryText(key, "n", &text));
  RegCloseKey(key);
  // Deletes the test key so a later run starts without it.
  RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\ControlObjectTest\\Text");
}

}  // namespace
