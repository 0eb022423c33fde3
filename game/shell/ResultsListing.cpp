#include "game/shell/ResultsListing.h"

#include "common/CsvFields.h"
#include "common/CsvReader.h"
#include "common/GameRules.h"
#include "common/LevelNames.h"
#include "common/ResultCheck.h"
#include "common/ResultRanking.h"
#include "common/ResultsLogFormat.h"
#include "common/ScorePlausibility.h"
#include "game/core/SentLog.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::size_t kShownTimeBytes = 40;

enum Column { Level, Score, Erased, Code, Ended, Replay, kColumnCount };
static_assert(ResultsLogFormat::kColumns.size() == kColumnCount);

constexpr std::size_t kShownLeftOut = 10; // line numbers named; the rest are counted

struct Result {
    int level;
    int score;
    int erased;
    std::string code;
    std::string ended;
    std::string sent; // how it was handed in to a ranking, if it was
};

// How each replay was handed in, by the replay's name (the sent record beside the log).
using SentByReplay = std::unordered_map<std::string, std::string>;

// The time as the log gives it, made harmless for a terminal: control characters become '?',
// and a long text is cut (never inside a UTF-8 sequence).
std::string shownTime(std::string_view text) {
    std::size_t end = std::min(text.size(), kShownTimeBytes);
    while (end < text.size() && end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    std::string out(text.substr(0, end));
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return out;
}

// Collects the log's records: which field holds which column, the results that verify, and
// the lines of those that do not.
class Collector {
public:
    explicit Collector(SentByReplay sent) : m_sent(std::move(sent)) {}

    // False when the record is not the header of a results log: each of level, score, erased
    // and code once (any case, any order); ended and other columns are optional.
    bool header(const CsvReader::Record& record) {
        if (record.error())
            return false;
        m_fieldCount = record.count();
        std::array<bool, kColumnCount> seen{};
        for (std::size_t i = 0; i < record.count(); ++i) {
            for (std::size_t c = 0; c < kColumnCount; ++c) {
                if (!CsvFields::sameName(record.field(i), ResultsLogFormat::kColumns[c]))
                    continue;
                if (seen[c])
                    return false;
                seen[c] = true;
                m_fieldOf[c] = i;
            }
        }
        m_hasEnded = seen[Ended];
        m_hasReplay = seen[Replay];
        return seen[Level] && seen[Score] && seen[Erased] && seen[Code];
    }

    void add(const CsvReader::Record& record) {
        Result result{0, 0, 0, {}, {}, {}};
        std::string reason;
        const auto field = [&](Column c) { return record.field(m_fieldOf[c]); };
        const bool verified =
            !record.error() && record.count() == m_fieldCount &&
            ResultCheck::readNumber("level", field(Level), GameRules::kMinLevel,
                                    GameRules::kMaxLevel, &result.level, &reason) &&
            ResultCheck::readNumber("score", field(Score), ResultCheck::kMinScore,
                                    ResultCheck::kMaxScore, &result.score, &reason) &&
            ResultCheck::readNumber("erased", field(Erased), ResultCheck::kMinErased,
                                    ResultCheck::kMaxErased, &result.erased, &reason) &&
            ResultCheck::codeMatches(result.level, result.score, result.erased, field(Code)) &&
            ScorePlausibility::IsPlausible(result.level, result.score, result.erased);
        if (!verified) {
            if (m_leftOut.size() < kShownLeftOut)
                m_leftOut.push_back(record.line());
            ++m_leftOutCount;
            return;
        }
        result.code = std::string(field(Code));
        if (m_hasEnded)
            result.ended = shownTime(field(Ended));
        if (m_hasReplay)
            if (const auto sent = m_sent.find(std::string(CsvFields::trimmed(field(Replay))));
                sent != m_sent.end())
                result.sent = sent->second;
        m_results.push_back(std::move(result));
    }

    bool empty() const { return m_results.empty() && m_leftOutCount == 0; }

    // The listing: a table a level, then what was left out. Once only: it takes the results.
    std::string text(const std::string& where) {
        const auto standing = [](const Result& r) {
            return ResultRanking::Standing{r.score, r.erased};
        };
        std::vector<std::vector<Result>> byLevel(GameRules::kMaxLevel + 1);
        for (Result& r : m_results)
            byLevel[r.level].push_back(std::move(r));
        m_results.clear();
        for (auto& results : byLevel)
            ResultRanking::sortBestFirst(results, standing);

        // One set of column widths for every table, so they line up. The column `sent` is
        // there once a listed result was handed in to a ranking.
        std::array<std::size_t, 5> width = {4, 5, 6, 8, 5}; // rank, score, erased, code, ended
        bool anySent = false;
        for (const auto& results : byLevel) {
            width[0] = std::max(width[0], std::to_string(results.size()).size());
            for (const Result& r : results) {
                width[1] = std::max(width[1], std::to_string(r.score).size());
                width[2] = std::max(width[2], std::to_string(r.erased).size());
                width[3] = std::max(width[3], r.code.size());
                width[4] = std::max(width[4], r.ended.size());
                anySent = anySent || !r.sent.empty();
            }
        }
        const auto pad = [](std::string& out, std::string_view text, std::size_t w, bool right) {
            const std::string gap(w > text.size() ? w - text.size() : 0, ' ');
            out += right ? gap + std::string(text) : std::string(text) + gap;
        };

        std::string out;
        for (int level = GameRules::kMinLevel; level <= GameRules::kMaxLevel; ++level) {
            const std::vector<Result>& results = byLevel[level];
            if (results.empty())
                continue;
            out += '\n';
            out +=
                LevelNames::name(level).toStdString() + " (level " + std::to_string(level) + ")\n";
            pad(out, "rank", width[0], true);
            out += "  ";
            pad(out, "score", width[1], true);
            out += "  ";
            pad(out, "erased", width[2], true);
            out += "  ";
            pad(out, "code", width[3], false);
            out += "  ";
            if (anySent) {
                pad(out, "ended", width[4], false);
                out += "  sent";
            } else {
                out += "ended";
            }
            out += '\n';
            const std::vector<std::size_t> rankOf = ResultRanking::ranks(results, standing);
            for (std::size_t i = 0; i < results.size(); ++i) {
                const Result& r = results[i];
                pad(out, std::to_string(rankOf[i]), width[0], true);
                out += "  ";
                pad(out, std::to_string(r.score), width[1], true);
                out += "  ";
                pad(out, std::to_string(r.erased), width[2], true);
                out += "  ";
                pad(out, r.code, width[3], false);
                out += "  ";
                if (anySent) {
                    pad(out, r.ended, width[4], false);
                    out += "  ";
                    out += r.sent;
                } else {
                    out += r.ended;
                }
                while (!out.empty() && out.back() == ' ')
                    out.pop_back();
                out += '\n';
            }
        }
        if (m_leftOutCount > 0) {
            out += "\nLeft out, as they do not verify: " + std::to_string(m_leftOutCount) +
                   (m_leftOutCount == 1 ? " line (" : " lines (");
            for (std::size_t i = 0; i < m_leftOut.size(); ++i)
                out += (i ? ", " : "") + std::to_string(m_leftOut[i]);
            out += m_leftOutCount > m_leftOut.size() ? ", ...)" : ")";
            out += "; sinkwin-check --batch " + where + " says why.\n";
        }
        return out;
    }

private:
    SentByReplay m_sent;
    std::array<std::size_t, kColumnCount> m_fieldOf{};
    std::size_t m_fieldCount = 0;
    bool m_hasEnded = false;
    bool m_hasReplay = false;
    std::vector<Result> m_results;
    std::vector<std::size_t> m_leftOut; // the first lines left out
    std::size_t m_leftOutCount = 0;
};

// Closes the log on every way out.
class OpenFile {
public:
    explicit OpenFile(const QString& path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC)),
          m_error(m_fd < 0 ? errno : 0) {}
    ~OpenFile() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int fd() const { return m_fd; }
    int error() const { return m_error; } // why it did not open

private:
    int m_fd;
    int m_error;
};

