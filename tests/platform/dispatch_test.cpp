// The description-driven IDispatch, type-library text and the object/module support, on a
// small interface of the test's own.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/com/com.h"
#include "tests/platform/variants.h"

namespace {

constexpr IID IID_ICalc = GuidFromString("{0C0A1C00-0000-4000-8000-00000000CA1C}");
constexpr CLSID CLSID_Calc = GuidFromString("{0C0A1C00-0000-4000-8000-00000000CA1D}");
constexpr GUID LIBID_Calc = GuidFromString("{0C0A1C00-0000-4000-8000-00000000CA1E}");

// The signatures are chosen to cover the conversions: a LONG beside a narrower SHORT, plain and
// returned pointers, an indexed property, a VARIANT by pointer and by value, and a member that
// fails.
struct ICalc : IDispatch {
    virtual HRESULT Add(LONG a, SHORT b, LONG* sum) = 0;
    virtual HRESULT get_Label(BSTR* label) = 0;
    virtual HRESULT put_Label(BSTR label) = 0;
    virtual HRESULT get_Scaled(SHORT factor, DOUBLE* value) = 0;
    virtual HRESULT Store(VARIANT* source, VARIANT extra) = 0;
    virtual HRESULT get_Stored(VARIANT* value) = 0;
    virtual HRESULT Fail() = 0;
};

}  // namespace

ROVOVEZ_INTERFACE_IID(ICalc, IID_ICalc)

namespace {

// Only names, ids and help texts are written by hand; the parameter types come from the member
// pointers. Both Label entries share dispid 2 and are told apart by their kind, get or put. The
// order of the names must follow the order of the parameters.
const com::InterfaceDescription& DescribeCalc() {
    static const com::InterfaceDescription description{
        IID_ICalc,
        "ICalc",
        "ICalc Interface",
        {com::Method<&ICalc::Add>(1, "Add", "method Add", {"a", "b", "sum"}),
         com::PropertyGet<&ICalc::get_Label>(2, "Label", "property Label", {"pVal"}),
         com::PropertyPut<&ICalc::put_Label>(2, "Label", "property Label", {"newVal"}),
         com::PropertyGet<&ICalc::get_Scaled>(3, "Scaled", "property Scaled", {"factor", "pVal"}),
         com::Method<&ICalc::Store>(4, "Store", "method Store", {"source", "extra"}),
         com::PropertyGet<&ICalc::get_Stored>(5, "Stored", "property Stored", {"pVal"}),
         com::Method<&ICalc::Fail>(6, "Fail", "method Fail")}};
    return description;
}

class Calc : public com::Object<Calc, com::DispatchImpl<ICalc, &DescribeCalc>> {
public:
    // A VARIANT has no constructor, and VariantCopy clears its target before writing. Without this
    // the first Store would try to free whatever the memory held.
    Calc() {
        VariantInit(&stored_);
        VariantInit(&extra_);
    }
    // The object owns its label and both stored values. SysFreeString accepts the null label of an
    // object that was never given one.
    ~Calc() override {
        VariantClear(&stored_);
        VariantClear(&extra_);
        SysFreeString(label_);
    }
    HRESULT Add(LONG a, SHORT b, LONG* sum) override {
        if (!sum) return E_POINTER;
        *sum = a + b;
        return S_OK;
    }
    // The caller gets its own copy and must free it. Using the stored length instead of looking
    // for a terminator keeps any zero characters inside the text.
    HRESULT get_Label(BSTR* label) override {
        if (!label) return E_POINTER;
        *label = SysAllocStringLen(label_, SysStringLen(label_));
        return S_OK;
    }
    HRESULT put_Label(BSTR label) override {
        // Notes which module state is active during the call, for InvokeRunsInTheModulesState to
        // read.
        activeModule = com::ModuleStateGuard::Active();
        SysReAllocStringLen(&label_, label, SysStringLen(label));
        return S_OK;
    }
    HRESULT get_Scaled(SHORT factor, DOUBLE* value) override {
        *value = 1.5 * factor;
        return S_OK;
    }
    // Both values are copied because the caller keeps its own. If the first copy fails, extra_
    // keeps its former value.
    HRESULT Store(VARIANT* source, VARIANT extra) override {
        const HRESULT hr = VariantCopy(&stored_, source);
        return FAILED(hr) ? hr : VariantCopy(&extra_, &extra);
    }
    // VariantCopy clears the target first, so value must point to an initialised VARIANT.
    HRESULT get_Stored(VARIANT* value) override { return VariantCopy(value, &stored_); }
    HRESULT Fail() override { return E_FAIL; }

