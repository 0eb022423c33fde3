/*
 * Implements the command line. run first confirms standard output is open, then runChecked parses
 * the arguments into Options, checks how they combine, and dispatches to help, version, a replay
 * check, a batch check or a single result. Standard output goes through Output, which keeps the
 * first write error; run flushes it at the end and turns a write failure or std::bad_alloc into
 * Invalid with a message on err. Messages to err go through print, and their failures are ignored.
 * Each path returns Verified, Wrong or Invalid as the exit code.
 */
#include "checker/CheckerCommandLine.h"

#include "checker/BatchCheck.h"
#include "common/CsvFields.h"
#include "common/CsvReader.h"
#include "common/GameRules.h"
#include "common/ResultCheck.h"
#include "model/Replay.h"
#include "model/ReplayCheck.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

namespace CommandLine {
namespace {

// Printed by --version; it has the same value as CSinkwinCheckApp::kVersion but is a separate
// constant.
constexpr char kVersion[] = "1.0.0.19";

// The help text before and after the ranges (helpText puts them in).
constexpr char kHelpHead[] =
    "Usage:\n"
    "  sinkwin-check                                   open the checker window\n"
    "  sinkwin-check --level L --score S --erased E --code C\n"
    "  sinkwin-check --batch FILE [--rank]             FILE - reads standard input\n"
    "  sinkwin-check --replay FILE                     FILE - reads standard input\n"
    "  sinkwin-check -h | --help | --version\n"
    "\n"
    "Checks results of Sinkwin against their score codes.\n"
    "\n"
    "One result: prints \"ＯＫです (^-^)\" when the code matches and \"パスワードが違います "
    "(;_;)\"\n"
    "when it does not. ";
// Starts with ", each written" because helpText puts the ranges sentence between head and tail.
constexpr char kHelpTail[] =
    ", each written\n"
    "in digits (spaces around them are allowed, nothing else); the code is compared exactly\n"
    "(8 lowercase hexadecimal characters). A result whose code matches but that no game can\n"
    "produce (different results can share a code) gets \"implausible: <reason>\" instead;\n"
    "the checker's window, by design, judges by the code alone.\n"
    "\n"
    "--batch reads CSV with the header level,score,erased,code (in any order; other columns,\n"
    "such as a ranking's names, are read and ignored; one result a line) and writes\n"
    "  line,level,score,erased,code,verdict\n"
    "with the verdict ok, wrong, implausible: <reason> or invalid: <reason>.\n"
    "A field that a spreadsheet would take for a formula (starting with = + - @, a tab or a\n"
    "carriage return) is written with an apostrophe in front. A line longer than 64 KiB is\n"
    "invalid: line too long.\n"
    "--rank writes instead the results that verified, best first (score, then erased count,\n"
    "both highest first, then input order; equal results share a rank):\n"
    "  rank,line,level,score,erased,code\n"
    "and reports the other lines on standard error; an implausible result is never ranked.\n"
    "\n"
    "--replay plays a replay file (a game as the game recorded it, gzip-compressed text) through\n"
    "the game's rules and writes\n"
    "  level,score,erased,code,verdict\n"
    "with the result the replay reports and the verdict verified (its game plays to exactly that\n"
    "result) or invalid: <reason>, naming the tick (no game of ours can play like that: an erase\n"
    "of a dialog not on the screen, a window size no font gives, ticks faster than the game's\n"
    "timer, a result that is not the game's, ...). A file that is not a replay, is damaged or\n"
    "larger than 2 MiB is unreadable: one line on standard error.\n"
    "\n"
    "Any other argument is an error. Exit status: 0 every result verified (the replay verified),\n"
    "1 a result was wrong or implausible (the replay invalid), 2 invalid input or arguments, an\n"
    "unreadable file or replay, output that could not be written, or no memory left.\n";

// rangeText(1, 9) gives "1 to 9".
std::string rangeText(int min, int max) {
    return std::to_string(min) + " to " + std::to_string(max);
}

// The help, with the ranges the checker reads numbers in.
std::string helpText() {
    // The ranges come from the same constants that runOne and BatchCheck pass to readNumber, so
    // the help states the limits actually checked.
    return std::string(kHelpHead) + "Level " +
           rangeText(GameRules::kMinLevel, GameRules::kMaxLevel) + ", score " +
           rangeText(ResultCheck::kMinScore, ResultCheck::kMaxScore) + ", erased " +
           rangeText(ResultCheck::kMinErased, ResultCheck::kMaxErased) + kHelpTail;
}

// Value options stay empty until given; parse uses that to detect a repeat, and problemWith uses
// it to detect a missing one.
struct Options {
    std::optional<std::string> level, score, erased, code, batch, replay;
    bool rank = false;
    bool help = false;
    bool version = false;
};

// Standard output as the command line writes it: the first failure is kept, with its errno,
// and everything after it is dropped.
class Output {
public:
    explicit Output(std::FILE* stream) : m_stream(stream) {}

