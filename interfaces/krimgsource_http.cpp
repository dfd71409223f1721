/*
 * Describes the image source's Automation interface and its type library as static data. One
 * function ties member pointers to DISPIDs, names, help texts and parameter names; the other
 * places that description in a library beside the class. Both build their object on the first call
 * and then return a reference to that same object, so callers must not free or change it.
 */
#include "interfaces/krimgsource_http.h"

// The dispatch base of CKRImgSource_HTTP takes this function as a template argument, and calls
// through IKRImgSource use it too, so a changed entry reaches clients of both interfaces.
const com::InterfaceDescription& DescribeIKRImgSource_HTTP()
{
    using I = IKRImgSource_HTTP;
    // ParamValue is entered twice under DISPID 16, as a get and as a put; the flags passed to
    // Invoke tell them apart. The put names only param, because Automation marks a property's new
    // value with DISPID_PROPERTYPUT instead of a name.
    static const com::InterfaceDescription description{
        IID_IKRImgSource_HTTP,
        "IKRImgSource_HTTP",
        "IKRImgSource_HTTP Interface",
        {
            com::Method<&I::Initialise>(DISPID_Initialise, "Initialise", "method Initialise"),
            com::Method<&I::RegisterFeed>(DISPID_RegisterFeed, "RegisterFeed", "method RegisterFeed", {"feed_source"}),
            com::Method<&I::UnregisterFeed>(DISPID_UnregisterFeed, "UnregisterFeed", "method UnregisterFeed"),
            com::PropertyGet<&I::get_Image>(DISPID_Image, "Image", "property Image", {"pVal"}),
            com::PropertyGet<&I::get_ImageFormat>(DISPID_ImageFormat, "ImageFormat", "property ImageFormat", {"pVal"}),
            com::PropertyGet<&I::get_SourceDescription>(DISPID_SourceDescription, "SourceDescription",
                                                        "property SourceDescription", {"pVal"}),
            com::PropertyGet<&I::get_SourceName>(DISPID_SourceName, "SourceName", "property SourceName", {"pVal"}),
            com::PropertyGet<&I::get_StatusCode>(DISPID_StatusCode, "StatusCode", "property StatusCode", {"pVal"}),
            com::PropertyGet<&I::get_StatusText>(DISPID_StatusText, "StatusText", "property StatusText", {"pVal"}),
            com::PropertyGet<&I::get_UUID>(DISPID_UUID, "UUID", "property UUID", {"pVal"}),
            com::PropertyGet<&I::get_ParamCount>(DISPID_ParamCount, "ParamCount", "property ParamCount", {"pVal"}),
            com::PropertyGet<&I::get_ParamType>(DISPID_ParamType, "ParamType", "property ParamType", {"param", "pVal"}),
            com::PropertyGet<&I::get_ParamName>(DISPID_ParamName, "ParamName", "property ParamName", {"param", "pVal"}),
            com::PropertyGet<&I::get_ParamHelp>(DISPID_ParamHelp, "ParamHelp", "property ParamHelp", {"param", "pVal"}),
            com::PropertyGet<&I::get_ParamValues>(DISPID_ParamValues, "ParamValues", "property ParamValues",
                                                  {"param", "pVal"}),
            com::PropertyGet<&I::get_ParamValue>(DISPID_ParamValue, "ParamValue", "property ParamValue",
                                                 {"param", "pVal"}),
            com::PropertyPut<&I::put_ParamValue>(DISPID_ParamValue, "ParamValue", "property ParamValue", {"param"}),
            com::Method<&I::DumpData>(DISPID_DumpData, "DumpData", "method DumpData", {"filename"}),
        }};
    return description;
}

const com::TypeLibraryDescription& DescribeOrviscaLibrary()
{
    // The nested call builds the interface description first, so callers may ask for either one
    // first. The 1 and 0 are the version that the help text spells as 1.0.
    static const com::TypeLibraryDescription library{
        LIBID_ORVISCALib,
        1,
        0,
        "ORVISCALib",
        "Orvisca 1.0 Type Library",
        {DescribeIKRImgSource_HTTP()},
        {{CLSID_KRImgSource_HTTP, "KRImgSource_HTTP", "KRImgSource_HTTP Class", {IID_IKRImgSource_HTTP}}},
    };
    return library;
}
