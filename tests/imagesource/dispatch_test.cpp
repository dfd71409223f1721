// Late-bound calls through IDispatch, as a script client makes them.
#include "tests/imagesource/orvisca_fixture.h"
#include "tests/support/camera_server.h"

namespace {

using namespace orvisca_test;
using rovovez::test::CameraServer;

// Looks up one name as a script engine would. A failed lookup is recorded but does not stop the
// test, and the caller then goes on with the id the call left behind.
DISPID IdOf(IDispatch* dispatch, const char* name)
{
    Bstr text(name);
    LPOLESTR names[] = {text.value};
    DISPID id = DISPID_UNKNOWN;
    EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), S_OK) << name;
    return id;
}

// Arguments are given last one first, the order DISPPARAMS wants. ParamValue(1) = url is thus
// passed as url, then index.
HRESULT Call(IDispatch* dispatch, DISPID id, WORD flags, std::vector<VARIANT*> reversedArgs, VARIANT* result)
{
    std::vector<VARIANT> args;
    // These are flat copies that share strings with the caller's variants. The vector does not
    // clear them, so each string is still freed once, by its owner.
    for (VARIANT* arg : reversedArgs) args.push_back(*arg);
    DISPID putId = DISPID_PROPERTYPUT;
    // A property put has to name its new value with DISPID_PROPERTYPUT. Named arguments come first
    // in the array, so the name belongs to element 0, the value, and the index after it stays
    // positional. Other calls name no argument.
    DISPPARAMS params{args.data(), flags == DISPATCH_PROPERTYPUT ? &putId : nullptr, static_cast<UINT>(args.size()),
                      flags == DISPATCH_PROPERTYPUT ? 1u : 0u};
    UINT argError = 0;
    return dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, nullptr, &argError);
}

TEST(DispatchTest, NamesMapToTheirDispidsWhateverTheirCase)
{
    Ref<IKRImgSource_HTTP> source = CreateSource();
    ASSERT_TRUE(source);
    struct Name {
        const char* name;
        DISPID id;
    };
    // The spellings mix upper and lower case on purpose, and the ids run from 1 to 17. A changed
    // id would break clients that call by number.
    for (const Name& n : {Name{"Initialise", 1}, Name{"registerfeed", 2}, Name{"UNREGISTERFEED", 3}, Name{"Image", 4},
                          Name{"ImageFormat", 5}, Name{"SourceDescription", 6}, Name{"SourceName", 7},
                          Name{"statusCode", 8}, Name{"StatusText", 9}, Name{"UUID", 10}, Name{"ParamCount", 11},
                          Name{"ParamType", 12}, Name{"ParamName", 13}, Name{"ParamHelp", 14}, Name{"ParamValues", 15},
                          Name{"ParamValue", 16}, Name{"DumpData", 17}})
        EXPECT_EQ(IdOf(source.get(), n.name), n.id) << n.name;

    Bstr unknown("Snapshot");
    LPOLESTR names[] = {unknown.value};
    // Starting from 0 makes the check below prove that the failed call itself wrote
    // DISPID_UNKNOWN.
    DISPID id = 0;
    EXPECT_EQ(source->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(id, DISPID_UNKNOWN);
}

TEST(DispatchTest, InvokesMethodsGettersAndTheParamValuePut)
{
    CameraServer camera;
    camera.SetPicture("/late", "late-bound picture");
    Ref<IKRImgSource_HTTP> source = CreateSource();
    ASSERT_TRUE(source);
    IDispatch* dispatch = source.get();

    Variant none;
    EXPECT_EQ(Call(dispatch, IdOf(dispatch, "Initialise"), DISPATCH_METHOD, {}, &none), S_OK);
    Variant feed(camera.Url("/first"));
    EXPECT_EQ(Call(dispatch, IdOf(dispatch, "RegisterFeed"), DISPATCH_METHOD, {&feed}, &none), S_OK);

    Variant status;
    // The getter's own E_NOTIMPL comes back as the result of Invoke, not wrapped in another error.
    EXPECT_EQ(Call(dispatch, IdOf(dispatch, "StatusCode"), DISPATCH_PROPERTYGET, {}, &status), E_NOTIMPL);
    Variant name;
    EXPECT_EQ(Call(dispatch, IdOf(dispatch, "SourceName"), DISPATCH_PROPERTYGET, {}, &name), S_OK);
    EXPECT_EQ(name.vt, VT_BSTR);
    EXPECT_EQ(Utf8FromBstr(name.bstrVal), "HTTP");

    // ParamValue(1) = url, with the index as a 16-bit number that the call coerces.
    Variant index;
    index.vt = VT_I2;
    index.iVal = 1;
    Variant url(camera.Url("/late"));
    EXPECT_EQ(Call(dispatch, DISPID_ParamValue, DISPATCH_PROPERTYPUT, {&url, &index}, nullptr), S_OK);
    Variant current;
    // The same 16-bit index works for the read, which returns the new URL in place of the one
    // registered first.
    EXPECT_EQ(Call(dispatch, DISPID_ParamValue, DISPATCH_PROPERTYGET, {&index}, &current), S_OK);
    EXPECT_EQ(Utf8FromBstr(current.bstrVal), camera.Url("/late"));

    Variant picture;
    // Receiving the picture of /late shows that the put moved the source to the new URL and did
    // not merely store the text.
    EXPECT_EQ(Call(dispatch, IdOf(dispatch, "Image"), DISPATCH_PROPERTYGET, {}, &picture), S_OK);
    EXPECT_EQ(PictureBytes(picture), "late-bound picture");

    // Index 1 is accepted above, but 2 is out of range and the getter's E_INVALIDARG comes
    // through. Leaving the index out is a different error, found from the argument count.
    Variant badIndex;
    badIndex.vt = VT_I4;
    badIndex.lVal = 2;
    Variant nameOf;
    EXPECT_EQ(Call(dispatch, DISPID_ParamName, DISPATCH_PROPERTYGET, {&badIndex}, &nameOf), E_INVALIDARG);
    EXPECT_EQ(Call(dispatch, DISPID_ParamName, DISPATCH_PROPERTYGET, {}, &nameOf), DISP_E_BADPARAMCOUNT);
}

TEST(DispatchTest, TheGenericInterfaceDispatchesTheSameMembers)
{
    Ref<IKRImgSource_HTTP> source = CreateSource();
    ASSERT_TRUE(source);
    Ref<IKRImgSource> generic;
    // QueryInterface hands over a reference of its own, which the second Ref releases. Names, ids
    // and values must agree whichever of the two interfaces a client holds.
    ASSERT_EQ(source->QueryInterface(IID_IKRImgSource, generic.out()), S_OK);
    IDispatch* dispatch = generic.get();
    EXPECT_EQ(IdOf(dispatch, "UUID"), DISPID_UUID);
    Variant uuid;
    EXPECT_EQ(Call(dispatch, DISPID_UUID, DISPATCH_PROPERTYGET, {}, &uuid), S_OK);
    EXPECT_EQ(uuid.vt, VT_I4);
    EXPECT_EQ(uuid.lVal, 257);
}

} // namespace