    // Not part of ICalc; tests reach it by casting the interface pointer back to Calc.
    const VARIANT& extra() const { return extra_; }
    com::Module* activeModule = nullptr;

private:
    BSTR label_ = nullptr;
    VARIANT stored_;
    VARIANT extra_;
};

// Gives just a class id and a creator; unlike the counter component, this class names no registry
// script or category.
const com::ClassEntry kClasses[] = {{CLSID_Calc, &Calc::CreateInstance}};

}  // namespace

// The tests below use this module through com::CurrentModule() and also call its DllGetClassObject
// and DllCanUnloadNow directly, without loading a library.
ROVOVEZ_COM_MODULE(kClasses, false)

namespace {

using platform_test::I4;
using platform_test::R8;
using platform_test::Text;

// Arguments as a caller writes them (first argument first); Invoke gets them reversed.
class Args {
public:
    // Copies the list back to front: {a, b, c} is stored as c, b, a, so the last argument written
    // has index 0 in rgvarg. The argument error indexes expected below count in that order.
    explicit Args(std::vector<VARIANT> inOrder) : values_(inOrder.rbegin(), inOrder.rend()) {}
    // Frees strings passed as arguments, which makes this object their owner. A VT_BYREF value
    // owns nothing, so clearing it leaves the caller's variable alone.
    ~Args() {
        for (auto& v : values_) VariantClear(&v);
    }
    // The ids are not reversed. Id number i belongs to values_[i], so with one id it names the
    // last argument written, which is where a property put has its new value.
    Args& Named(std::vector<DISPID> ids) {
        named_ = std::move(ids);
        return *this;
    }
    // The pointers lead into the two vectors, so the result is valid only while this object lives
    // and its lists are unchanged. It is filled anew on each call and so takes in ids set by Named
    // after construction.
    DISPPARAMS* params() {
        params_ = {values_.data(), named_.data(), static_cast<UINT>(values_.size()), static_cast<UINT>(named_.size())};
        return &params_;
    }

private:
    std::vector<VARIANT> values_;
    std::vector<DISPID> named_;
    DISPPARAMS params_{};
};

// Holds the object only as an IDispatch pointer, so calls pass through name lookup and Invoke as
// they would from a script. A test that queries for another interface must release that pointer
// itself.
class Dispatch : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(Calc::CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&dispatch_)), S_OK);
        VariantInit(&result_);
    }
    void TearDown() override {
        VariantClear(&result_);
        dispatch_->Release();
    }
    HRESULT Call(DISPID id, WORD flags, Args& args, UINT* argError = nullptr) {
        // Frees the result of an earlier call in the same test and sets VT_EMPTY, so what a test
        // finds afterwards was put there by this call.
        VariantClear(&result_);
        return dispatch_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, args.params(), &result_, nullptr, argError);
    }
    std::vector<DISPID> Ids(std::vector<const char16_t*> names, HRESULT expected = S_OK) {
        std::vector<LPOLESTR> pointers;
        for (auto* n : names) pointers.push_back(const_cast<LPOLESTR>(n));
        // The ids start with a value that no member uses, so a slot left unwritten by
        // GetIDsOfNames shows up in the comparison.
        std::vector<DISPID> ids(names.size(), 12345);
        EXPECT_EQ(dispatch_->GetIDsOfNames(IID_NULL, pointers.data(), static_cast<UINT>(pointers.size()),
                                           LOCALE_USER_DEFAULT, ids.data()),
                  expected);
        return ids;
    }

    IDispatch* dispatch_ = nullptr;
    VARIANT result_;
};

