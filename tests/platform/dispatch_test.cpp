// The table-driven IDispatch: name lookup, argument coercion, by-reference write-back, results,
// and clean failures for calls a client gets wrong.
#include <gtest/gtest.h>

#include "platform/module_state.h"
#include "tests/platform/probe_object.h"
#include "tests/platform/variant_helpers.h"

namespace {

// Each DISPID is the member's position in kProbeMap in probe_object.cpp, counted from one: Add is
// the first entry and gets 1, Look the eighth and gets 8. Reordering that map changes every id
// expected in these tests.
constexpr DISPID kAdd = 1, kJoin = 2, kRemember = 3, kBump = 4, kAttach = 5, kNothing = 6,
                 kRelease = 7, kLook = 8;

// Each test gets a fresh Probe. The fixture holds its creator's reference through disp_, and the
// object reports its destruction by setting destroyed_.
class DispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The new Probe starts with a single reference. Later tests rely on this: AddRef returns 2
    // straight after construction, and one Release destroys the object.
    probe_ = new Probe(&destroyed_);
    disp_ = probe_->GetIDispatch();
  }
  void TearDown() override {
    // A test that drops the creator's reference itself leaves destroyed_ set. Releasing again here
    // would touch a destroyed object.
    if (!destroyed_) disp_->Release();
  }
  // This flag must outlive the Probe, because the Probe's destructor writes through a pointer to
  // it.
  bool destroyed_ = false;
  Probe* probe_ = nullptr;
  IDispatch* disp_ = nullptr;
};

struct NameCase {
  const wchar_t* name;
  DISPID expected;
};

// Matching ignores ASCII case but requires the full length: "Nothin" and "Nothingg" both fail. The
// empty name fails too. A non-ASCII character is never folded onto an ASCII one, so a name with
// one added or swapped in stays unknown.
TEST_F(DispatchTest, NamesResolveCaseInsensitivelyToMapPosition) {
  const NameCase cases[] = {
      {L"Add", kAdd},
      {L"JOIN", kJoin},
      {L"remember", kRemember},
      {L"bUmP", kBump},
      {L"Release", kRelease},
      {L"Nothing", kNothing},
      {L"Nothin", DISPID_UNKNOWN},
      {L"Nothingg", DISPID_UNKNOWN},
      {L"", DISPID_UNKNOWN},
      {L"Add\u00e9", DISPID_UNKNOWN},
      {L"\u0100dd", DISPID_UNKNOWN},
  };
  for (const NameCase& c : cases) {
    LPOLESTR names[] = {const_cast<LPOLESTR>(c.name)};
    // The id is preset to a value that no case expects. This proves that a failed lookup actually
    // writes DISPID_UNKNOWN rather than leaving the output untouched.
    DISPID id = 12345;
    // A nonzero value goes in the locale argument, and the expected results do not depend on it.
    const HRESULT hr = disp_->GetIDsOfNames(IID_NULL, names, 1, 0x800, &id);
    EXPECT_EQ(id, c.expected) << "name: " << testing::PrintToString(std::wstring(c.name));
    EXPECT_EQ(hr, c.expected == DISPID_UNKNOWN ? DISP_E_UNKNOWNNAME : S_OK);
  }
}

// Names after the first are parameter names, which the object does not resolve. The whole call
// fails with DISP_E_UNKNOWNNAME, but the method's own id is still written and each parameter slot
// gets DISPID_UNKNOWN.
TEST_F(DispatchTest, ParameterNamesAreUnknownButTheMethodStillResolves) {
  LPOLESTR names[] = {const_cast<LPOLESTR>(L"Join"), const_cast<LPOLESTR>(L"number"),
                      const_cast<LPOLESTR>(L"text")};
  DISPID ids[3] = {0, 0, 0};
  EXPECT_EQ(disp_->GetIDsOfNames(IID_NULL, names, 3, 0, ids), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids[0], kJoin);
  EXPECT_EQ(ids[1], DISPID_UNKNOWN);
  EXPECT_EQ(ids[2], DISPID_UNKNOWN);

  DISPID id = 0;
  // GetIDsOfNames only accepts IID_NULL as its reserved interface argument, so any other value is
  // rejected before the names are looked at.
  EXPECT_EQ(disp_->GetIDsOfNames(IID_IDispatch, names, 1, 0, &id), DISP_E_UNKNOWNINTERFACE);
}