    // After the first failure nothing more is written and false is returned, which BatchCheck's
    // sink passes on to end the run. errno is cleared first so that a short write without an errno
    // is recorded as EIO.
    bool write(std::string_view text) {
        errno = 0;
        if (m_error == 0 && std::fwrite(text.data(), 1, text.size(), m_stream) != text.size())
            m_error = errno != 0 ? errno : EIO;
        return m_error == 0;
    }
    // Flushes; true when everything written so far reached the file.
    bool finish() {
        errno = 0;
        // ferror also catches an earlier buffered write that failed without fwrite reporting it.
        if (m_error == 0 && (std::fflush(m_stream) != 0 || std::ferror(m_stream)))
            m_error = errno != 0 ? errno : EIO;
        return m_error == 0;
    }
    int error() const { return m_error; }

private:
    std::FILE* m_stream;
    int m_error = 0;
};

// Failures writing to err are not checked.
void print(std::FILE* stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
}

// Parses the arguments; returns an error message, or an empty text.
std::string parse(int argc, const char* const* argv, Options& options) {
    // Only an argument starting with "--" splits at '=': "--score=5" gives --score with value 5,
    // while "-h=x" stays whole and is unknown.
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        std::optional<std::string_view> inlineValue;
        if (const std::size_t equals = arg.find('=');
            arg.starts_with("--") && equals != std::string_view::npos) {
            inlineValue = arg.substr(equals + 1);
            arg = arg.substr(0, equals);
        }
        std::optional<std::string>* target = nullptr;
        if (arg == "--level")
            target = &options.level;
        else if (arg == "--score")
            target = &options.score;
        else if (arg == "--erased")
            target = &options.erased;
        else if (arg == "--code")
            target = &options.code;
        else if (arg == "--batch")
            target = &options.batch;
        else if (arg == "--replay")
            target = &options.replay;
        // A value option takes its inline value, otherwise the next argument whatever it is, so
        // "--batch --rank" names a file called --rank.
        if (target) {
            if (*target)
                return std::string(arg) + " is given twice";
            if (inlineValue)
                *target = std::string(*inlineValue);
            else if (i + 1 < argc)
                *target = std::string(argv[++i]);
            else
                return std::string(arg) + " needs a value";
            continue;
        }
        // Catches a flag given a value, such as --rank=1.
        if (inlineValue)
            return std::string(arg) + " takes no value";
        bool* flag = nullptr;
        if (arg == "--rank")
            flag = &options.rank;
        else if (arg == "--help" || arg == "-h")
            flag = &options.help;
        else if (arg == "--version")
            flag = &options.version;
        if (flag) {
            if (*flag)
                return std::string(arg) + " is given twice";
            *flag = true;
            continue;
        }
        // A lone "-" is reported as unexpected, since standard input is named only as the value of
        // --batch or --replay.
        if (arg.starts_with("-") && arg != "-")
            return "unknown option \"" + std::string(arg) + "\"";
        return "unexpected argument \"" + std::string(arg) +
               "\" (a file to check goes after --batch or --replay)";
    }
    return {};
}

std::string problemWith(const Options& options) {
    // Help and version skip every combination check.
    if (options.help || options.version)
        return {};
    const bool single = options.level || options.score || options.erased || options.code;
    if (options.replay && (options.batch || single || options.rank))
        return "--replay cannot be combined with --batch, --rank, --level, --score, --erased or "
               "--code";
    if (options.batch && single)
        return "--batch cannot be combined with --level, --score, --erased or --code";
    if (options.rank && !options.batch)
        return "--rank needs --batch";
    // A single result needs all four values.
    if (!options.batch && !options.replay) {
        for (const auto& [given, name] :
             {std::pair{&options.level, "--level"}, std::pair{&options.score, "--score"},
              std::pair{&options.erased, "--erased"}, std::pair{&options.code, "--code"}})
            if (!*given)
                return std::string("missing ") + name;
    }
    return {};
}

// Standard input is read through its descriptor and never closed; a named file is opened with
// O_CLOEXEC and closed after the run.
int runBatch(const Options& options, std::FILE* in, Output& out, std::FILE* err) {
    const std::string& name = *options.batch;
    const bool standardInput = name == "-";
    const int fd = standardInput ? fileno(in) : ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        print(err, "sinkwin-check: cannot read " + name + ": " + std::strerror(errno) + "\n");
        return Invalid;
    }
    CsvReader reader(fd);
    BatchCheck batch(
        options.rank, [&out](std::string_view piece) { return out.write(piece); },
        [err](std::string_view piece) {
            // This sink always returns true, so problem lines never end a run.
            print(err, piece);
            return true;
        });
    int result = batch.run(reader);
    // A reader failure overrides BatchCheck's code with Invalid; that is why BatchCheck withholds
    // its header message when the reader failed.
    if (reader.readFailed()) {
        print(err, "sinkwin-check: cannot read " +
                       (standardInput ? std::string("standard input") : name) + ": " +
                       std::strerror(reader.readError()) + "\n");
        result = Invalid;
    }
    if (!standardInput)
        ::close(fd);
    return result;
}

