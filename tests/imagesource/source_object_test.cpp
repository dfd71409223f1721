// The object, its members, statuses and parameter interface, without pictures.
#include <fstream>
#include <sstream>

#include "tests/imagesource/orvisca_fixture.h"
#include "tests/support/camera_server.h"

namespace {

using namespace orvisca_test;
using rovovez::test::CameraServer;

TEST(SourceObjectTest, AnswersItsFourInterfacesWithOneIdentity)
{
    Ref<IKRImgSource_HTTP> source = CreateSource();
    ASSERT_TRUE(source);
    Ref<IUnknown> unknown, unknownAgain;
    Ref<IDispatch> dispatch;
    Ref<IKRImgSource> generic;
    Ref<IClassFactory> notOffered;
    ASSERT_EQ(source->QueryInterface(IID_IUnknown, unknown.out()), S_OK);
    ASSERT_EQ(source->QueryInterface(IID_IDispatch, dispatch.out()), S_OK);
    ASSERT_EQ(source->QueryInterface(IID_IKRImgSource, generic.out()), S_OK);
    EXPECT_EQ(source->QueryInterface(IID_IClassFactory, notOffered.out()), E_NOINTERFACE);
    EXPECT_FALSE(notOffered);
    ASSERT_EQ(generic->QueryInterface(IID_IUnknown, unknownAgain.out()), S_OK);
    EXPECT_EQ(unknown.get(), unknownAgain.get());
    EXPECT_EQ(static_cast<IDispatch*>(source.get()), dispatch.get());

    // The generic interface runs the same object's members.
    Variant feed("");
    EXPECT_EQ(generic->Initialise(), S_OK);
    EXPECT_EQ(generic->RegisterFeed(&feed), S_OK);
    EXPECT_EQ(Status(source.get()), StatusNoImage);
}

TEST(SourceObjectTest, FixedPropertiesAndTheUrlParameter)
{
    Ref<IKRImgSource_HTTP> source = CreateSource();
    ASSERT_TRUE(source);
    LONG value = -1;
    EXPECT_EQ(source->get_ImageFormat(&value), S_OK);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(source->get_UUID(&value), S_OK);
    EXPECT_EQ(value, 257);
    EXPECT_EQ(source->get_ParamCount(&value), S_OK);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(source->get_ParamType(1, &value), S_OK);
    EXPECT_EQ(value, 1);

    struct Text {
        HRESULT (IKRImgSource_HTTP::*getter)(BSTR*);
        const char* expected;
        HRESULT result;
    };
    for (const Text& t : {Text{&IKRImgSource_HTTP::get_SourceDescription, "Retrieve image from a HTTP Server / IP Camera", S_OK},
                          Text{&IKRImgSource_HTTP::get_SourceName, "HTTP", S_OK},
                          Text{&IKRImgSource_HTTP::get_StatusText, "", E_NOTIMPL}}) {
        Bstr text;
        EXPECT_EQ((source.get()->*t.getter)(text.out()), t.result);
        EXPECT_EQ(text.Utf8(), t.expected);
        EXPECT_EQ((source.get()->*t.getter)(nullptr), E_POINTER);
    }
    struct ParamText {
        HRESULT (IKRImgSource_HTTP::*getter)(INT, BSTR*);
        const char* expected;
    };
    for (const ParamText& t : {ParamText{&IKRImgSource_HTTP::get_ParamName, "URL"},
                               ParamText{&IKRImgSource_HTTP::get_ParamHelp, "Enter the URL which accesses an MJPEG stream"}}) {
        Bstr text;
        EXPECT_EQ((source.get()->*t.getter)(1, text.out()), S_OK);
        EXPECT_EQ(text.Utf8(), t.expected);
        EXPECT_EQ((source.get()->*t.getter)(2, text.out()), E_INVALIDARG);
        EXPECT_EQ((source.get()->*t.getter)(0, nullptr), E_INVALIDARG) << "the index is tested first";
        EXPECT_EQ((source.get()->*t.getter)(1, nullptr), E_POINTER);
    }
    EXPECT_EQ(source->get_ParamType(0, &value), E_INVALIDARG);
    for (auto getter : {&IKRImgSource_HTTP::get_ImageFormat, &IKRImgSource_HTTP::get_UUID,
                        &IKRImgSource_HTTP::get_ParamCount, &IKRImgSource_HTTP::get_StatusCode})
        EXPECT_EQ((source.get()->*getter)(nullptr), E_POINTER);

    Variant untouched;
    untouched.vt = VT_I4;
    untouched.lVal = 42;
    for (INT index : {0, 1, 7}) EXPECT_EQ(source->get_ParamValues(index, &untouched), S_OK);
    EXPECT_EQ(untouched.vt, VT_I4);
    EXPECT_EQ(untouched.lVal, 42);
}

TEST(SourceObjectTest, StatusAfterEachLifecycleCall)
{
    CameraServer camera;
    Ref<IKRImgSource_HTTP> source = CreateSource();
    ASSERT_TRUE(source);
    EXPECT_EQ(source->UnregisterFeed(), S_OK);
    EXPECT_EQ(Status(source.get()), StatusNoImage) << "unregistering with nothing registered";
    EXPECT_EQ(source->Initialise(), S_OK);
    EXPECT_EQ(Status(source.get()), StatusImageReady);

    for (const std::string& url : {camera.Url("/a.jpg"), std::string(""), std::string("nohost")}) {
        Variant feed(url);
        EXPECT_EQ(source->Initialise(), S_OK);
        const HRESULT registered = source->RegisterFeed(&feed);
        EXPECT_EQ(registered, url == "nohost" ? E_INVALIDARG : S_OK) << url;
        EXPECT_EQ(Status(source.get()), StatusNoImage) << url;
        EXPECT_EQ(source->UnregisterFeed(), S_OK);
        EXPECT_EQ(Status(source.get()), StatusImageReady) << url;
    }
    EXPECT_EQ(camera.RequestCount(), 0) << "registering sends nothing";
}

TEST(SourceObjectTest, RegisteringTwiceKeepsTheFirstUrl)
{
    CameraServer camera;
    camera.SetPicture("/first", "first");
    camera.SetPicture("/second", "second");
    Ref<IKRImgSource_HTTP> source = RegisteredSource(camera.Url("/first"));
    ASSERT_TRUE(source);
    Variant second(camera.Url("/second"));
    EXPECT_EQ(source->RegisterFeed(&second), S_OK);
    EXPECT_EQ(Status(source.get()), StatusNoImage);
    Variant picture;
    EXPECT_EQ(source->get_Image(&picture), S_OK);
    EXPECT_EQ(PictureBytes(picture), "first");
    Variant url;
    EXPECT_EQ(source->get_ParamValue(1, &url), S_OK);
    EXPECT_EQ(Utf8FromBstr(url.bstrVal), camera.Url("/first"));
}

TEST(SourceObjectTest, FeedSourcesWithoutAStringRegisterAnEmptyUrl)
{
    Variant number;
    number.vt = VT_I4;
    number.lVal = 80;
    Variant empty;
    Variant nullString;
    nullString.vt = VT_BSTR;
    nullString.bstrVal = nullptr;
    for (VARIANT* feed : {static_cast<VARIANT*>(&number), static_cast<VARIANT*>(&empty),
                          static_cast<VARIANT*>(&nullString), static_cast<VARIANT*>(nullptr)}) {
        Ref<IKRImgSource_HTTP> source = CreateSource();
        ASSERT_TRUE(source);
        source->Initialise();
        EXPECT_EQ(source->RegisterFeed(feed), S_OK);
        EXPECT_EQ(Status(source.get()), StatusNoImage);
        Variant picture;
        picture.parray = reinterpret_cast<SAFEARRAY*>(&picture); // must be overwritten
        EXPECT_EQ(source->get_Image(&picture), S_OK);
        EXPECT_EQ(picture.parray, nullptr);
        Variant url;
        EXPECT_EQ(source->get_ParamValue(1, &url), S_OK);
        EXPECT_EQ(url.vt, VT_BSTR);
        EXPECT_EQ(SysStringLen(url.bstrVal), 0u);
    }
    EXPECT_EQ(number.lVal, 80) << "the caller keeps its VARIANT";
}

TEST(SourceObjectTest, ByReferenceStringsRegisterTheirUrl)
{
    CameraServer camera;
    camera.SetPicture("by reference");
    Variant url(camera.Url("/x"));
    Variant byReference;
    byReference.vt = VT_BSTR | VT_BYREF;
    byReference.pbstrVal = &url.bstrVal;
    Ref<IKRImgSource_HTTP> source = CreateSource();
    ASSERT_TRUE(source);
    source->Initialise();
    EXPECT_EQ(source->RegisterFeed(&byReference), S_OK);
    Variant picture;
    source->get_Image(&picture);
    EXPECT_EQ(PictureBytes(picture), "by reference");
    byReference.vt = VT_EMPTY; // it refers to url's string, which url frees
}

TEST(SourceObjectTest, ParamValuePutReplacesTheUrlAndReconnects)
{
    CameraServer camera;
    camera.SetPicture("/one", "one");
    camera.SetPicture("/two?x=1", "two");
    Ref<IKRImgSource_HTTP> source = RegisteredSource(camera.Url("/one"));
    ASSERT_TRUE(source);
    Variant picture;
    source->get_Image(&picture);
    EXPECT_EQ(PictureBytes(picture), "one");

    Variant second(camera.Url("/two?x=1"));
    EXPECT_EQ(source->put_ParamValue(1, second), S_OK);
    Variant url;
    EXPECT_EQ(source->get_ParamValue(1, &url), S_OK);
    EXPECT_EQ(Utf8FromBstr(url.bstrVal), camera.Url("/two?x=1"));
    Variant next;
    source->get_Image(&next);
    EXPECT_EQ(PictureBytes(next), "two");

    Variant number;
    number.vt = VT_I4;
    EXPECT_EQ(source->put_ParamValue(1, number), E_INVALIDARG);
    EXPECT_EQ(source->put_ParamValue(2, second), E_INVALIDARG);
    Variant unchanged;
    source->get_ParamValue(1, &unchanged);
    EXPECT_EQ(Utf8FromBstr(unchanged.bstrVal), camera.Url("/two?x=1"));
    EXPECT_EQ(source->get_ParamValue(2, &unchanged), E_INVALIDARG);
    EXPECT_EQ(source->get_ParamValue(1, nullptr), E_POINTER);

    // A failed set-up shows in the status at once, unlike after RegisterFeed.
    Variant noHost("http:///x");
    EXPECT_EQ(source->put_ParamValue(1, noHost), S_OK);
    EXPECT_EQ(Status(source.get()), StatusFailed);
    Variant none;
    EXPECT_EQ(source->get_Image(&none), S_OK);
    EXPECT_EQ(none.parray, nullptr);
}

TEST(SourceObjectTest, ParamValuePutAfterARegistrationWithoutUrlFetches)
{
    CameraServer camera;
    camera.SetPicture("late picture");
    Ref<IKRImgSource_HTTP> source = CreateSource();
    ASSERT_TRUE(source);
    source->Initialise();
    ASSERT_EQ(source->RegisterFeed(nullptr), S_OK);
    Variant url(camera.Url("/late"));
    ASSERT_EQ(source->put_ParamValue(1, url), S_OK);
    Variant picture;
    EXPECT_EQ(source->get_Image(&picture), S_OK);
    EXPECT_EQ(PictureBytes(picture), "late picture");
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(SourceObjectTest, DumpDataAppendsTheUrlWithItsPasswordMasked)
{
    const std::string path = ScratchFolder() + "/dump.txt";
    Bstr file(path);
    Ref<IKRImgSource_HTTP> fresh = CreateSource();
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->DumpData(file.value), S_OK);
    Ref<IKRImgSource_HTTP> source = RegisteredSource("http://admin:s3cret@127.0.0.1:9/cam?user=admin");
    ASSERT_TRUE(source);
    EXPECT_EQ(source->DumpData(file.value), S_OK);
    // Written without its scheme, the URL names no server, yet its password stays hidden too.
    Ref<IKRImgSource_HTTP> schemeless = RegisteredSource("admin:s3cret@127.0.0.1/img.jpg");
    ASSERT_TRUE(schemeless);
    EXPECT_EQ(schemeless->DumpData(file.value), S_OK);
    EXPECT_EQ(ReadFile(path), "Starting dump of CKRImgSource_HTTP object\n\tURL:\n"
                              "Starting dump of CKRImgSource_HTTP object\n\tURL:http://admin:***@127.0.0.1:9/cam?user=admin\n"
                              "Starting dump of CKRImgSource_HTTP object\n\tURL:admin:***@127.0.0.1/img.jpg\n");

    Bstr unwritable(ScratchFolder() + "/missing-folder/dump.txt");
    EXPECT_EQ(source->DumpData(unwritable.value), S_OK);
    EXPECT_EQ(source->DumpData(nullptr), S_OK);
}

} // namespace