// The fields a and b are Add's two arguments in source order, and sum is the VT_I4 result expected
// from them.
struct CoercionCase {
  const char* what;
  VARIANT a;
  VARIANT b;
  long sum;
};

// Worked numbers: R8 2.75 rounds to 3, and 3 + 1 = 4. A true BOOL is -1, so -1 + 1 = 0. The BSTR
// cases give "5" + "-2" = 3. The by-reference variant holding 40 gives 40 + 2 = 42, and the one
// holding "7" gives 7 + 1 = 8.
TEST_F(DispatchTest, ByValueArgumentsAreCoercedAsScriptAndVbClientsPassThem) {
  // The pointees sit outside the table because RefVariant stores their addresses, so they must
  // live through the loop. VariantClear does not free what a VT_BYREF variant points at, which is
  // why innerText is cleared on its own afterwards.
  VARIANT inner4 = I4(40);
  VARIANT innerText = Str(L"7");
  LONG refValue = 11;
  CoercionCase cases[] = {
      {"I4", I4(2), I4(3), 5},
      {"I2", I2(-4), I4(10), 6},
      {"R8 rounds", R8(2.75), R8(1.0), 4},
      {"BOOL true is -1", Bool(true), I4(1), 0},
      {"BOOL false", Bool(false), I4(9), 9},
      {"BSTR digits", Str(L"5"), Str(L"-2"), 3},
      {"by-ref variant (script variable)", RefVariant(&inner4), I4(2), 42},
      {"by-ref variant holding text", RefVariant(&innerText), I4(1), 8},
      {"by-ref long for a by-value long", RefI4(&refValue), I4(0), 11},
  };
  for (CoercionCase& c : cases) {
    VARIANT result;
    EXPECT_EQ(CallMethod(disp_, kAdd, {c.a, c.b}, &result), S_OK) << c.what;
    EXPECT_EQ(result.vt, VT_I4) << c.what;
    EXPECT_EQ(result.lVal, c.sum) << c.what;
    VariantClear(&c.a);
    VariantClear(&c.b);
  }
  VariantClear(&innerText);
}

TEST_F(DispatchTest, StringsCrossAsAnsiTextBothWays) {
  VARIANT result;
  // Join takes a narrow const char*. The text must arrive as single-byte ANSI characters, and its
  // std::string result must be widened back into a BSTR with the same characters.
  VARIANT text = Str(L"caf\u00e9 \u00a3");  // both in code page 1252
  ASSERT_EQ(CallMethod(disp_, kJoin, {I4(12), text}, &result), S_OK);
  EXPECT_EQ(probe_->lastText, "caf\xe9 \xa3");
  ASSERT_EQ(result.vt, VT_BSTR);
  EXPECT_EQ(Text(result.bstrVal), L"caf\u00e9 \u00a3:12");
  VariantClear(&result);
  VariantClear(&text);

  // A number where a string is expected is converted to its text.
  ASSERT_EQ(CallMethod(disp_, kJoin, {I4(1), I4(250)}, &result), S_OK);
  EXPECT_EQ(Text(result.bstrVal), L"250:1");
  VariantClear(&result);

  // A null BSTR is the empty text.
  VARIANT nullText;
  VariantInit(&nullText);
  nullText.vt = VT_BSTR;
  nullText.bstrVal = nullptr;
  ASSERT_EQ(CallMethod(disp_, kJoin, {I4(3), nullText}, &result), S_OK);
  EXPECT_EQ(Text(result.bstrVal), L":3");
  VariantClear(&result);
}

TEST_F(DispatchTest, ResultsFollowTheMemberSignature) {
  VARIANT result;
  // Method call with a result, as VB asks for it.
  ASSERT_EQ(
      CallMethod(disp_, kNothing, {}, &result, nullptr, DISPATCH_METHOD | DISPATCH_PROPERTYGET),
      S_OK);
  EXPECT_EQ(result.vt, VT_I4);
  EXPECT_EQ(result.lVal, 42);

  VARIANT text = Str(L"kept");
  // The result is preset to a non-empty type, so a void member like Remember is proven to reset it
  // to VT_EMPTY rather than leave it as it was.
  result.vt = VT_I4;
  ASSERT_EQ(CallMethod(disp_, kRemember, {I4(8), text}, &result), S_OK);
  EXPECT_EQ(result.vt, VT_EMPTY);
  EXPECT_EQ(probe_->lastNumber, 8);
  EXPECT_EQ(probe_->lastText, "kept");
  VariantClear(&text);

  // No result wanted.
  EXPECT_EQ(CallMethod(disp_, kAdd, {I4(1), I4(1)}, nullptr), S_OK);
  text = Str(L"x");
  EXPECT_EQ(CallMethod(disp_, kJoin, {I4(1), text}, nullptr), S_OK);
  VariantClear(&text);
}

