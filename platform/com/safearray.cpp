/*
 * Implements the SAFEARRAY functions on two heap blocks per array: a header with the bounds, and
 * zeroed element storage. Creation derives the element size and ownership flags from the VARTYPE,
 * and copying, storing and freeing then branch on those flags alone. Elements lie in one flat run,
 * which whole-array operations walk by count and single-element access reaches through its
 * indices. A lock count guards the storage, and an array that is still locked cannot be destroyed.
 */
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/com/unknown.h"

namespace {

// Bytes of one element of an array of vt, 0 for a type arrays cannot hold.
ULONG ElementSize(VARTYPE vt) {
    // SafeArrayCreate takes 0 as a refusal. A type added here that owns memory also needs a flag
    // in FeaturesOf, or its elements would be copied as raw bytes and never freed.
    switch (vt) {
        case VT_I1:
        case VT_UI1: return 1;
        case VT_I2:
        case VT_UI2:
        case VT_BOOL: return 2;
        case VT_I4:
        case VT_UI4:
        case VT_INT:
        case VT_UINT:
        case VT_R4:
        case VT_ERROR: return 4;
        case VT_I8:
        case VT_UI8:
        case VT_R8: return 8;
        case VT_BSTR: return sizeof(BSTR);
        case VT_UNKNOWN: return sizeof(IUnknown*);
        case VT_DISPATCH: return sizeof(IDispatch*);
        case VT_VARIANT: return sizeof(VARIANT);
        default: return 0;
    }
}

USHORT FeaturesOf(VARTYPE vt) {
    // No flag means plain bytes: copied with memcpy and skipped by FreeElements.
    switch (vt) {
        case VT_BSTR: return FADF_BSTR;
        case VT_UNKNOWN: return FADF_UNKNOWN;
        case VT_DISPATCH: return FADF_DISPATCH;
        case VT_VARIANT: return FADF_VARIANT;
        default: return 0;
    }
}

// The number of elements, false when it or its byte size does not fit in memory.
bool ElementCount(const SAFEARRAY* array, std::size_t& count) {
    count = 1;
    for (USHORT d = 0; d < array->cDims; ++d) {
        const std::size_t n = array->rgsabound[d].cElements;
        // Dividing first tests for overflow without causing it. A bound of 0 skips the division
        // and makes the count 0, which the later bounds leave at 0.
        if (n != 0 && count > std::numeric_limits<std::size_t>::max() / n) return false;
        count *= n;
    }
    return count <= std::numeric_limits<std::size_t>::max() / (array->cbElements ? array->cbElements : 1);
}

// Counts from the offset of the bounds, so those declared inside the struct are not added twice.
std::size_t HeaderSize(UINT dims) { return offsetof(SAFEARRAY, rgsabound) + dims * sizeof(SAFEARRAYBOUND); }

// Only strings, interfaces and VARIANTs own something; arrays of plain values (picture bytes) need no
// walk over their elements, which would cost as much as the copy that filled them.
void FreeElements(SAFEARRAY* array) {
    if (!(array->fFeatures & (FADF_BSTR | FADF_UNKNOWN | FADF_DISPATCH | FADF_VARIANT))) return;
    std::size_t count = 0;
    // The result can be ignored: SafeArrayCreate made the same check on the same bounds before the
    // array existed.
    ElementCount(array, count);
    for (std::size_t i = 0; i < count; ++i) {
        void* element = static_cast<char*>(array->pvData) + i * array->cbElements;
        if (array->fFeatures & FADF_BSTR) {
            SysFreeString(*static_cast<BSTR*>(element));
        } else if (array->fFeatures & (FADF_UNKNOWN | FADF_DISPATCH)) {
            if (auto* unknown = *static_cast<IUnknown**>(element)) unknown->Release();
        } else if (array->fFeatures & FADF_VARIANT) {
            VariantClear(static_cast<VARIANT*>(element));
        }
    }
}

// Copies one element into zeroed storage: deep for BSTRs and VARIANTs, a new reference for
// interfaces.
HRESULT CopyElement(const SAFEARRAY* array, const void* from, void* to) {
    // The target is overwritten without being released, so it must not own anything yet.
    if (array->fFeatures & FADF_BSTR) {
        BSTR source = *static_cast<BSTR const*>(from);
        // Copying by length keeps zeros inside the string. A NULL string stays NULL and is not
        // taken for a failed allocation.
        BSTR copy = source ? SysAllocStringLen(source, SysStringLen(source)) : nullptr;
        if (source && !copy) return E_OUTOFMEMORY;
        *static_cast<BSTR*>(to) = copy;
    } else if (array->fFeatures & (FADF_UNKNOWN | FADF_DISPATCH)) {
        IUnknown* unknown = *static_cast<IUnknown* const*>(from);
        if (unknown) unknown->AddRef();
        *static_cast<IUnknown**>(to) = unknown;
    } else if (array->fFeatures & FADF_VARIANT) {
        // VariantCopy clears its target first, so the target has to be a valid empty VARIANT.
        VariantInit(static_cast<VARIANT*>(to));
        return VariantCopy(static_cast<VARIANT*>(to), static_cast<const VARIANT*>(from));
    } else {
        std::memcpy(to, from, array->cbElements);
    }
    return S_OK;
}

// The address of the element at indices, or NULL outside the bounds.
void* ElementAt(SAFEARRAY* array, const LONG* indices) {
    // The first dimension varies fastest. With bounds of 3 and 4 elements and lower bounds of 0,
    // indices {2, 1} give 2 * 1 + 1 * 3 = 5. `indices` must hold one entry per dimension.
    std::size_t offset = 0;
    std::size_t stride = 1;
    for (USHORT d = 0; d < array->cDims; ++d) {
        const SAFEARRAYBOUND& bound = array->rgsabound[d];
        // Widened because an index minus its lower bound can exceed a LONG, as with 2147483647 and
        // -1.
        const long long position = static_cast<long long>(indices[d]) - bound.lLbound;
        if (position < 0 || position >= static_cast<long long>(bound.cElements)) return nullptr;
        offset += static_cast<std::size_t>(position) * stride;
        stride *= bound.cElements;
    }
    return static_cast<char*>(array->pvData) + offset * array->cbElements;
}

}  // namespace

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, const SAFEARRAYBOUND* bounds) {
    const ULONG size = ElementSize(vt);
    // The dimension count is stored in a USHORT, so a larger one would be cut off silently.
    if (size == 0 || dims == 0 || dims > 0xFFFF || !bounds) return nullptr;
    // Zeroed memory starts the array with no locks.
    auto* array = static_cast<SAFEARRAY*>(std::calloc(1, HeaderSize(dims)));
    if (!array) return nullptr;
    array->cDims = static_cast<USHORT>(dims);
    array->fFeatures = FeaturesOf(vt);
    array->cbElements = size;
    array->vt = vt;
    std::memcpy(array->rgsabound, bounds, dims * sizeof(SAFEARRAYBOUND));
    std::size_t count = 0;
    // Checked before the elements are allocated, so every array that exists has a countable size.
    if (!ElementCount(array, count)) {
        std::free(array);
        return nullptr;
    }
    // An array without elements still gets a block, because calloc may return NULL for a size of 0
    // and that would look like a failure. Zeroed elements are valid as they are: NULL pointers and
    // VT_EMPTY variants.
    array->pvData = std::calloc(count ? count : 1, size);
    if (!array->pvData) {
        std::free(array);
        return nullptr;
    }
    return array;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements) {
    // The bound lists the element count first, the reverse of the parameter order.
    const SAFEARRAYBOUND bound{elements, lowerBound};
    return SafeArrayCreate(vt, 1, &bound);
}