int problem(std::FILE* err, const std::string& text) {
    std::fprintf(err, "sinkwin: %s\n", text.c_str());
    return 2;
}

} // namespace

namespace ResultsListing {

int print(const QString& path, std::FILE* out, std::FILE* err) {
    const std::string where = path.toStdString();
    const auto unreadable = [&](int error) {
        return problem(err, "cannot read the results log " + where + ": " + std::strerror(error));
    };
    std::string listing = "Results kept in " + where + "\n";
    // What was handed in where: a record that cannot be read costs only the column.
    std::vector<SentRecord> records;
    const SentLog sentLog(SentLog::besideLog(path));
    if (const QString trouble = sentLog.read(records); !trouble.isEmpty())
        std::fprintf(err, "sinkwin: %s\n", qPrintable(trouble));
    SentByReplay sent;
    const QHash<QString, SentRecord> best = SentLog::bestByReplay(records);
    for (auto it = best.cbegin(); it != best.cend(); ++it)
        sent.emplace(it.key().toStdString(), it->summary().toStdString());
    Collector collector(std::move(sent));
    const OpenFile log(path);
    if (log.fd() < 0 && log.error() != ENOENT)
        return unreadable(log.error());
    if (log.fd() >= 0) {
        // The log is read line by line: memory holds the results that verify, not the file.
        CsvReader reader(log.fd());
        CsvReader::Record record;
        if (reader.next(record)) {
            if (!collector.header(record))
                return problem(err, where + " is not a results log: its first line is not " +
                                        std::string(ResultsLogFormat::kHeader.substr(
                                            0, ResultsLogFormat::kHeader.size() - 1)));
            while (reader.next(record))
                collector.add(record);
        }
        if (reader.readFailed())
            return unreadable(reader.readError());
    }
    if (collector.empty())
        listing += "No results yet: every game you finish is kept there.\n";
    else
        listing += collector.text(where);

    if (std::fwrite(listing.data(), 1, listing.size(), out) != listing.size() ||
        std::fflush(out) != 0)
        return problem(err, std::string("cannot write the listing: ") + std::strerror(errno));
    return 0;
}

} // namespace ResultsListing