// The map entry named "Release" dispatches to Probe::Release and leaves the COM count alone.
// AddRef returning 2 and Release returning 1 show the count is still the creator's single
// reference.
TEST_F(DispatchTest, MemberNamedReleaseIsAMethodNotAReferenceDrop) {
  VARIANT result;
  ASSERT_EQ(CallMethod(disp_, kRelease, {}, &result), S_OK);
  EXPECT_EQ(result.lVal, 99);
  EXPECT_FALSE(destroyed_);
  EXPECT_EQ(disp_->AddRef(), 2u);
  EXPECT_EQ(disp_->Release(), 1u);
}

TEST_F(DispatchTest, ByReferenceLongAndStringAreWrittenBack) {
  // C++ clients: exact by-reference types.
  LONG value = 10;
  BSTR text = SysAllocString(L"ab");
  VARIANT result;
  // Bump adds its first argument to *value, wraps *text in angle brackets and returns 7. So 10 + 5
  // = 15, and "ab" becomes "<ab>".
  ASSERT_EQ(CallMethod(disp_, kBump, {I4(5), RefI4(&value), RefBstr(&text)}, &result), S_OK);
  EXPECT_EQ(result.lVal, 7);
  EXPECT_EQ(value, 15);
  EXPECT_EQ(Text(text), L"<ab>");
  SysFreeString(text);

  // Script and VB variables: by-reference VARIANTs, whatever they held before.
  struct Case {
    const char* what;
    VARIANT number;
    VARIANT text;
    long expectNumber;
    const wchar_t* expectText;
  } cases[] = {
      {"I4 and BSTR", I4(1), Str(L"q"), 4, L"<q>"},
      {"empty variables", Empty(), Empty(), 3, L"<>"},
      {"text number, numeric text", Str(L"20"), I4(6), 23, L"<6>"},
  };
  for (Case& c : cases) {
    ASSERT_EQ(
        CallMethod(disp_, kBump, {I4(3), RefVariant(&c.number), RefVariant(&c.text)}, &result),
        S_OK)
        << c.what;
    EXPECT_EQ(c.number.vt, VT_I4) << c.what;
    EXPECT_EQ(c.number.lVal, c.expectNumber) << c.what;
    ASSERT_EQ(c.text.vt, VT_BSTR) << c.what;
    EXPECT_EQ(Text(c.text.bstrVal), c.expectText) << c.what;
    // These clears free the BSTRs the call wrote back into the variables.
    VariantClear(&c.number);
    VariantClear(&c.text);
  }

  // A by-reference VARIANT that itself holds a by-reference long or string.
  LONG inner = 100;
  BSTR innerText = SysAllocString(L"z");
  VARIANT refLong = RefI4(&inner), refText = RefBstr(&innerText);
  ASSERT_EQ(CallMethod(disp_, kBump, {I4(1), RefVariant(&refLong), RefVariant(&refText)}, &result),
            S_OK);
  EXPECT_EQ(inner, 101);
  EXPECT_EQ(Text(innerText), L"<z>");
  SysFreeString(innerText);
}

