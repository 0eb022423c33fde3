#include "checker/CheckerCommandLine.h"

#include "checker/BatchCheck.h"
#include "common/ResultCheck.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <sys/stat.h>

namespace CommandLine {
namespace {

constexpr char kVersion[] = "1.0.0.19";

constexpr char kHelp[] =
    "Usage:\n"
    "  sinkwin-check                                   open the checker window\n"
    "  sinkwin-check --level L --score S --erased E --code C\n"
    "  sinkwin-check --batch FILE [--rank]             FILE - reads standard input\n"
    "  sinkwin-check --help | --version\n"
    "\n"
    "Checks results of Sinkwin against their score codes.\n"
    "\n"
    "One result: prints \"ＯＫです (^-^)\" when the code matches and \"パスワードが違います "
    "(;_;)\"\n"
    "when it does not. Level 1 to 5, score 0 to 100000000, erased 0 to 100000; the code is\n"
    "compared exactly (8 lowercase hexadecimal characters).\n"
    "\n"
    "--batch reads CSV with the header level,score,erased,code (in any order; other columns,\n"
    "such as a ranking's names, are read and ignored) and writes\n"
    "  line,level,score,erased,code,verdict     (verdict: ok, wrong or invalid: <reason>)\n"
    "--rank writes instead the results that verified, best first (score, then erased count,\n"
    "both highest first, then input order; equal results share a rank):\n"
    "  rank,line,level,score,erased,code\n"
    "and reports the other lines on standard error.\n"
    "\n"
    "Exit status: 0 every result verified, 1 a code was wrong, 2 invalid input or unreadable\n"
    "file.\n";

struct Options {
    std::optional<std::string> level, score, erased, code, batch;
    bool rank = false;
    bool help = false;
    bool version = false;
};

void print(std::FILE* stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
}

// Parses the arguments; returns an error message, or an empty text.
std::string parse(int argc, const char* const* argv, Options& options) {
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
        if (target) {
            if (inlineValue) {
                *target = std::string(*inlineValue);
            } else if (i + 1 < argc) {
                *target = std::string(argv[++i]);
            } else {
                return std::string(arg) + " needs a value";
            }
            continue;
        }
        if (inlineValue)
            return std::string(arg) + " takes no value";
        if (arg == "--rank")
            options.rank = true;
        else if (arg == "--help" || arg == "-h")
            options.help = true;
        else if (arg == "--version")
            options.version = true;
        else
            return "unknown argument \"" + std::string(argv[i]) + "\"";
    }
    return {};
}

// The whole content of a stream, read straight into one buffer (in one piece when the size is
// known); its bytes are not initialised before they are read.
class Content {
public:
    bool read(std::FILE* stream) {
        std::size_t chunk = 1 << 16;
        struct stat info {};
        if (fstat(fileno(stream), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
            chunk = static_cast<std::size_t>(info.st_size) + 1;
        for (;;) {
            if (m_size + chunk > m_capacity)
                grow(m_size + chunk);
            const std::size_t n = std::fread(m_data.get() + m_size, 1, chunk, stream);
            m_size += n;
            if (n < chunk)
                return !std::ferror(stream);
            chunk = std::max(chunk, m_size);
        }
    }
    std::string_view text() const { return {m_data.get(), m_size}; }

private:
    void grow(std::size_t capacity) {
        std::unique_ptr<char[]> bigger(new char[capacity]);
        if (m_size > 0)
            std::memcpy(bigger.get(), m_data.get(), m_size);
        m_data = std::move(bigger);
        m_capacity = capacity;
    }
    std::unique_ptr<char[]> m_data;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

int runBatch(const Options& options, std::FILE* in, std::FILE* out, std::FILE* err) {
    Content content;
    const std::string& name = *options.batch;
    if (name == "-") {
        if (!content.read(in)) {
            print(err, "sinkwin-check: cannot read standard input\n");
            return Invalid;
        }
    } else {
        std::FILE* file = std::fopen(name.c_str(), "rb");
        const bool read = file && content.read(file);
        const int error = errno;
        if (file)
            std::fclose(file);
        if (!read) {
            print(err, "sinkwin-check: cannot read " + name + ": " + std::strerror(error) + "\n");
            return Invalid;
        }
    }
    BatchCheck batch(
        options.rank, [out](std::string_view piece) { print(out, piece); },
        [err](std::string_view piece) { print(err, piece); });
    const int result = batch.run(content.text());
    std::fflush(out);
    return result;
}

int runOne(const Options& options, std::FILE* out, std::FILE* err) {
    int level = 0, score = 0, erased = 0;
    std::string problem;
    bool valid = true;
    const auto read = [&](const char* name, const std::string& text, int min, int max, int* value) {
        if (!ResultCheck::readNumber(name, text, min, max, value, &problem)) {
            print(err, "sinkwin-check: " + problem + "\n");
            valid = false;
        }
    };
    read("level", *options.level, ResultCheck::kMinLevel, ResultCheck::kMaxLevel, &level);
    read("score", *options.score, ResultCheck::kMinScore, ResultCheck::kMaxScore, &score);
    read("erased", *options.erased, ResultCheck::kMinErased, ResultCheck::kMaxErased, &erased);
    if (!valid)
        return Invalid;
    const bool match = ResultCheck::codeMatches(level, score, erased, *options.code);
    print(out, match ? ResultCheck::kVerdictOk : ResultCheck::kVerdictWrong);
    print(out, "\n");
    return match ? Verified : Wrong;
}

} // namespace

bool wanted(int argc, const char* const* argv) {
    return argc > 1 && std::string_view(argv[1]).starts_with("--");
}

int run(int argc, const char* const* argv, std::FILE* in, std::FILE* out, std::FILE* err) {
    Options options;
    std::string problem = parse(argc, argv, options);
    if (problem.empty() && !options.help && !options.version) {
        const bool single = options.level || options.score || options.erased || options.code;
        if (options.batch && single)
            problem = "--batch cannot be combined with --level, --score, --erased or --code";
        else if (options.rank && !options.batch)
            problem = "--rank needs --batch";
        else if (!options.batch) {
            for (const auto& [given, name] :
                 {std::pair{&options.level, "--level"}, std::pair{&options.score, "--score"},
                  std::pair{&options.erased, "--erased"}, std::pair{&options.code, "--code"}})
                if (!*given) {
                    problem = std::string("missing ") + name;
                    break;
                }
        }
    }
    if (!problem.empty()) {
        print(err, "sinkwin-check: " + problem + "\nTry 'sinkwin-check --help'.\n");
        return Invalid;
    }
    if (options.help) {
        print(out, kHelp);
        return Verified;
    }
    if (options.version) {
        print(out, std::string("sinkwin-check ") + kVersion + "\n");
        return Verified;
    }
    return options.batch ? runBatch(options, in, out, err) : runOne(options, out, err);
}

} // namespace CommandLine
