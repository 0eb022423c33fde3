// The plausibility check per result: on results shaped like game results (a mix of plausible
// ones and others whose score no game at that level reaches), on huge erased counts, and with
// the reason text for implausible ones.
#include "bench/GameResults.h"
#include "common/ScorePlausibility.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

void GameLikeResults(benchmark::State& state) {
    const std::vector<GameResult> inputs = makeGameResults(1024, 617);
    std::size_t i = 0;
    for (auto _ : state) {
        const GameResult& r = inputs[i++ % inputs.size()];
        benchmark::DoNotOptimize(ScorePlausibility::IsPlausible(r.level, r.score, r.erased));
    }
}
BENCHMARK(GameLikeResults);

void HugeCounts(benchmark::State& state) {
    std::vector<GameResult> small = makeGameResults(1024, 618);
    std::size_t i = 0;
    for (auto _ : state) {
        const GameResult& r = small[i++ % small.size()];
        const std::int64_t erased = std::int64_t{r.erased} << 21;
        benchmark::DoNotOptimize(
            ScorePlausibility::IsPlausible(r.level, std::int64_t{r.score} << 21, erased));
    }
}
BENCHMARK(HugeCounts);

void CheckWithReasons(benchmark::State& state) {
    const std::vector<GameResult> inputs = makeGameResults(1024, 619);
    std::size_t i = 0;
    for (auto _ : state) {
        const GameResult& r = inputs[i++ % inputs.size()];
        benchmark::DoNotOptimize(ScorePlausibility::Check(r.level, r.score + 1, r.erased));
    }
}
BENCHMARK(CheckWithReasons);

} // namespace

BENCHMARK_MAIN();
