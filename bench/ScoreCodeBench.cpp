// The score code against the same job done with snprintf and OpenSSL's MD5, on the same
// inputs. Prints both times per code and their ratio (ours / OpenSSL).
#include "bench/GameResults.h"
#include "common/ScoreCode.h"

#include <benchmark/benchmark.h>
#include <openssl/md5.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// Checks first that ScoreCode and a copy built from snprintf and OpenSSL's MD5 give the same code
// for 1024 seeded results, then times both, cycling through those inputs. The copy writes the two
// score-code numbers, the level, the score and the erased count as one run of decimal digits. It
// hashes that text and keeps the first four digest bytes as eight lowercase hex digits. The
// reporter keeps the console output and records each benchmark's CPU time per code, from which
// main prints ours / OpenSSL.
const std::vector<GameResult>& Inputs() {
    static const std::vector<GameResult> inputs = makeGameResults(1024, 617);
    return inputs;
}

std::string OpenSslScoreCode(int level, int score, int erased) {
    // 64 bytes holds five ints, each at most 11 characters including a sign.
    char text[64];
    const int length = std::snprintf(text, sizeof text, "%d%d%d%d%d", kScoreCodeFirstNumber,
                                     kScoreCodeSecondNumber, level, score, erased);
    unsigned char digest[MD5_DIGEST_LENGTH];
    MD5(reinterpret_cast<const unsigned char*>(text), static_cast<std::size_t>(length), digest);
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string code(8, '0');
    for (int i = 0; i < 4; ++i) {
        // The high nibble comes first, so the byte 0x3a gives "3a".
        code[2 * i] = kDigits[digest[i] >> 4];
        code[2 * i + 1] = kDigits[digest[i] & 0x0f];
    }
    return code;
}

// Both benchmarks share this loop through the function-pointer parameter, and DoNotOptimize keeps
// the returned string from being discarded.
template <std::string (*Code)(int, int, int)> void Run(benchmark::State& state) {
    const std::vector<GameResult>& inputs = Inputs();
    std::size_t i = 0;
    for (auto _ : state) {
        const GameResult& r = inputs[i++ % inputs.size()];
        benchmark::DoNotOptimize(Code(r.level, r.score, r.erased));
    }
}

void BM_ScoreCode(benchmark::State& state) {
    Run<ScoreCode>(state);
}
void BM_SnprintfOpenSslMd5(benchmark::State& state) {
    Run<OpenSslScoreCode>(state);
}

BENCHMARK(BM_ScoreCode);
BENCHMARK(BM_SnprintfOpenSslMd5);

// Console output as usual, plus the CPU time per code of each benchmark for the ratio: the
// median when repetitions are asked for, otherwise the one run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> nanoseconds;

    RatioReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // With repetitions, only the median aggregate is kept, and the individual repetitions
            // are ignored.
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (single || median) {
                // The adjusted CPU time is in the run's time unit, so dividing by the unit
                // multiplier gives seconds, and times 1e9 gives nanoseconds.
                nanoseconds[run.run_name.function_name] =
                    run.GetAdjustedCPUTime() * 1e9 /
                    benchmark::GetTimeUnitMultiplier(run.time_unit);
            }
        }
    }
};

} // namespace

int main(int argc, char** argv) {
    // Both paths must agree before their times mean anything.
    for (const GameResult& r : Inputs()) {
        if (ScoreCode(r.level, r.score, r.erased) != OpenSslScoreCode(r.level, r.score, r.erased)) {
            std::fprintf(stderr, "score codes differ for %d %d %d\n", r.level, r.score, r.erased);
            return 1;
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto ours = reporter.nanoseconds.find("BM_ScoreCode");
    const auto openssl = reporter.nanoseconds.find("BM_SnprintfOpenSslMd5");
    // If a benchmark filter left one of the two out, no ratio is printed and the exit status is
    // still 0.
    if (ours != reporter.nanoseconds.end() && openssl != reporter.nanoseconds.end()) {
        std::printf("ScoreCode %.1f ns, snprintf + OpenSSL MD5 %.1f ns, ratio %.3f\n", ours->second,
                    openssl->second, ours->second / openssl->second);
    }
    return 0;
}