TEST_F(Dispatch, NamesAreFoundWithoutRegardToCase) {
    EXPECT_EQ(Ids({u"add"}), std::vector<DISPID>{1});
    EXPECT_EQ(Ids({u"LABEL"}), std::vector<DISPID>{2});
    // The first name is the member and gives its dispid, 1. The others are its parameters and give
    // positions counted from 0: a is 0, so B is 1 and sum is 2.
    EXPECT_EQ(Ids({u"Add", u"B", u"sum"}), (std::vector<DISPID>{1, 1, 2}));  // parameter positions
    EXPECT_EQ(Ids({u"Nope"}, DISP_E_UNKNOWNNAME), std::vector<DISPID>{DISPID_UNKNOWN});
    // One unknown parameter makes the call fail, but the ids already found are still filled in.
    EXPECT_EQ(Ids({u"Add", u"c"}, DISP_E_UNKNOWNNAME), (std::vector<DISPID>{1, DISPID_UNKNOWN}));
    LPOLESTR name = const_cast<LPOLESTR>(u"Add");
    DISPID id = 0;
    // The first argument is reserved and has to be IID_NULL; any real interface id is refused.
    EXPECT_EQ(dispatch_->GetIDsOfNames(IID_IDispatch, &name, 1, 0, &id), DISP_E_UNKNOWNINTERFACE);
}

TEST_F(Dispatch, PropertyPutCoercesAndGetReturnsAnOwnedString) {
    // put_Label takes a BSTR, so the number 123 must arrive as the text "123", which the get then
    // reads back.
    Args put({I4(123)});
    put.Named({DISPID_PROPERTYPUT});
    ASSERT_EQ(Call(2, DISPATCH_PROPERTYPUT, put), S_OK);
    Args none({});
    ASSERT_EQ(Call(2, DISPATCH_PROPERTYGET, none), S_OK);
    ASSERT_EQ(result_.vt, VT_BSTR);
    EXPECT_EQ(Utf8FromBstr(result_.bstrVal), "123");
}

TEST_F(Dispatch, PropertyPutNeedsItsNamedValue) {
    // The value is there but not named DISPID_PROPERTYPUT, so the put has no new value to work
    // with.
    Args positional({Text("x")});
    EXPECT_EQ(Call(2, DISPATCH_PROPERTYPUT, positional), DISP_E_PARAMNOTFOUND);
    // Scaled has an index, so an index and a named value would be the right shape for a put. The
    // call still fails because dispid 3 is described only as a get.
    Args putOnGetOnly({I4(1), I4(2)});
    putOnGetOnly.Named({DISPID_PROPERTYPUT});
    EXPECT_EQ(Call(3, DISPATCH_PROPERTYPUT, putOnGetOnly), DISP_E_MEMBERNOTFOUND);
}

// Works out as 40 + 2 = 42. The sum goes to the caller's variable and not to the result, since Add
// is described as a method whose last parameter is an ordinary pointer.
TEST_F(Dispatch, MethodCoercesArgumentsAndWritesByReference) {
    LONG sum = 0;
    VARIANT out{};
    out.vt = VT_I4 | VT_BYREF;
    out.plVal = &sum;
    Args args({Text("40"), R8(2.5), out});  // 2.5 rounds to the even 2
    ASSERT_EQ(Call(1, DISPATCH_METHOD, args), S_OK);
    EXPECT_EQ(sum, 42);
    EXPECT_EQ(result_.vt, VT_EMPTY);
}

// Script variables arrive as a reference to a whole VARIANT and not to a LONG. The member's 5 + 6
// = 11 has to end up inside that VARIANT.
TEST_F(Dispatch, ByReferenceVariantVariablesAreWrittenThrough) {
    VARIANT variable = I4(0);
    VARIANT reference{};
    reference.vt = VT_VARIANT | VT_BYREF;
    reference.pvarVal = &variable;
    Args args({I4(5), I4(6), reference});
    ASSERT_EQ(Call(1, DISPATCH_METHOD, args), S_OK);
    EXPECT_EQ(variable.lVal, 11);
}

