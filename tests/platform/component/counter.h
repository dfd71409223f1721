// A small component used by the platform tests: one class, CoreTestCounter, implementing the
// dual interface ICoreTestCounter, with its registry script, type library and category.
#pragma once

#include "platform/com/com.h"

inline constexpr CLSID CLSID_CoreTestCounter = GuidFromString("{5D1A4A1E-2B7C-4E11-9C0D-6A1F3E2B7C01}");
inline constexpr IID IID_ICoreTestCounter = GuidFromString("{5D1A4A1E-2B7C-4E11-9C0D-6A1F3E2B7C02}");
inline constexpr GUID LIBID_CoreTestLib = GuidFromString("{5D1A4A1E-2B7C-4E11-9C0D-6A1F3E2B7C03}");
inline constexpr CATID CATID_CoreTestCounters = GuidFromString("{5D1A4A1E-2B7C-4E11-9C0D-6A1F3E2B7C04}");
// Registered by the script but served by no factory of the module.
inline constexpr CLSID CLSID_CoreTestUnserved = GuidFromString("{5D1A4A1E-2B7C-4E11-9C0D-6A1F3E2B7C05}");

struct ICoreTestCounter : IDispatch {
    virtual HRESULT Increment(LONG by) = 0;
    virtual HRESULT get_Count(LONG* count) = 0;
};
ROVOVEZ_INTERFACE_IID(ICoreTestCounter, IID_ICoreTestCounter)

const com::TypeLibraryDescription& DescribeCoreTestLibrary();

// Resources the module embeds, as the tests expect to find them.
inline constexpr int kCounterRegistryScript = 101;
inline constexpr int kCounterPictureId = 103;
inline constexpr int kCounterNameString = 100;