// A method that does not write its by-reference arguments hands them back as they came: text
// outside the ANSI code page, a by-reference VARIANT's type and a number that was rounded on
// the way in all survive.
TEST_F(DispatchTest, ByReferenceArgumentsTheMethodLeavesAloneComeBackUnchanged) {
  LONG value = 5;
  // These characters have no single-byte form. Writing back a narrowed copy would lose them even
  // though Look never assigns to *text.
  BSTR text = SysAllocString(L"\u65e5\u672c \u20ac");  // CJK, then a 1252 character
  VARIANT result;
  ASSERT_EQ(CallMethod(disp_, kLook, {RefI4(&value), RefBstr(&text)}, &result), S_OK);
  EXPECT_EQ(probe_->lastNumber, 5);
  EXPECT_EQ(value, 5);
  EXPECT_EQ(Text(text), L"\u65e5\u672c \u20ac");
  SysFreeString(text);

  struct Case {
    const char* what;
    VARIANT number;
    VARIANT text;
  } cases[] = {
      {"empty variables", Empty(), Empty()},
      {"a fraction and a number", R8(2.75), I4(6)},
      {"numeric text and wide text", Str(L"20"), Str(L"\u0100\u0101")},
  };
  for (Case& c : cases) {
    // The copies are taken before the call so there is something to compare against. VarCmp checks
    // the value, and the separate vt checks catch a variable whose type changed.
    VARIANT number, textCopy;
    VariantInit(&number);
    VariantInit(&textCopy);
    ASSERT_EQ(VariantCopy(&number, &c.number), S_OK);
    ASSERT_EQ(VariantCopy(&textCopy, &c.text), S_OK);
    // Look still receives 2.75 rounded for its long parameter, but the variable itself must stay
    // R8 2.75.
    ASSERT_EQ(CallMethod(disp_, kLook, {RefVariant(&c.number), RefVariant(&c.text)}, &result), S_OK)
        << c.what;
    EXPECT_EQ(VarCmp(&c.number, &number, 0, 0), VARCMP_EQ) << c.what;
    EXPECT_EQ(c.number.vt, number.vt) << c.what;
    EXPECT_EQ(c.text.vt, textCopy.vt) << c.what;
    // Texts are compared only when both sides are BSTRs. The other cases are judged by their vt
    // checks alone.
    if (c.text.vt == VT_BSTR && textCopy.vt == VT_BSTR) {
      EXPECT_EQ(Text(c.text.bstrVal), Text(textCopy.bstrVal)) << c.what;
    }
    for (VARIANT* v : {&c.number, &c.text, &number, &textCopy}) VariantClear(v);
  }
}

// Attach receives a raw IDispatch*. The other Probe starts with only its creator's reference, so
// AddRef returning 2 after the call shows no reference was left behind.
TEST_F(DispatchTest, DispatchArgumentIsPassedWithoutKeepingAReference) {
  bool otherDestroyed = false;
  Probe* other = new Probe(&otherDestroyed);
  VARIANT a = Str(L"A"), b = Str(L"B");
  VARIANT result;
  ASSERT_EQ(CallMethod(disp_, kAttach, {a, b, Disp(other->GetIDispatch())}, &result), S_OK);
  EXPECT_EQ(result.lVal, 1);
  EXPECT_EQ(probe_->lastTarget, other->GetIDispatch());
  EXPECT_EQ(probe_->lastText, "A|B");
  EXPECT_EQ(other->GetIDispatch()->AddRef(), 2u);  // no reference left behind by the call
  other->GetIDispatch()->Release();

  // An Empty third argument reaches Attach as a null pointer, so it returns 0.
  ASSERT_EQ(CallMethod(disp_, kAttach, {a, b, Empty()}, &result), S_OK);
  EXPECT_EQ(result.lVal, 0);
  // This drops the creator's reference. Destruction here shows that neither call kept a reference
  // of its own.
  other->GetIDispatch()->Release();
  EXPECT_TRUE(otherDestroyed);
  VariantClear(&a);
  VariantClear(&b);
}

struct MalformedCase {
  const char* what;
  DISPID id;
  WORD flags;
  std::vector<VARIANT> args;
  HRESULT expected;
  // The index counts from the last argument, as DISPPARAMS orders them. For Add's two arguments
  // the first parameter is 1 and the second is 0. For Bump's three arguments the second parameter
  // is 1.
  UINT expectedArgErr;  // checked for DISP_E_TYPEMISMATCH only
};

