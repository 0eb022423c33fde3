// Peak memory of `sinkwin-check --batch -` over a long generated stream of results: the
// checker runs as a child process reading a pipe, and its peak resident set size comes from
// the kernel when it ends.
//   bench_batch_rss SINKWIN_CHECK [--rows N] [--rank]     (default: 10 million rows)
#include "bench/GameResults.h"
#include "common/ScoreCode.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Builds 100,000 distinct CSV rows once and pipes them over and over into a child running the
// checker on standard input, with its output thrown away. The parent writes the header, then whole
// copies of the block, and for the last stretch only as many rows as are still owed. It then
// closes the pipe so the checker sees end of input, and reaps it with wait4. wait4 gives the
// child's exit status and peak resident set size, and the run time is taken from just before the
// fork.
constexpr std::size_t kDistinctRows = 100'000;

// A block of CSV rows that the stream repeats: every 100th code is wrong.
std::string rowBlock() {
    // Each row is "level,score,erased,code\n". The first character of every 100th code is flipped,
    // so that row no longer checks.
    std::string block;
    int i = 0;
    for (const GameResult& r : makePlayedResults(kDistinctRows, 7316)) {
        std::string code = ScoreCode(r.level, r.score, r.erased);
        if (++i % 100 == 0)
            code[0] = code[0] == '0' ? '1' : '0';
        block += std::to_string(r.level) + ',' + std::to_string(r.score) + ',' +
                 std::to_string(r.erased) + ',' + code + '\n';
    }
    return block;
}

// A pipe may take fewer bytes than asked, so this loops until everything is written. It returns
// false on a write error, such as when the reader has gone.
bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s SINKWIN_CHECK [--rows N] [--rank]\n", argv[0]);
        return 2;
    }
    const char* checker = argv[1];
    std::size_t rows = 10'000'000;
    bool rank = false;
    // A --rows with no value after it falls through to the unknown-argument branch and exits with
    // 2.
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rows") == 0 && i + 1 < argc)
            rows = std::strtoull(argv[++i], nullptr, 10);
        else if (std::strcmp(argv[i], "--rank") == 0)
            rank = true;
        else {
            std::fprintf(stderr, "unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    const std::string block = rowBlock();
    // With SIGPIPE ignored, a checker that quits early makes write fail instead of killing this
    // process.
    signal(SIGPIPE, SIG_IGN);

    int input[2];
    if (pipe(input) != 0)
        return 1;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        // In the child, the pipe's read end becomes standard input, and standard output and error
        // go to /dev/null.
        dup2(input[0], 0);
        dup2(null, 1);
        dup2(null, 2);
        ::close(input[0]);
        ::close(input[1]);
        if (rank)
            execl(checker, checker, "--batch", "-", "--rank", static_cast<char*>(nullptr));
        else
            execl(checker, checker, "--batch", "-", static_cast<char*>(nullptr));
        // Reached only if execl fails.
        _exit(127);
    }
    ::close(input[0]);

    const char header[] = "level,score,erased,code\n";
    // The header's size minus one leaves out the terminating NUL.
    bool written = writeAll(input[1], header, sizeof header - 1);
    std::size_t bytes = sizeof header - 1;
    std::size_t left = rows;
    while (written && left > 0) {
        const std::size_t n = std::min(left, kDistinctRows);
        std::size_t length = block.size();
        // This case comes only on the last pass. With 250,000 rows there are two whole blocks,
        // then n is 50,000, and length ends just after the 50,000th newline.
        if (n < kDistinctRows) { // the first n rows of the block
            length = 0;
            for (std::size_t k = 0; k < n; ++k)
                length = block.find('\n', length) + 1;
        }
        written = writeAll(input[1], block.data(), length);
        bytes += length;
        left -= n;
    }
    ::close(input[1]);

    int status = 0;
    rusage usage{};
    // On Linux ru_maxrss is in kilobytes, so it is divided by 1024 below to give megabytes.
    wait4(child, &status, 0, &usage);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The checker's own exit status is only printed, not judged: the rows it flags as wrong make
    // it non-zero anyway.
    if (!written || !WIFEXITED(status)) {
        std::fprintf(stderr, "the checker did not read the whole stream (status %d)\n", status);
        return 1;
    }
    std::printf("%zu rows (%.0f MB) through sinkwin-check --batch -%s: peak RSS %.1f MB, "
                "%.2f s, exit %d\n",
                rows, static_cast<double>(bytes) / 1e6, rank ? " --rank" : "",
                static_cast<double>(usage.ru_maxrss) / 1024.0, seconds, WEXITSTATUS(status));
    return 0;
}
