// Class factories over the module state, and the driver that calls another object's methods.
#include <gtest/gtest.h>

#include "platform/class_factory.h"
#include "platform/dispatch_driver.h"
#include "platform/module_state.h"
#include "tests/platform/probe_object.h"
#include "tests/platform/variant_helpers.h"

namespace {

// {0E7C9A55-8B1D-4F62-A3C4-1D2E3F405162}
constexpr CLSID kProbeClsid = {
    0x0e7c9a55, 0x8b1d, 0x4f62, {0xa3, 0xc4, 0x1d, 0x2e, 0x3f, 0x40, 0x51, 0x62}};

// This flag is shared by every Probe the factories create, so each test resets it before a
// creation it checks.
bool g_probeDestroyed = false;
// The returned interface carries the one reference from construction. The tests expect
// CreateInstance to query for the requested interface and drop this reference, because a failed
// query leaves the object destroyed.
IUnknown* CreateProbe() { return (new Probe(&g_probeDestroyed))->GetIDispatch(); }

TEST(ClassFactoryTest, CreatesObjectsAndCountsThemWithLocks) {
  platform::ClassFactory factory(kProbeClsid, "Platform.Probe", &CreateProbe, false);
  ASSERT_TRUE(platform::ModuleState::CanUnload());

  // This pointer is never used as an object. It only needs to be non-null to request aggregation,
  // which the factory refuses.
  IUnknown* outer = reinterpret_cast<IUnknown*>(&factory);  // any non-null outer object
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(factory.CreateInstance(outer, IID_IUnknown, &out), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(factory.CreateInstance(nullptr, IID_IDispatch, nullptr), E_POINTER);

  // An interface the class lacks: nothing is left alive.
  g_probeDestroyed = false;
  EXPECT_EQ(factory.CreateInstance(nullptr, IID_IClassFactory, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_TRUE(g_probeDestroyed);
  EXPECT_TRUE(platform::ModuleState::CanUnload());

  g_probeDestroyed = false;
  ASSERT_EQ(factory.CreateInstance(nullptr, kProbeIid, &out), S_OK);
  auto* object = static_cast<IDispatch*>(out);
  EXPECT_FALSE(platform::ModuleState::CanUnload());
  EXPECT_EQ(factory.LockServer(TRUE), S_OK);
  // A count of 0 shows the successful CreateInstance left the caller with the only reference.
  EXPECT_EQ(object->Release(), 0u);  // the caller held the only reference
  EXPECT_TRUE(g_probeDestroyed);
  // LockServer keeps the module loaded even with no object alive, until it is unlocked.
  EXPECT_FALSE(platform::ModuleState::CanUnload());  // still locked
  EXPECT_EQ(factory.LockServer(FALSE), S_OK);
  EXPECT_TRUE(platform::ModuleState::CanUnload());
}

TEST(ClassFactoryTest, ModuleFindsRegisteredFactoriesByClass) {
  platform::ClassFactory first(kProbeClsid, "Platform.Probe", &CreateProbe, false);
  CLSID otherClsid = kProbeClsid;
  // Flipping one bit gives a second, distinct class id. Flipping a bit of the last Data4 byte at
  // 505 gives a third that is never registered.
  otherClsid.Data1 ^= 1;
  platform::ClassFactory second(otherClsid, "Platform.Probe2", &CreateProbe, true);
  EXPECT_EQ(platform::ModuleState::FindFactory(kProbeClsid), nullptr);  // not yet reachable
  ASSERT_TRUE(platform::ModuleState::AddFactory(&first));
  ASSERT_TRUE(platform::ModuleState::AddFactory(&second));
  ASSERT_TRUE(platform::ModuleState::AddFactory(&first));  // again: no second entry
  EXPECT_EQ(platform::ModuleState::FindFactory(kProbeClsid), &first);
  EXPECT_EQ(platform::ModuleState::FindFactory(otherClsid), &second);
  // Registering the same factory twice left exactly two entries, at indexes 0 and 1.
  EXPECT_EQ(platform::ModuleState::FactoryAt(2), nullptr);
  CLSID unknown = kProbeClsid;
  unknown.Data4[7] ^= 0x80;
  EXPECT_EQ(platform::ModuleState::FindFactory(unknown), nullptr);
  // Both factories live on the stack, so the registry must be emptied before they go out of scope
  // and before later tests run.
  platform::ModuleState::RemoveAllFactories();
  EXPECT_EQ(platform::ModuleState::FindFactory(kProbeClsid), nullptr);
}

class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override { target_ = new Probe(&destroyed_); }
  void TearDown() override {
    // A test that hands the creator's reference to the driver sets target_ to null, so it is not
    // released twice.
    if (target_) target_->GetIDispatch()->Release();
  }
  bool destroyed_ = false;
  Probe* target_ = nullptr;
  platform::DispatchDriver driver_;
};

TEST_F(DriverTest, LooksUpNamesAndCallsWithReferencesWrittenBack) {
  driver_.Attach(target_->GetIDispatch());
  // The count is 3: the creator's reference, the driver's, and this AddRef.
  EXPECT_EQ(target_->GetIDispatch()->AddRef(), 3u);  // attaching took a reference
  target_->GetIDispatch()->Release();

  DISPID bump = 0;
  ASSERT_EQ(driver_.LookUp(L"Bump", &bump), S_OK);
  EXPECT_EQ(bump, 4);
  DISPID missing = 0;
  EXPECT_EQ(driver_.LookUp(L"SOStatusUpdate", &missing), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(missing, DISPID_UNKNOWN);

  LONG value = 30;
  BSTR text = SysAllocString(L"t");
  // The driver takes arguments in parameter order: Long(2) is Bump's first parameter, so 30 + 2 =
  // 32.
  const VARIANTARG args[] = {platform::DispatchDriver::Long(2),
                             platform::DispatchDriver::LongRef(&value),
                             platform::DispatchDriver::BstrRef(&text)};
  VARIANT result;
  ASSERT_EQ(driver_.Call(bump, args, 3, &result), S_OK);
  EXPECT_EQ(result.lVal, 7);
  EXPECT_EQ(value, 32);
  EXPECT_EQ(Text(text), L"<t>");
  SysFreeString(text);

  DISPID add = 0;
  ASSERT_EQ(driver_.LookUp(L"Add", &add), S_OK);
  const VARIANTARG ordered[] = {platform::DispatchDriver::Long(10),
                                platform::DispatchDriver::Long(-3)};
  ASSERT_EQ(driver_.Call(add, ordered, 2, &result), S_OK);
  EXPECT_EQ(result.lVal, 7);
  // With one argument for a two-parameter method, the target's DISP_E_BADPARAMCOUNT comes back to
  // the caller.
  EXPECT_EQ(driver_.Call(add, ordered, 1, nullptr), DISP_E_BADPARAMCOUNT);
}

// A client may hand over an event object it lets go of at once: the driver keeps it alive and
// callable until it detaches, and lets go of it then.
TEST_F(DriverTest, HoldsItsTargetUntilDetached) {
  driver_.Attach(target_->GetIDispatch());
  // Only the driver's reference is left now. Setting target_ to null stops TearDown from releasing
  // the object again, and Detach drops the last reference.
  target_->GetIDispatch()->Release();
  target_ = nullptr;
  EXPECT_FALSE(destroyed_);
  DISPID add = 0;
  ASSERT_EQ(driver_.LookUp(L"Add", &add), S_OK);
  const VARIANTARG args[] = {platform::DispatchDriver::Long(1), platform::DispatchDriver::Long(2)};
  VARIANT result;
  ASSERT_EQ(driver_.Call(add, args, 2, &result), S_OK);
  EXPECT_EQ(result.lVal, 3);
  driver_.Detach();
  EXPECT_TRUE(destroyed_);
}

TEST_F(DriverTest, DetachedDriverCallsNothing) {
  DISPID id = 5;
  // Without a target, every call fails with E_UNEXPECTED, and a failed LookUp still sets the id to
  // DISPID_UNKNOWN.
  EXPECT_EQ(driver_.LookUp(L"Add", &id), E_UNEXPECTED);
  EXPECT_EQ(id, DISPID_UNKNOWN);
  EXPECT_EQ(driver_.Call(1, nullptr, 0), E_UNEXPECTED);
  driver_.Attach(target_->GetIDispatch());
  // Detaching leaves the creator's reference in target_, which TearDown releases.
  driver_.Detach();
  EXPECT_EQ(driver_.Target(), nullptr);
  EXPECT_EQ(driver_.Call(6, nullptr, 0), E_UNEXPECTED);
}

}  // namespace