TEST_F(DispatchTest, MalformedCallsFailCleanly) {
  // These outlive the case table that points at them. After the loop they are checked to show that
  // failed calls wrote through no reference.
  static SHORT shortValue = 1;
  static LONG longValue = 1;
  static BSTR noText = nullptr;
  static VARIANT notText = I4(1);
  const std::vector<MalformedCase> cases = {
      {"too few arguments", kAdd, DISPATCH_METHOD, {I4(1)}, DISP_E_BADPARAMCOUNT, 0},
      {"too many arguments", kAdd, DISPATCH_METHOD, {I4(1), I4(2), I4(3)}, DISP_E_BADPARAMCOUNT, 0},
      {"arguments to a method without parameters",
       kNothing,
       DISPATCH_METHOD,
       {I4(1)},
       DISP_E_BADPARAMCOUNT,
       0},
      {"text that is no number, first parameter",
       kAdd,
       DISPATCH_METHOD,
       {Str(L"abc"), I4(1)},
       DISP_E_TYPEMISMATCH,
       1},
      {"text that is no number, second parameter",
       kAdd,
       DISPATCH_METHOD,
       {I4(1), Str(L"x1")},
       DISP_E_TYPEMISMATCH,
       0},
      {"number out of range", kAdd, DISPATCH_METHOD, {R8(1e12), I4(1)}, DISP_E_OVERFLOW, 0},
      {"omitted argument", kAdd, DISPATCH_METHOD, {Missing(), I4(1)}, DISP_E_PARAMNOTOPTIONAL, 0},
      {"invalid variant type",
       kAdd,
       DISPATCH_METHOD,
       {I4(1),
        [] {
          // The type is overwritten with a value the dispatcher is expected to reject as
          // DISP_E_BADVARTYPE.
          VARIANT v = I4(0);
          v.vt = 0x7777;
          return v;
        }()},
       DISP_E_BADVARTYPE,
       0},
      {"long by value where a reference is needed",
       kBump,
       DISPATCH_METHOD,
       {I4(1), I4(2), RefBstr(&noText)},
       DISP_E_TYPEMISMATCH,
       1},
      {"reference to a short where a long is needed",
       kBump,
       DISPATCH_METHOD,
       {I4(1), RefI2(&shortValue), RefBstr(&noText)},
       DISP_E_TYPEMISMATCH,
       1},
      {"null long reference",
       kBump,
       DISPATCH_METHOD,
       {I4(1), RefI4(nullptr), RefBstr(&noText)},
       DISP_E_BADVARTYPE,
       1},
      {"null variant reference",
       kBump,
       DISPATCH_METHOD,
       {I4(1), RefVariant(nullptr), RefBstr(&noText)},
       DISP_E_BADVARTYPE,
       1},
      {"null string reference",
       kBump,
       DISPATCH_METHOD,
       {I4(1), RefI4(&longValue), RefBstr(nullptr)},
       DISP_E_BADVARTYPE,
       1},
      {"string by value where a reference is needed",
       kBump,
       DISPATCH_METHOD,
       {I4(1), RefVariant(&notText), Str(L"s")},
       DISP_E_TYPEMISMATCH,
       0},
      {"a number where a dispatch pointer is needed",
       kAttach,
       DISPATCH_METHOD,
       {Str(L"a"), Str(L"b"), I4(5)},
       DISP_E_TYPEMISMATCH,
       0},
      {"DISPID 0", 0, DISPATCH_METHOD, {}, DISP_E_MEMBERNOTFOUND, 0},
      {"DISPID past the map", kLook + 1, DISPATCH_METHOD, {}, DISP_E_MEMBERNOTFOUND, 0},
      {"negative DISPID", -5, DISPATCH_METHOD, {}, DISP_E_MEMBERNOTFOUND, 0},
      {"property get of a method", kNothing, DISPATCH_PROPERTYGET, {}, DISP_E_MEMBERNOTFOUND, 0},
      {"property put", kNothing, DISPATCH_PROPERTYPUT, {}, DISP_E_MEMBERNOTFOUND, 0},
      {"method and property put",
       kNothing,
       DISPATCH_METHOD | DISPATCH_PROPERTYPUT,
       {},
       DISP_E_MEMBERNOTFOUND,
       0},
  };
  for (const MalformedCase& c : cases) {
    VARIANT result;
    UINT argErr = 999;
    probe_->lastNumber = -1;
    const HRESULT hr = CallMethod(disp_, c.id, c.args, &result, &argErr, c.flags);
    EXPECT_EQ(hr, c.expected) << c.what;
    if (c.expected == DISP_E_TYPEMISMATCH) {
      EXPECT_EQ(argErr, c.expectedArgErr) << c.what;
    }
    // A failed call must leave the result VT_EMPTY, whatever stage rejected it.
    EXPECT_EQ(result.vt, VT_EMPTY) << c.what;
    // Only by-value strings were allocated by Str. The by-reference cases point at the statics
    // above, so there is nothing of theirs to free.
    for (VARIANT v : c.args)
      if (v.vt == VT_BSTR) SysFreeString(v.bstrVal);
  }
  EXPECT_EQ(probe_->lastNumber, -1);  // no case reached a method
  EXPECT_EQ(noText, nullptr);
  EXPECT_EQ(longValue, 1);
}

