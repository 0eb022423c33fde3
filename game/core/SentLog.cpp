/*
 * Keeps the record of results sent to rankings as a CSV file beside the results log.
 * SentRecord::of captures an outcome, and append writes it through LockedAppend, putting the
 * header first when the file is empty. read parses the file back by column names. bestByReplay
 * then folds the records to one per replay, with weight ranking ok above duplicate above anything
 * else.
 */
#include "game/core/SentLog.h"

#include "common/CsvFields.h"
#include "common/CsvReader.h"
#include "common/ResultsLogFormat.h"
#include "game/core/LockedAppend.h"

#include <QFile>
#include <QFileInfo>

#include <array>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

// These indexes address kColumns and read's lookup arrays. kColumnCount must stay last, because
// the arrays take their size from it.
enum Column { Replay, Ranking, Verdict, Standing, Id, Rank, Sent, kColumnCount };
constexpr std::array<std::string_view, kColumnCount> kColumns = {
    "replay", "ranking", "verdict", "standing", "id", "rank", "sent"};
// The header names the columns in the same order in which append writes the fields.
constexpr std::string_view kHeader = "replay,ranking,verdict,standing,id,rank,sent\n";
// A ranking's text is kept to this many characters, on one line.
constexpr int kMaxTextLength = 300;

// Text that came from a ranking (or a hand-edited file), fit for one CSV field and a terminal:
// control characters become spaces, a long text is cut.
QString oneLine(const QString& text) {
    // Unlike the ranking reader's cleaning, only control characters are replaced here; format
    // characters stay.
    QString out = text.left(kMaxTextLength);
    for (QChar& c : out)
        if (c.category() == QChar::Other_Control)
            c = u' ';
    return out.trimmed();
}

// Each value is cleaned by oneLine before it is added, so no line break comes from the text
// itself. The field is followed by a comma, or by a line feed when it is the last.
void appendField(std::string& out, const QString& value, bool last = false) {
    CsvFields::append(out, oneLine(value).toStdString());
    out += last ? '\n' : ',';
}

QString fieldText(std::string_view field) {
    return oneLine(QString::fromUtf8(field.data(), static_cast<qsizetype>(field.size())));
}

// Higher is better: stored, then stored before, then refused.
int weight(const SentRecord& record) {
    // Any verdict other than ok and duplicate weighs 0, the weight of a refusal.
    if (record.verdict == QLatin1String("ok"))
        return 2;
    return record.verdict == QLatin1String("duplicate") ? 1 : 0;
}

} // namespace

// sent is left empty here; append fills it in with the time of writing.
SentRecord SentRecord::of(const HandIn& game, const QString& ranking, const SendOutcome& outcome) {
    SentRecord record;
    record.replay = game.replayName;
    record.ranking = ranking;
    record.verdict = outcome.verdict;
    record.standing = outcome.standing;
    record.id = outcome.id;
    record.rank = outcome.rank;
    return record;
}

bool SentRecord::accepted() const {
    return weight(*this) > 0;
}

// Standing "verified", rank 4 and verdict ok give "verified #4". With no standing, they give "#4".
// A duplicate with neither gives "duplicate", and verdict "mismatch" gives "refused: mismatch".
QString SentRecord::summary() const {
    QString entry = standing;
    if (rank > 0)
        entry +=
            (entry.isEmpty() ? QStringLiteral("#") : QStringLiteral(" #")) + QString::number(rank);
    if (verdict == QLatin1String("ok"))
        return entry.isEmpty() ? verdict : entry;
    if (verdict == QLatin1String("duplicate"))
        return entry.isEmpty() ? verdict : verdict + QStringLiteral(", ") + entry;
    return QStringLiteral("refused: ") + verdict;
}

QString SentLog::besideLog(const QString& resultsLog) {
    return QFileInfo(resultsLog).absolutePath() + QStringLiteral("/sent.csv");
}