// Reads all of `fd`, but never more than `limit` bytes: a larger input is cut there. Returns
// false (errno set) when reading failed.
bool readAtMost(int fd, qsizetype limit, QByteArray& data) {
    // data grows by at most 64 KiB at a time and each read fills the new tail, so data.size() is
    // always the count of bytes read. For limit 100 and a 300-byte file, reads stop at 100 bytes.
    data.clear();
    while (data.size() < limit) {
        const qsizetype at = data.size();
        data.resize(std::min<qsizetype>(limit, at + 64 * 1024));
        const ssize_t got =
            ::read(fd, data.data() + at, static_cast<std::size_t>(data.size() - at));
        // An interrupted read is retried after dropping the unfilled tail.
        if (got < 0 && errno == EINTR) {
            data.resize(at);
            continue;
        }
        // A read of 0 is end of input, a success; a negative read is a failure with errno set.
        if (got <= 0) {
            data.resize(at);
            return got == 0;
        }
        data.resize(at + got);
    }
    return true;
}

int runReplay(const Options& options, std::FILE* in, Output& out, std::FILE* err) {
    const std::string& name = *options.replay;
    const bool standardInput = name == "-";
    const std::string shownName = standardInput ? std::string("standard input") : name;
    const int fd = standardInput ? fileno(in) : ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        print(err, "sinkwin-check: cannot read " + name + ": " + std::strerror(errno) + "\n");
        return Invalid;
    }
    // One byte more than a replay may have, so that a larger file is refused as such.
    QByteArray file;
    const bool read = readAtMost(fd, ReplayFormat::kMaxFileBytes + 1, file);
    // errno is saved before close can change it.
    const int readError = errno;
    if (!standardInput)
        ::close(fd);
    if (!read) {
        print(err,
              "sinkwin-check: cannot read " + shownName + ": " + std::strerror(readError) + "\n");
        return Invalid;
    }

    Replay replay;
    QString error;
    // ReplayFormat::read decides what counts as a replay, including a file of kMaxFileBytes + 1
    // bytes; its message goes to err as one line.
    if (!ReplayFormat::read(file, replay, error)) {
        print(err, "sinkwin-check: " + shownName + ": " + error.toStdString() + "\n");
        return Invalid;
    }
    const ReplayCheck check = ReplayCheck::verify(replay);
    const bool verified = check.verdict == ReplayCheck::Verdict::Verified;
    // The result as the replay reports it (verified: as its game plays to it).
    std::string line = std::to_string(replay.level) + ',' + std::to_string(replay.score) + ',' +
                       std::to_string(replay.erased) + ',';
    // The code comes from the file, so it is echoed with formula guarding; the numbers are written
    // from ints and need none.
    BatchCheck::appendEchoed(line, replay.code.toStdString());
    line += ',';
    if (verified)
        line += "verified";
    else
        CsvFields::append(line, "invalid: " + check.reason.toStdString());
    // The header and the line go out as one piece, and a write failure surfaces when run calls
    // finish.
    out.write("level,score,erased,code,verdict\n" + line + '\n');
    return verified ? Verified : Wrong;
}