TEST_F(DispatchTest, MalformedParameterBlocksFailCleanly) {
  VARIANT result;
  VariantInit(&result);
  EXPECT_EQ(
      disp_->Invoke(kNothing, IID_NULL, 0, DISPATCH_METHOD, nullptr, &result, nullptr, nullptr),
      E_INVALIDARG);
  // The fields are, in order, rgvarg, rgdispidNamedArgs, cArgs and cNamedArgs. A count of 2 with
  // no array must be refused rather than read.
  DISPPARAMS noArray = {nullptr, nullptr, 2, 0};
  EXPECT_EQ(disp_->Invoke(kAdd, IID_NULL, 0, DISPATCH_METHOD, &noArray, &result, nullptr, nullptr),
            E_INVALIDARG);
  // Invoke takes rgvarg in reverse order, but 1 + 2 is the same either way.
  VARIANT args[2] = {I4(1), I4(2)};
  DISPID named[1] = {1};
  DISPPARAMS namedArgs = {args, named, 2, 1};
  EXPECT_EQ(
      disp_->Invoke(kAdd, IID_NULL, 0, DISPATCH_METHOD, &namedArgs, &result, nullptr, nullptr),
      DISP_E_NONAMEDARGS);
  DISPPARAMS good = {args, nullptr, 2, 0};
  EXPECT_EQ(
      disp_->Invoke(kAdd, IID_IDispatch, 0, DISPATCH_METHOD, &good, &result, nullptr, nullptr),
      DISP_E_UNKNOWNINTERFACE);
  // None of the rejected calls touched the result.
  EXPECT_EQ(result.vt, VT_EMPTY);
  // And the object still works afterwards.
  EXPECT_EQ(disp_->Invoke(kAdd, IID_NULL, 0, DISPATCH_METHOD, &good, &result, nullptr, nullptr),
            S_OK);
  EXPECT_EQ(result.lVal, 3);
}

TEST_F(DispatchTest, InterfacesReferencesAndTypeInformation) {
  // All three interfaces must return the same pointer.
  const IID* accepted[] = {&IID_IUnknown, &IID_IDispatch, &kProbeIid};
  for (const IID* iid : accepted) {
    void* out = nullptr;
    ASSERT_EQ(disp_->QueryInterface(*iid, &out), S_OK);
    EXPECT_EQ(out, static_cast<void*>(disp_));  // one identity
    // This releases the reference QueryInterface added, so the count is back to the creator's one
    // for the checks at the end.
    static_cast<IUnknown*>(out)->Release();
  }
  // The out pointer is preset to a non-null value, which proves that a failed query clears it.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(disp_->QueryInterface(IID_IClassFactory, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(disp_->QueryInterface(IID_IDispatch, nullptr), E_POINTER);

  UINT count = 7;
  // A count of zero means there is no type information, so GetTypeInfo must fail and clear its
  // output.
  EXPECT_EQ(disp_->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 0u);
  ITypeInfo* info = reinterpret_cast<ITypeInfo*>(1);
  EXPECT_TRUE(FAILED(disp_->GetTypeInfo(0, 0, &info)));
  EXPECT_EQ(info, nullptr);

  // While a Probe is alive the module reports it cannot unload. It may unload once the last
  // reference is gone.
  EXPECT_FALSE(platform::ModuleState::CanUnload());
  disp_->AddRef();
  disp_->Release();
  EXPECT_FALSE(destroyed_);
  // TearDown sees destroyed_ set and skips its Release.
  disp_->Release();  // the creator's reference: the last one
  EXPECT_TRUE(destroyed_);
  EXPECT_TRUE(platform::ModuleState::CanUnload());
}

}  // namespace
