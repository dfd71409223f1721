// Putting a server's feed list into the master list: N new feeds into an empty list, and N new feeds
// on top of N already there, against the floor of appending the same entries to a vector.
#include <benchmark/benchmark.h>

#include <QString>
#include <vector>

#include "viewer/state/common.h"
#include "viewer/windows/acquire_dialog.h"

namespace {

QString Name(int i) { return QStringLiteral("Feed %1").arg(i); }
QString Url(int i) { return QStringLiteral("http://127.0.0.1/image.jpg?feed=Feed%20%1").arg(i); }

void AddNewFeeds(benchmark::State& state, int already) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    viewer::common = viewer::Common{};
    viewer::FeedNameIndex before(viewer::common);
    for (int i = 1; i <= already; ++i) viewer::AddOrUpdateFeed(Name(-i), Url(-i), before);
    state.ResumeTiming();
    viewer::FeedNameIndex names(viewer::common);  // as an acquisition makes it, over what is there
    for (int i = 1; i <= n; ++i) viewer::AddOrUpdateFeed(Name(i), Url(i), names);
    benchmark::DoNotOptimize(viewer::common.FeedCount);
  }
  state.SetComplexityN(n);
}

void BM_AddFeedsToAnEmptyList(benchmark::State& state) { AddNewFeeds(state, 0); }
void BM_AddFeedsOnTopOfAsMany(benchmark::State& state) { AddNewFeeds(state, static_cast<int>(state.range(0))); }

// The floor: the same entries appended without looking for a name.
void BM_AppendOnly(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::vector<viewer::FeedEntry> feeds(1);
    for (int i = 1; i <= n; ++i) feeds.push_back(viewer::FeedEntry{Name(i), Url(i), 0});
    benchmark::DoNotOptimize(feeds.data());
  }
  state.SetComplexityN(n);
}

}  // namespace

BENCHMARK(BM_AppendOnly)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_AddFeedsToAnEmptyList)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_AddFeedsOnTopOfAsMany)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