TEST_F(Dispatch, NamedArgumentsGoToTheirParameters) {
    LONG sum = 0;
    VARIANT out{};
    out.vt = VT_I4 | VT_BYREF;
    out.plVal = &sum;
    // As a caller writes: Add(sum:=out, b:=10, a:=1); rgvarg holds them in the order named.
    DISPID named[] = {2, 1, 0};
    VARIANT values[] = {out, I4(10), I4(1)};
    DISPPARAMS params{values, named, 3, 3};
    ASSERT_EQ(dispatch_->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(sum, 11);
    // Position 0 is named twice, so b gets no value although the number of arguments is right.
    DISPID twice[] = {2, 0, 0};
    VARIANT three[] = {out, I4(1), I4(2)};
    DISPPARAMS duplicate{three, twice, 3, 3};
    EXPECT_EQ(dispatch_->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &duplicate, nullptr, nullptr, nullptr),
              DISP_E_PARAMNOTFOUND);
    // Scaled has no parameter at position 7, so the argument cannot be placed.
    DISPID unknown[] = {7};
    VARIANT one[] = {I4(1)};
    DISPPARAMS outOfRange{one, unknown, 1, 1};
    EXPECT_EQ(dispatch_->Invoke(3, IID_NULL, 0, DISPATCH_PROPERTYGET, &outOfRange, nullptr, nullptr, nullptr),
              DISP_E_PARAMNOTFOUND);
}

struct BadCall {
    const char* name;
    DISPID id;
    WORD flags;
    // A function and not a ready list, because Args frees the values it is given: each run needs
    // new ones, such as a new string for "abc".
    std::vector<VARIANT> (*args)();
    HRESULT expected;
    UINT argError;  // checked for coercion failures (index into rgvarg, counted from the last argument)
};

// Test lists show a case by its name rather than the bytes of its pointers.
void PrintTo(const BadCall& c, std::ostream* out) { *out << c.name; }

VARIANT OutI4() {
    // Static, because the VARIANT carries its address out of this function and Invoke may write
    // there later. The cases share it, so its value means nothing.
    static LONG target;
    VARIANT v{};
    v.vt = VT_I4 | VT_BYREF;
    v.plVal = &target;
    return v;
}

// Takes the object and the Call helper from Dispatch and the table row from WithParamInterface, so
// each row runs against a new object.
class DispatchErrors : public Dispatch, public ::testing::WithParamInterface<BadCall> {};

TEST_P(DispatchErrors, AreTheStandardCodes) {
    const BadCall& c = GetParam();
    Args args(c.args());
    // No argument has this index, so a call that fails to report the bad argument is noticed.
    UINT argError = 999;
    EXPECT_EQ(Call(c.id, c.flags, args, &argError), c.expected);
    // Only a failed conversion points to a particular argument. For the other codes argError is
    // left unchecked.
    if (c.expected == DISP_E_TYPEMISMATCH || c.expected == DISP_E_OVERFLOW) {
        EXPECT_EQ(argError, c.argError);
    }
    // A refused or failed call must leave no half-made result behind for the caller to free.
    EXPECT_EQ(result_.vt, VT_EMPTY);
}