HRESULT SafeArrayDestroy(SAFEARRAY* array) {
    if (!array) return E_INVALIDARG;
    // A locked array is left whole, so pointers handed out by SafeArrayAccessData stay valid.
    if (array->cLocks > 0) return DISP_E_ARRAYISLOCKED;
    // The elements go first, as the strings and interfaces can be reached only through the
    // storage.
    FreeElements(array);
    std::free(array->pvData);
    std::free(array);
    return S_OK;
}

HRESULT SafeArrayLock(SAFEARRAY* array) {
    if (!array) return E_INVALIDARG;
    // A count that wrapped to 0 would make a locked array look free to destroy.
    if (array->cLocks == std::numeric_limits<ULONG>::max()) return E_UNEXPECTED;
    ++array->cLocks;
    return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* array) {
    if (!array) return E_INVALIDARG;
    // Without this, an unmatched unlock would wrap the count to its maximum and the array could no
    // longer be destroyed.
    if (array->cLocks == 0) return E_UNEXPECTED;
    --array->cLocks;
    return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data) {
    if (!array || !data) return E_INVALIDARG;
    // Each successful call needs one SafeArrayUnaccessData. `data` receives the array's own
    // storage, not a copy.
    const HRESULT hr = SafeArrayLock(array);
    if (FAILED(hr)) return hr;
    *data = array->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* array) { return SafeArrayUnlock(array); }

