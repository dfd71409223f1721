/*
 * Implements the counting component that the platform tests load: calls add to and read one total
 * held by the object, and a class table ties its class id to its creator, registry script and
 * category for the module.
 */
#include <atomic>

#include "tests/platform/component/counter.h"

namespace {

const com::InterfaceDescription& DescribeCounter() {
    return *DescribeCoreTestLibrary().FindInterface(IID_ICoreTestCounter);
}

class CoreTestCounter : public com::Object<CoreTestCounter, com::DispatchImpl<ICoreTestCounter, &DescribeCounter>> {
public:
    HRESULT Increment(LONG by) override {
        com::ModuleStateGuard guard(com::CurrentModule());
        count_ += by;
        return S_OK;
    }
    HRESULT get_Count(LONG* count) override {
        com::ModuleStateGuard guard(com::CurrentModule());
        if (!count) return E_POINTER;
        *count = count_;
        return S_OK;
    }

private:
    // Atomic, so increments from several threads are not lost; a new object counts from 0.
    std::atomic<LONG> count_{0};
};

const com::ClassEntry kClasses[] = {
    {CLSID_CoreTestCounter,
     &CoreTestCounter::CreateInstance,
     kCounterRegistryScript,
     {{CATID_CoreTestCounters, "Core test counters"}}},
};

}  // namespace

ROVOVEZ_COM_MODULE(kClasses, true)