INSTANTIATE_TEST_SUITE_P(Calls, DispatchErrors,
                         ::testing::Values(BadCall{"text_that_is_no_number", 1, DISPATCH_METHOD,
                                                   [] {
                                                       // "abc" is the first of three arguments and so lies
                                                       // last in rgvarg, at index 2.
                                                       return std::vector{Text("abc"), I4(1), OutI4()};
                                                   },
                                                   DISP_E_TYPEMISMATCH, 2},
                                           BadCall{"short_overflow", 1, DISPATCH_METHOD,
                                                   [] {
                                                       // 100000 is above 32767, the largest SHORT. The
                                                       // middle one of three arguments has index 1 in
                                                       // either order.
                                                       return std::vector{I4(1), I4(100000), OutI4()};
                                                   },
                                                   DISP_E_OVERFLOW, 1},
                                           BadCall{"out_parameter_by_value", 1, DISPATCH_METHOD,
                                                   [] {
                                                       // sum needs a reference to write to; the plain
                                                       // number 3 offers none. Written last, it has index
                                                       // 0.
                                                       return std::vector{I4(1), I4(2), I4(3)};
                                                   },
                                                   DISP_E_TYPEMISMATCH, 0},
                                           BadCall{"too_few", 1, DISPATCH_METHOD,
                                                   [] {
                                                       // Leaves out sum. An output parameter of a method
                                                       // counts as a required argument.
                                                       return std::vector{I4(1), I4(2)};
                                                   },
                                                   DISP_E_BADPARAMCOUNT, 0},
                                           BadCall{"too_many_for_a_get", 2, DISPATCH_PROPERTYGET,
                                                   [] { return std::vector{I4(1)}; }, DISP_E_BADPARAMCOUNT, 0},
                                           BadCall{"unknown_dispid", 99, DISPATCH_METHOD,
                                                   [] { return std::vector<VARIANT>{}; }, DISP_E_MEMBERNOTFOUND, 0},
                                           BadCall{"method_called_as_get", 6, DISPATCH_PROPERTYGET,
                                                   [] { return std::vector<VARIANT>{}; }, DISP_E_MEMBERNOTFOUND, 0},
                                           BadCall{"failure_of_the_member", 6, DISPATCH_METHOD,
                                                   [] { return std::vector<VARIANT>{}; }, E_FAIL, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Callers that cannot tell an indexed property from a method call set both flags, and either one
// may match. The text "3" becomes the SHORT 3, and 1.5 * 3 = 4.5.
TEST_F(Dispatch, IndexedGetAcceptsMethodAndGetFlags) {
    Args args({Text("3")});
    ASSERT_EQ(Call(3, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args), S_OK);
    ASSERT_EQ(result_.vt, VT_R8);
    EXPECT_DOUBLE_EQ(result_.dblVal, 4.5);
}

// Store takes its first value as VARIANT* and its second as VARIANT. Both must arrive with the
// type the caller gave them: the text stays a BSTR and the number stays VT_I4.
TEST_F(Dispatch, VariantParametersReachTheMemberUnconverted) {
    Args args({Text("http://camera/image.jpg"), I4(7)});
    ASSERT_EQ(Call(4, DISPATCH_METHOD, args), S_OK);
    Args none({});
    ASSERT_EQ(Call(5, DISPATCH_PROPERTYGET, none), S_OK);
    ASSERT_EQ(result_.vt, VT_BSTR);
    EXPECT_EQ(Utf8FromBstr(result_.bstrVal), "http://camera/image.jpg");
    ICalc* calc = nullptr;
    ASSERT_EQ(dispatch_->QueryInterface(IID_ICalc, reinterpret_cast<void**>(&calc)), S_OK);
    // The cast is valid because the fixture created this object as a Calc in the same program.
    EXPECT_EQ(static_cast<Calc*>(calc)->extra().vt, VT_I4);
    calc->Release();
}

TEST_F(Dispatch, ADiscardedResultIsReleased) {
    Args put({Text("label")});
    put.Named({DISPID_PROPERTYPUT});
    ASSERT_EQ(Call(2, DISPATCH_PROPERTYPUT, put), S_OK);
    // All counts are zero, so the null array pointers are never followed.
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    // No result VARIANT: the string made for it is freed (the address sanitizer run checks).
    EXPECT_EQ(dispatch_->Invoke(2, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, nullptr, nullptr, nullptr), S_OK);
    // A null DISPPARAMS pointer is taken as a call without arguments.
    EXPECT_EQ(dispatch_->Invoke(2, IID_NULL, 0, DISPATCH_PROPERTYGET, nullptr, &result_, nullptr, nullptr), S_OK);
    EXPECT_EQ(Utf8FromBstr(result_.bstrVal), "label");
}

TEST_F(Dispatch, InvokeRunsInTheModulesState) {
    Args put({Text("x")});
    put.Named({DISPID_PROPERTYPUT});
    ASSERT_EQ(Call(2, DISPATCH_PROPERTYPUT, put), S_OK);
    ICalc* calc = nullptr;
    ASSERT_EQ(dispatch_->QueryInterface(IID_ICalc, reinterpret_cast<void**>(&calc)), S_OK);
    // The member itself did not switch state; the object was created outside a factory.
    EXPECT_EQ(static_cast<Calc*>(calc)->activeModule, nullptr);
    calc->Release();
    {
        // The guard makes the module's state active for this block only; when the block ends, the
        // former state, here none, is active again.
        com::ModuleStateGuard guard(com::CurrentModule());
        EXPECT_EQ(com::ModuleStateGuard::Active(), &com::CurrentModule());
    }
    EXPECT_EQ(com::ModuleStateGuard::Active(), nullptr);
}

// ---- objects, factory and module counts ---------------------------------------------------

TEST(Objects, QueryInterfaceKeepsOneIdentity) {
    ICalc* calc = nullptr;
    ASSERT_EQ(Calc::CreateInstance(nullptr, IID_ICalc, reinterpret_cast<void**>(&calc)), S_OK);
    IUnknown* a = nullptr;
    IUnknown* b = nullptr;
    IDispatch* dispatch = nullptr;
    ASSERT_EQ(calc->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a)), S_OK);
    ASSERT_EQ(calc->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)), S_OK);
    ASSERT_EQ(dispatch->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b)), S_OK);
    EXPECT_EQ(a, b);
    // Starts as a non-null value to show that a refused query clears the pointer.
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(calc->QueryInterface(IID_IClassFactory, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(calc->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
    a->Release();
    b->Release();
    dispatch->Release();
    // The references from the three queries are gone, so this gives back the one from creation. A
    // count other than 0 would mean that a query or release was out of balance.
    EXPECT_EQ(calc->Release(), 0u);
}

TEST(Objects, ModuleCountsLiveObjectsAndLocks) {
    com::Module& module = com::CurrentModule();
    // The counts belong to the whole module and not to this test, so an object left behind by an
    // earlier test would make this fail.
    ASSERT_EQ(module.CanUnloadNow(), S_OK);
    IClassFactory* factory = nullptr;
    ASSERT_EQ(module.GetClassObject(CLSID_Calc, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    EXPECT_EQ(module.CanUnloadNow(), S_OK);  // a factory alone does not keep the module
    IUnknown* object = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&object)), S_OK);
    // The factory adds nothing to the count; the one object counted is the Calc it has just made.
    EXPECT_EQ(module.ObjectCount(), 1);
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    object->Release();
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
    // Locks are counted beside objects: with no object alive, the lock alone keeps the module
    // loaded.
    factory->LockServer(TRUE);
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    factory->LockServer(FALSE);
    EXPECT_EQ(DllCanUnloadNow(), S_OK);

    IUnknown* outer = object;  // any non-NULL outer object asks for aggregation
    // Gives the pointer a non-null value again, so that the check below shows that the refusal
    // cleared it.
    object = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(factory->CreateInstance(outer, IID_IUnknown, reinterpret_cast<void**>(&object)), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(object, nullptr);
    // Calc does not implement IClassFactory, so the object is built first and then refused at the
    // query. The zero count that follows shows that it was destroyed and not leaked.
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, reinterpret_cast<void**>(&object)), E_NOINTERFACE);
    EXPECT_EQ(module.ObjectCount(), 0);  // the refused object is gone again
    factory->Release();

    void* unknown = nullptr;
    // An interface id stands in the place of the class id, so the class table has no matching
    // entry.
    EXPECT_EQ(DllGetClassObject(IID_ICalc, IID_IClassFactory, &unknown), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(unknown, nullptr);
}

// ---- type-library descriptions --------------------------------------------------------------

TEST(TypeLibrary, ParameterTypesComeFromTheSignature) {
    const com::InterfaceDescription& d = DescribeCalc();
    const com::MemberDescription* add = d.Find(1, com::MemberKind::Method);
    ASSERT_NE(add, nullptr);
    ASSERT_EQ(add->params.size(), 3u);
    EXPECT_EQ(add->params[0].type, VT_I4);
    EXPECT_EQ(add->params[1].type, VT_I2);
    EXPECT_EQ(add->params[2].type, VT_I4 | VT_BYREF);
    // A trailing pointer alone does not make a return value. Add is a plain method, while the
    // property get below has one.
    EXPECT_FALSE(add->HasRetval());
    const com::MemberDescription* label = d.Find(2, com::MemberKind::PropertyGet);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->params[0].type, VT_BSTR | VT_BYREF);
    EXPECT_TRUE(label->HasRetval());
    EXPECT_EQ(d.Find(4, com::MemberKind::Method)->params[0].type, VT_VARIANT | VT_BYREF);
    EXPECT_EQ(d.Find(4, com::MemberKind::Method)->params[1].type, VT_VARIANT);
    EXPECT_EQ(d.Find(6, com::MemberKind::Method)->params.size(), 0u);
}

