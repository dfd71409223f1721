/*
 * Builds the component's type library description on the first call and returns the same object
 * afterwards. DescribeCounter hands out a reference into it, so it has to outlive the counters
 * that dispatch through it.
 */
#include "tests/platform/component/counter.h"

const com::TypeLibraryDescription& DescribeCoreTestLibrary() {
    static const com::TypeLibraryDescription library{
        LIBID_CoreTestLib,
        1,
        0,
        "CORETESTLib",
        "Core Test 1.0 Type Library",
        {{IID_ICoreTestCounter,
          "ICoreTestCounter",
          "ICoreTestCounter Interface",
          {com::Method<&ICoreTestCounter::Increment>(1, "Increment", "method Increment", {"by"}),
           com::PropertyGet<&ICoreTestCounter::get_Count>(2, "Count", "property Count", {"pVal"})}}},
        {{CLSID_CoreTestCounter, "CoreTestCounter", "CoreTestCounter Class", {IID_ICoreTestCounter}}}};
    return library;
}
