// The cost of late binding against the direct call it stands for, and of class creation
// through the registry against a plain factory call (compare the benchmarks of one run).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <ctime>

#include <filesystem>
#include <string>

#include "platform/com/com.h"
#include "platform/kernel/kernel.h"
#include "platform/registry/registry.h"

namespace {

constexpr IID IID_IAdder = GuidFromString("{0B0E0C00-0000-4000-8000-0000000ADD01}");
constexpr CLSID CLSID_Adder = GuidFromString("{0B0E0C00-0000-4000-8000-0000000ADD02}");
// The class of the platform tests' component module (tests/platform/component).
constexpr CLSID kCounterClass = GuidFromString("{5D1A4A1E-2B7C-4E11-9C0D-6A1F3E2B7C01}");

struct IAdder : IDispatch {
    virtual HRESULT Add(LONG a, LONG b, LONG* sum) = 0;
};

}  // namespace

ROVOVEZ_INTERFACE_IID(IAdder, IID_IAdder)

namespace {

const com::InterfaceDescription& DescribeAdder() {
    static const com::InterfaceDescription d{IID_IAdder,
                                             "IAdder",
                                             "IAdder Interface",
                                             {com::Method<&IAdder::Add>(1, "Add", "method Add", {"a", "b", "sum"})}};
    return d;
}

class Adder : public com::Object<Adder, com::DispatchImpl<IAdder, &DescribeAdder>> {
public:
    HRESULT Add(LONG a, LONG b, LONG* sum) override {
        *sum = a + b;
        return S_OK;
    }
};

const com::ClassEntry kClasses[] = {{CLSID_Adder, &Adder::CreateInstance}};

}  // namespace

ROVOVEZ_COM_MODULE(kClasses, false)

namespace {

IAdder* NewAdder() {
    IAdder* adder = nullptr;
    Adder::CreateInstance(nullptr, IID_IAdder, reinterpret_cast<void**>(&adder));
    return adder;
}

void BM_DirectCall(benchmark::State& state) {
    IAdder* adder = NewAdder();
    LONG sum = 0;
    for (auto _ : state) {
        adder->Add(static_cast<LONG>(state.iterations()), 2, &sum);
        benchmark::DoNotOptimize(sum);
    }
    adder->Release();
}
BENCHMARK(BM_DirectCall);

void BM_InvokeWithCoercion(benchmark::State& state) {
    IAdder* adder = NewAdder();
    LONG sum = 0;
    VARIANT args[3] = {};
    args[0].vt = VT_I4 | VT_BYREF;
    args[0].plVal = &sum;
    args[1].vt = VT_I2;  // coerced to LONG
    args[1].iVal = 2;
    args[2].vt = VT_I4;
    args[2].lVal = 40;
    DISPPARAMS params{args, nullptr, 3, 0};
    for (auto _ : state) {
        adder->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
        benchmark::DoNotOptimize(sum);
    }
    adder->Release();
}
BENCHMARK(BM_InvokeWithCoercion);

void BM_GetIDsOfNames(benchmark::State& state) {
    IAdder* adder = NewAdder();
    LPOLESTR name = const_cast<LPOLESTR>(u"ADD");
    DISPID id = 0;
    for (auto _ : state) {
        adder->GetIDsOfNames(IID_NULL, &name, 1, 0, &id);
        benchmark::DoNotOptimize(id);
    }
    adder->Release();
}
BENCHMARK(BM_GetIDsOfNames);

void BM_CreateThroughFactory(benchmark::State& state) {
    for (auto _ : state) {
        IUnknown* object = nullptr;
        Adder::CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&object));
        object->Release();
    }
}
BENCHMARK(BM_CreateThroughFactory);

// CoCreateInstance of the test component's class: the registry lookup, the loaded-module table
// and the module's factory, against the factory call alone above.
void BM_CoCreateInstance(benchmark::State& state) {
    const std::string folder = (std::filesystem::temp_directory_path() / "rovovez-bench-registry").string();
    std::filesystem::create_directories(folder);
    ::setenv("ROVOVEZ_REGISTRY_FILE", (folder + "/registry.txt").c_str(), 1);
    const std::string path = CORE_TEST_MODULE_DIR "/libCoreTestComponent.so";
    HMODULE module = LoadLibraryA(path.c_str());
    auto registerServer =
        module ? reinterpret_cast<DllRegisterServerFn>(GetProcAddress(module, "DllRegisterServer")) : nullptr;
    const bool registered = registerServer && SUCCEEDED(registerServer());
    // As long after registration as a viewer normally runs: the file is no longer recent, so the
    // registry serves it from its cache (a file written in the last two seconds is read again).
    const timespec anHourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    if (!registered || ::utimensat(AT_FDCWD, (folder + "/registry.txt").c_str(), anHourAgo, 0) != 0) {
        state.SkipWithError("the test component cannot be registered");
    } else {
        for (auto _ : state) {
            IUnknown* object = nullptr;
            if (FAILED(CoCreateInstance(kCounterClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                        reinterpret_cast<void**>(&object)))) {
                state.SkipWithError("CoCreateInstance failed");
                break;
            }
            object->Release();
        }
    }
    if (module) FreeLibrary(module);
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_CoCreateInstance);

}  // namespace

BENCHMARK_MAIN();