// The help text contains quotation marks on purpose: the text form puts strings in quotes, so they
// must be escaped to survive the round trip. The two version numbers differ so that a swap is
// noticed.
com::TypeLibraryDescription CalcLibrary() {
    return {LIBID_Calc,
            2,
            5,
            "CALCLib",
            "Calc \"2.5\" Type Library",
            {DescribeCalc()},
            {{CLSID_Calc, "Calc", "Calc Class", {IID_ICalc}}}};
}

TEST(TypeLibrary, SerialisedFormReadsBackTheSame) {
    const com::TypeLibraryDescription library = CalcLibrary();
    com::TypeLibraryDescription back;
    std::string error;
    ASSERT_EQ(com::ParseTypeLibrary(com::SerializeTypeLibrary(library), back, &error), S_OK) << error;
    EXPECT_EQ(back.libid, library.libid);
    EXPECT_EQ(back.majorVersion, 2);
    EXPECT_EQ(back.minorVersion, 5);
    EXPECT_EQ(back.help, library.help);
    ASSERT_EQ(back.interfaces.size(), 1u);
    const auto& members = back.interfaces[0].members;
    // Must stop the test on failure, as the loop uses the same index in both lists.
    ASSERT_EQ(members.size(), library.interfaces[0].members.size());
    for (std::size_t i = 0; i < members.size(); ++i) {
        const auto& original = library.interfaces[0].members[i];
        EXPECT_EQ(members[i].name, original.name);
        EXPECT_EQ(members[i].dispid, original.dispid);
        EXPECT_EQ(members[i].kind, original.kind);
        EXPECT_EQ(members[i].help, original.help);
        ASSERT_EQ(members[i].params.size(), original.params.size());
        for (std::size_t p = 0; p < members[i].params.size(); ++p) {
            EXPECT_EQ(members[i].params[p].name, original.params[p].name);
            EXPECT_EQ(members[i].params[p].type, original.params[p].type);
            EXPECT_EQ(members[i].params[p].flags, original.params[p].flags);
        }
        // The originals hold a way to call the C++ member, which text cannot carry. A description
        // that was read back can be looked at but not used for Invoke.
        EXPECT_EQ(members[i].invoke, nullptr);  // nothing callable comes out of text
    }
    ASSERT_EQ(back.classes.size(), 1u);
    EXPECT_EQ(back.classes[0].interfaces, std::vector<IID>{IID_ICalc});
}