HRESULT SafeArrayCopy(SAFEARRAY* source, SAFEARRAY** copy) {
    if (!source || !copy) return E_INVALIDARG;
    *copy = nullptr;
    // The copy has the same type and bounds, so equal offsets name the same element in both. Its
    // lock count starts at 0 even when the source is locked.
    SAFEARRAY* result = SafeArrayCreate(source->vt, source->cDims, source->rgsabound);
    if (!result) return E_OUTOFMEMORY;
    std::size_t count = 0;
    ElementCount(source, count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t offset = i * source->cbElements;
        const HRESULT hr = CopyElement(source, static_cast<char*>(source->pvData) + offset,
                                       static_cast<char*>(result->pvData) + offset);
        if (FAILED(hr)) {
            SafeArrayDestroy(result);  // the elements not yet copied are still zero
            return hr;
        }
    }
    *copy = result;
    return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* array) { return array ? array->cDims : 0; }

UINT SafeArrayGetElemsize(SAFEARRAY* array) { return array ? array->cbElements : 0; }

HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt) {
    if (!array || !vt) return E_INVALIDARG;
    *vt = array->vt;
    return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* lowerBound) {
    if (!array || !lowerBound) return E_INVALIDARG;
    // Dimensions are numbered from 1, while the bounds are stored from 0.
    if (dim < 1 || dim > array->cDims) return DISP_E_BADINDEX;
    *lowerBound = array->rgsabound[dim - 1].lLbound;
    return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* upperBound) {
    if (!array || !upperBound) return E_INVALIDARG;
    if (dim < 1 || dim > array->cDims) return DISP_E_BADINDEX;
    const SAFEARRAYBOUND& bound = array->rgsabound[dim - 1];
    // The bound is inclusive: 5 elements from 0 give 4, and an empty array from 0 gives -1.
    const long long upper = static_cast<long long>(bound.lLbound) + bound.cElements - 1;
    // Neither end may wrap: an empty array whose lower bound is the lowest LONG has no upper bound.
    if (upper > std::numeric_limits<LONG>::max() || upper < std::numeric_limits<LONG>::min()) return DISP_E_OVERFLOW;
    *upperBound = static_cast<LONG>(upper);
    return S_OK;
}

HRESULT SafeArrayGetElement(SAFEARRAY* array, const LONG* indices, void* value) {
    if (!array || !indices || !value) return E_INVALIDARG;
    void* element = ElementAt(array, indices);
    if (!element) return DISP_E_BADINDEX;
    // The caller owns the string, reference or VARIANT it receives. Whatever `value` held before
    // is overwritten, not released.
    return CopyElement(array, element, value);
}

HRESULT SafeArrayPutElement(SAFEARRAY* array, const LONG* indices, const void* value) {
    if (!array || !indices) return E_INVALIDARG;
    // BSTR and interface elements are passed as the pointer itself (NULL allowed), the others
    // by the address of the value.
    BSTR text = nullptr;
    IUnknown* unknown = nullptr;
    const void* from = value;
    // The pointer is put into a local so that `from` is the address of an element in each case, as
    // CopyElement expects. The array stores its own copy or reference, and the caller keeps what
    // it passed in.
    if (array->fFeatures & FADF_BSTR) {
        text = static_cast<BSTR>(const_cast<void*>(value));
        from = &text;
    } else if (array->fFeatures & (FADF_UNKNOWN | FADF_DISPATCH)) {
        unknown = static_cast<IUnknown*>(const_cast<void*>(value));
        from = &unknown;
    } else if (!value) {
        return E_INVALIDARG;
    }
    void* element = ElementAt(array, indices);
    if (!element) return DISP_E_BADINDEX;
    // Copy first, so that a failed copy leaves the old element in place.
    alignas(VARIANT) unsigned char fresh[sizeof(VARIANT)] = {};
    // The largest element is a VARIANT, so `fresh` has room for any type. Copying before the
    // release below also covers a VARIANT stored onto itself.
    const HRESULT hr = CopyElement(array, from, fresh);
    if (FAILED(hr)) return hr;
    if (array->fFeatures & FADF_BSTR) {
        SysFreeString(*static_cast<BSTR*>(element));
    } else if (array->fFeatures & (FADF_UNKNOWN | FADF_DISPATCH)) {
        if (auto* old = *static_cast<IUnknown**>(element)) old->Release();
    } else if (array->fFeatures & FADF_VARIANT) {
        VariantClear(static_cast<VARIANT*>(element));
    }
    // Moves the bytes and with them the ownership, so `fresh` must not be released.
    std::memcpy(element, fresh, array->cbElements);
    return S_OK;
}
