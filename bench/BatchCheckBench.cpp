// `sinkwin-check --batch` on a generated file of a million results, next to the bare score code
// on the same results, in one run. Prints both rates in lines (codes) per second and their
// ratio (batch / bare).
#include "bench/GameResults.h"
#include "checker/CheckerCommandLine.h"
#include "common/ScoreCode.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kLines = 1'000'000;

const std::vector<GameResult>& Inputs() {
    static const std::vector<GameResult> inputs = makeGameResults(kLines, 7316);
    return inputs;
}

// The CSV file a ranking keeper would check: every 100th code is wrong.
class BatchFile {
public:
    BatchFile() {
        char name[] = "/tmp/sinkwin-batch-bench.XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0)
            return;
        m_path = name;
        std::FILE* file = fdopen(fd, "wb");
        std::fputs("level,score,erased,code\n", file);
        int i = 0;
        for (const GameResult& r : Inputs()) {
            std::string code = ScoreCode(r.level, r.score, r.erased);
            if (++i % 100 == 0)
                code[0] = code[0] == '0' ? '1' : '0';
            std::fprintf(file, "%d,%d,%d,%s\n", r.level, r.score, r.erased, code.c_str());
        }
        std::fclose(file);
    }
    ~BatchFile() {
        if (!m_path.empty())
            std::remove(m_path.c_str());
    }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

const BatchFile& File() {
    static const BatchFile file;
    return file;
}

void BM_ScoreCode(benchmark::State& state) {
    const std::vector<GameResult>& inputs = Inputs();
    std::size_t i = 0;
    for (auto _ : state) {
        const GameResult& r = inputs[i++ % inputs.size()];
        benchmark::DoNotOptimize(ScoreCode(r.level, r.score, r.erased));
    }
    state.SetItemsProcessed(state.iterations());
}

// The whole --batch path: read the file, parse, check, write the report (to /dev/null).
void BM_BatchFile(benchmark::State& state) {
    std::FILE* sink = std::fopen("/dev/null", "wb");
    const char* argv[] = {"sinkwin-check", "--batch", File().path().c_str()};
    for (auto _ : state) {
        const int status = CommandLine::run(3, argv, stdin, sink, sink);
        if (status != CommandLine::Wrong) { // every 100th line is wrong on purpose
            state.SkipWithError("unexpected exit status");
            break;
        }
    }
    std::fclose(sink);
    state.SetItemsProcessed(state.iterations() * kLines);
}

// Medians of several runs: the machine is shared, single runs wander.
BENCHMARK(BM_ScoreCode)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_BatchFile)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Console output as usual, plus the items per second of every run, for the ratio.
class RateReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> perSecond;

    double median(const std::string& benchmark) const {
        for (const auto& [name, rate] : perSecond)
            if (name.starts_with(benchmark + "/") && name.ends_with("_median"))
                return rate;
        return 0;
    }

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto items = run.counters.find("items_per_second");
            if (!run.error_occurred && items != run.counters.end())
                perSecond[run.benchmark_name()] = items->second;
        }
    }
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (File().path().empty()) {
        std::fprintf(stderr, "cannot write the batch file\n");
        return 1;
    }
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double bare = reporter.median("BM_ScoreCode");
    const double batch = reporter.median("BM_BatchFile");
    if (bare <= 0 || batch <= 0)
        return 1;
    std::printf("median: ScoreCode %.0f codes/s, --batch %.0f lines/s, ratio %.3f\n", bare, batch,
                batch / bare);
    return 0;
}