int runOne(const Options& options, Output& out, std::FILE* err) {
    // All three numbers are read even after one fails, so each bad number gets its own message.
    int level = 0, score = 0, erased = 0;
    std::string problem;
    bool valid = true;
    const auto read = [&](const char* name, const std::string& text, int min, int max, int* value) {
        if (!ResultCheck::readNumber(name, text, min, max, value, &problem)) {
            print(err, "sinkwin-check: " + problem + "\n");
            valid = false;
        }
    };
    read("level", *options.level, GameRules::kMinLevel, GameRules::kMaxLevel, &level);
    read("score", *options.score, ResultCheck::kMinScore, ResultCheck::kMaxScore, &score);
    read("erased", *options.erased, ResultCheck::kMinErased, ResultCheck::kMaxErased, &erased);
    if (!valid)
        return Invalid;
    std::string reason;
    switch (ResultCheck::verify(level, score, erased, *options.code, &reason)) {
    case ResultCheck::Verdict::Ok:
        out.write(std::string(ResultCheck::kVerdictOk) + "\n");
        return Verified;
    case ResultCheck::Verdict::Implausible:
        out.write(ResultCheck::kImplausiblePrefix + reason + "\n");
        return Wrong;
    // Wrong leaves the switch to print kVerdictWrong below it.
    case ResultCheck::Verdict::Wrong:
        break;
    }
    out.write(std::string(ResultCheck::kVerdictWrong) + "\n");
    return Wrong;
}

int runChecked(int argc, const char* const* argv, std::FILE* in, Output& out, std::FILE* err) {
    Options options;
    std::string problem = parse(argc, argv, options);
    // The combination is checked only when parsing succeeded, so exactly one message is printed.
    if (problem.empty())
        problem = problemWith(options);
    if (!problem.empty()) {
        print(err, "sinkwin-check: " + problem + "; try sinkwin-check --help\n");
        return Invalid;
    }
    if (options.help) {
        out.write(helpText());
        return Verified;
    }
    if (options.version) {
        out.write(std::string("sinkwin-check ") + kVersion + "\n");
        return Verified;
    }
    if (options.replay)
        return runReplay(options, in, out, err);
    return options.batch ? runBatch(options, in, out, err) : runOne(options, out, err);
}

} // namespace

bool wanted(int argc, const char* const* /*argv*/) {
    // argv is not examined; any argument at all selects the command line.
    return argc > 1;
}

int run(int argc, const char* const* argv, std::FILE* in, std::FILE* out, std::FILE* err) {
    Output output(out);
    int result = Invalid;
    try {
        // A closed standard output could be taken over by the file opened for reading.
        if (::fcntl(fileno(out), F_GETFD) < 0) {
            std::fputs("sinkwin-check: cannot write standard output: it is closed\n", err);
            return Invalid;
        }
        result = runChecked(argc, argv, in, output, err);
    } catch (const std::bad_alloc&) {
        std::fputs("sinkwin-check: out of memory\n", err);
        return Invalid;
    }
    // finish runs whatever code the run returned, and a write failure replaces that code with
    // Invalid.
    if (!output.finish()) {
        std::fputs("sinkwin-check: cannot write standard output: ", err);
        std::fputs(std::strerror(output.error()), err);
        std::fputs("\n", err);
        return Invalid;
    }
    return result;
}

} // namespace CommandLine
