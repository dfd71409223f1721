// Image calls per second for a 60 KB picture from the loopback camera, against a plain libcurl
// easy-handle loop making the same GETs to the same server in the same run. The ratios of the
// median rates are printed at the end; ImageSource should reach at least 0.9 of the plain loop.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "interfaces/krimgsource_http.h"
#include "platform/com/com.h"
#include "platform/inet/internet.h"
#include "platform/kernel/kernel.h"
#include "tests/support/camera_server.h"

namespace {

using rovovez::test::CameraServer;

CameraServer& Camera()
{
    static CameraServer camera;
    static const bool pictureSet = (camera.SetPicture(CameraServer::Pattern(61440)), true);
    (void)pictureSet;
    return camera;
}

// The source is made through the module's own class factory: no registry is needed for timing.
IKRImgSource_HTTP* CreateSource()
{
    HMODULE module = LoadLibraryA("Orvisca.dll");
    if (!module) return nullptr;
    auto getClassObject = reinterpret_cast<DllGetClassObjectFn>(GetProcAddress(module, "DllGetClassObject"));
    IClassFactory* factory = nullptr;
    if (!getClassObject || FAILED(getClassObject(CLSID_KRImgSource_HTTP, IID_IClassFactory,
                                                 reinterpret_cast<void**>(&factory))))
        return nullptr;
    IKRImgSource_HTTP* source = nullptr;
    factory->CreateInstance(nullptr, IID_IKRImgSource_HTTP, reinterpret_cast<void**>(&source));
    factory->Release();
    return source;
}

// Image calls on one registered source. With releaseTimed the consumer's release of each picture
// array is timed too; without, only the Image call is.
void FetchImages(benchmark::State& state, bool releaseTimed)
{
    IKRImgSource_HTTP* source = CreateSource();
    if (!source) {
        state.SkipWithError("cannot create the image source (libOrvisca.so in ROVOVEZ_BIN_DIR?)");
        return;
    }
    source->Initialise();
    VARIANT feed;
    VariantInit(&feed);
    feed.vt = VT_BSTR;
    feed.bstrVal = BstrFromUtf8(Camera().Url("/image.jpg"));
    source->RegisterFeed(&feed);
    VariantClear(&feed);
    std::size_t bytes = 0;
    for (auto _ : state) {
        VARIANT picture;
        VariantInit(&picture);
        source->get_Image(&picture);
        if (!picture.parray) {
            state.SkipWithError("no picture");
            break;
        }
        bytes += picture.parray->rgsabound[0].cElements;
        if (!releaseTimed) state.PauseTiming();
        VariantClear(&picture);
        if (!releaseTimed) state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    source->UnregisterFeed();
    source->Release();
}

void ImageSource(benchmark::State& state) { FetchImages(state, false); }
void ImageSourceWithRelease(benchmark::State& state) { FetchImages(state, true); }

std::size_t Collect(char* data, std::size_t size, std::size_t count, void* body)
{
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

void PlainCurlLoop(benchmark::State& state)
{
    CURL* easy = curl_easy_init();
    const std::string url = Camera().Url("/image.jpg");
    std::string body;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    std::size_t bytes = 0;
    for (auto _ : state) {
        body.clear();
        if (curl_easy_perform(easy) != CURLE_OK) {
            state.SkipWithError("plain GET failed");
            break;
        }
        bytes += body.size();
        benchmark::DoNotOptimize(body.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    curl_easy_cleanup(easy);
}

// The HTTP layer alone, without the component around it.
void HttpRequestLoop(benchmark::State& state)
{
    inet::InternetSession session("bench");
    auto connection = session.GetHttpConnection("127.0.0.1", Camera().Port(), "", "");
    const inet::RequestOptions options{{"*/*"}, "HTTP/1.1", inet::Reload | inet::KeepConnection};
    std::vector<char> buffer(1 << 20);
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto request = connection->OpenRequest("GET", "/image.jpg", options);
        request->SendRequest();
        std::size_t size = 0;
        while (std::size_t n = request->Read(buffer.data() + size, 32768)) size += n;
        bytes += size;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

// Repeated so that the ratio rests on medians: other work on the machine moves single runs.
BENCHMARK(ImageSource)->MinTime(0.5)->Repetitions(7);
BENCHMARK(ImageSourceWithRelease)->MinTime(0.5)->Repetitions(7);
BENCHMARK(HttpRequestLoop)->MinTime(0.5)->Repetitions(7);
BENCHMARK(PlainCurlLoop)->MinTime(0.5)->Repetitions(7);

// Prints each loop's median rate as a share of the plain loop's.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medianTimes_[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto plain = medianTimes_.find("PlainCurlLoop");
        if (plain == medianTimes_.end()) return;
        for (const char* name : {"ImageSource", "ImageSourceWithRelease", "HttpRequestLoop"}) {
            const auto found = medianTimes_.find(name);
            if (found != medianTimes_.end())
                std::cout << name << " / PlainCurlLoop rate: " << plain->second / found->second << "\n";
        }
    }

private:
    std::map<std::string, double> medianTimes_;
};

} // namespace

int main(int argc, char** argv)
{
    setenv("ROVOVEZ_BIN_DIR", ROVOVEZ_BIN_DIR_PATH, 0);
    // Interleaved repetitions: a change of machine load then touches every loop alike.
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
