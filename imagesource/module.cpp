// The Orvisca module: one creatable class, registered with its registry script, the component
// category of image sources and the type library ORVISCALib.
#include "imagesource/krimgsource_http.h"

namespace {

constexpr UINT kRegistryScript = 101;

const com::ClassEntry kClasses[] = {
    {CLSID_KRImgSource_HTTP, &CKRImgSource_HTTP::CreateInstance, kRegistryScript,
     {{CATID_KRImgSource, "KRImgSource"}}},
};

} // namespace

ROVOVEZ_COM_MODULE(kClasses, true)