SentLog::SentLog(QString path) : m_path(std::move(path)) {}

// record is taken by value, so setting sent leaves the caller's copy alone. The line is built
// before the lock is taken, and only the choice of the header waits for it. headBytes is 0 because
// none of the file's start is needed.
QString SentLog::append(SentRecord record, const QDateTime& when) const {
    record.sent = QString::fromStdString(ResultsLogFormat::timeText(when));
    std::string line;
    appendField(line, record.replay);
    appendField(line, record.ranking);
    appendField(line, record.verdict);
    appendField(line, record.standing);
    appendField(line, record.id > 0 ? QString::number(record.id) : QString());
    appendField(line, record.rank > 0 ? QString::number(record.rank) : QString());
    appendField(line, record.sent, true);
    return LockedAppend::append(m_path, 0, [&](const LockedAppend::Before& before) {
        return before.empty ? std::string(kHeader) + line : line;
    });
}

QString SentLog::read(std::vector<SentRecord>& records) const {
    records.clear();
    // A missing file is not an error: it simply reads as no records.
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return {};
        return QStringLiteral("cannot read %1: %2")
            .arg(m_path, QString::fromLocal8Bit(std::strerror(errno)));
    }
    CsvReader reader(fd);
    CsvReader::Record record;
    std::array<std::size_t, kColumnCount> fieldOf{};
    std::array<bool, kColumnCount> seen{};
    bool header = true;
    while (reader.next(record)) {
        // A record the reader marks as faulty is skipped, even one that would have been the
        // header.
        if (record.error())
            continue;
        if (header) {
            // The columns by name, in whatever order the header gives them.
            header = false;
            // When a name appears twice, the first column holding it wins.
            for (std::size_t i = 0; i < record.count(); ++i)
                for (std::size_t c = 0; c < kColumnCount; ++c)
                    if (!seen[c] && CsvFields::sameName(record.field(i), kColumns[c])) {
                        seen[c] = true;
                        fieldOf[c] = i;
                    }
            // Without both a replay column and a verdict column, nothing more is read, and the
            // result is no records and no error.
            if (!seen[Replay] || !seen[Verdict])
                break;
            continue;
        }
        const auto field = [&](Column c) {
            // A column the header lacks reads as empty; a file without a rank column, for example,
            // gives rank 0 in every record.
            return seen[c] ? CsvFields::trimmed(record.field(fieldOf[c])) : std::string_view();
        };
        SentRecord r;
        r.replay = fieldText(field(Replay));
        r.ranking = fieldText(field(Ranking));
        r.verdict = fieldText(field(Verdict));
        r.standing = fieldText(field(Standing));
        // toLongLong and toInt give 0 for empty or non-numeric text, which matches what append
        // writes for none.
        r.id = fieldText(field(Id)).toLongLong();
        r.rank = fieldText(field(Rank)).toInt();
        r.sent = fieldText(field(Sent));
        // Rows without a replay or a verdict are dropped, as they cannot be matched to a result.
        if (r.replay.isEmpty() || r.verdict.isEmpty())
            continue;
        records.push_back(std::move(r));
    }
    // The reader's failure is taken before closing, and reported after the descriptor is closed.
    const bool failed = reader.readFailed();
    const int error = reader.readError();
    ::close(fd);
    if (failed)
        return QStringLiteral("cannot read %1: %2")
            .arg(m_path, QString::fromLocal8Bit(std::strerror(error)));
    return {};
}

QHash<QString, SentRecord> SentLog::bestByReplay(const std::vector<SentRecord>& records) {
    QHash<QString, SentRecord> best;
    for (const SentRecord& record : records) {
        const auto found = best.constFind(record.replay);
        // A later answer replaces an earlier one unless that one says more: a duplicate keeps the
        // rank the result was stored at, a refusal never hides a result stored.
        if (found == best.cend() || weight(record) >= weight(*found))
            best.insert(record.replay, record);
    }
    return best;
}