TEST(TypeLibrary, MalformedTextIsRefusedWithItsLine) {
    const std::string good = com::SerializeTypeLibrary(CalcLibrary());
    const struct {
        std::string text;
        const char* where;
    } cases[] = {
        {"", "line 0"},
        {"typelib 2\n", "line 1"},
        {good.substr(0, good.size() - 4), "end"},               // the end line cut off
        {good.substr(0, good.size() - 1), "middle of a line"},  // no final line break
        {"typelib 1\nmember 1 method \"A\" \"h\"\nend\n", "line 2"},
        {"typelib 1\nlibrary {X} 1 0 \"n\" \"h\"\nend\n", "line 2"},
        {good + "end\n", "after the end"},
        {"typelib 1\nlibrary " + GuidToString(LIBID_Calc) + " 1 0 \"n\" \"h\"\nparam \"p\" 3 1\nend\n", "line 3"},
    };
    for (const auto& c : cases) {
        com::TypeLibraryDescription out;
        std::string error;
        EXPECT_EQ(com::ParseTypeLibrary(c.text, out, &error), TYPE_E_INVDATAREAD) << c.text;
        EXPECT_NE(error.find(c.where), std::string::npos) << error;
    }
}

// The end line and its line break make the text complete, so each shorter length, down to nothing,
// must be refused and never taken for a smaller library. The full length is left out because it is
// valid.
TEST(TypeLibrary, EveryCutOfTheTextIsRefused) {
    const std::string text = com::SerializeTypeLibrary(CalcLibrary());
    for (std::size_t length = 0; length < text.size(); ++length) {
        com::TypeLibraryDescription out;
        // The view ends in the middle of the buffer with no terminator after it, so the parser has
        // to go by the length it is given.
        EXPECT_EQ(com::ParseTypeLibrary(std::string_view(text.data(), length), out), TYPE_E_INVDATAREAD) << length;
    }
}

}  // namespace
