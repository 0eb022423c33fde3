#include "ranking/BoardCsv.h"

#include "common/CsvFields.h"
#include "common/CsvReader.h"
#include "ranking/RankingStore.h"
#include "ranking/ResultVerifier.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <optional>

namespace BoardCsv {
namespace {

enum Column { Level, Score, Erased, Code, Name, HandedIn, kColumns };
constexpr std::array<std::string_view, kColumns> kNames = {"level", "score", "erased",
                                                           "code",  "name",  "handed_in"};
constexpr std::size_t kRequired = Name + 1; // handed_in may be missing

std::string isoTime(std::int64_t seconds) {
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(Qt::ISODate).toStdString();
}

// A name the export writes as text a spreadsheet would run as a formula (one that starts with
// '=', '+', '-' or '@', or with a tab or carriage return) gets an apostrophe before it, which
// spreadsheets take to mean "text" and do not show. So that an import takes back exactly what
// was exported, a name that starts with an apostrophe gets one too, and the import drops the
// first apostrophe of every name.
constexpr std::string_view kFormulaStarts = "=+-@\t\r'";

std::string exportedName(const std::string& name) {
    if (!name.empty() && kFormulaStarts.find(name.front()) != std::string_view::npos)
        return '\'' + name;
    return name;
}

std::string_view importedName(std::string_view field) {
    std::string_view name = CsvFields::trimmed(field);
    if (!name.empty() && name.front() == '\'')
        name.remove_prefix(1);
    return name;
}

} // namespace

Summary importCsv(std::string_view csv, RankingStore& store, std::int64_t now) {
    Summary summary;
    CsvReader reader(csv);
    CsvReader::Record record;
    std::array<std::optional<std::size_t>, kColumns> columnOf;
    if (reader.next(record) && !record.error()) {
        for (std::size_t i = 0; i < record.count(); ++i)
            for (std::size_t c = 0; c < kColumns; ++c)
                if (CsvFields::sameName(record.field(i), kNames[c]) && !columnOf[c])
                    columnOf[c] = i;
    }
    for (std::size_t c = 0; c < kRequired; ++c) {
        if (!columnOf[c]) {
            summary.refused.push_back({1, "invalid: the first line must name the columns "
                                          "level,score,erased,code,name (and handed_in)"});
            return summary;
        }
    }
    while (reader.next(record)) {
        if (record.error()) {
            summary.refused.push_back({record.line(), std::string("invalid: ") + record.error()});
            continue;
        }
        const auto value = [&](Column c) {
            return columnOf[c] ? record.field(*columnOf[c]) : std::string_view();
        };
        const ResultVerifier::Outcome outcome = ResultVerifier::verify(
            {value(Level), value(Score), value(Erased), value(Code), importedName(value(Name))});
        if (outcome.verdict != ResultVerifier::Verdict::Ok) {
            std::string verdict = ResultVerifier::verdictName(outcome.verdict);
            if (!outcome.reason.empty())
                verdict += ": " + outcome.reason;
            summary.refused.push_back({record.line(), verdict});
            continue;
        }
        std::int64_t handedIn = now;
        const std::string_view time = CsvFields::trimmed(value(HandedIn));
        if (!time.empty()) {
            const QDateTime parsed = QDateTime::fromString(
                QString::fromUtf8(time.data(), qsizetype(time.size())), Qt::ISODate);
            if (parsed.isValid())
                handedIn = parsed.toSecsSinceEpoch();
        }
        if (store.add(outcome.result, handedIn).duplicate())
            ++summary.duplicates;
        else
            ++summary.stored;
    }
    return summary;
}

std::string exportCsv(RankingStore& store) {
    std::string csv = "level,score,erased,code,name,handed_in,standing\n";
    store.forEach([&](const BoardEntry& entry) {
        const Submission& r = entry.result;
        csv += std::to_string(r.level) + ',' + std::to_string(r.score) + ',' +
               std::to_string(r.erased) + ',';
        CsvFields::append(csv, r.code);
        csv += ',';
        CsvFields::append(csv, exportedName(r.name));
        csv += ',' + isoTime(entry.handedIn) + ',' + standingName(entry.standing) + '\n';
    });
    return csv;
}

} // namespace BoardCsv
