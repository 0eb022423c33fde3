/*
 * Tests two stores kept on disk: the log of what a ranking answered to each sent replay (SentLog)
 * and the player name in sinkwin.conf (SinkwinConf). Before each test, init empties a temporary
 * folder and points XDG_CONFIG_HOME into it, so SinkwinConf works on confPath. The tests that
 * expect a write to fail first take away write permission. They then make the call inside an
 * UnprivilegedFiles scope and compare the file's bytes before and after.
 */
#include "game/core/SentLog.h"
#include "game/core/SinkwinConf.h"
#include "tests/support/UnprivilegedFiles.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

namespace {

// A file that cannot be opened reads as an empty array, so a missing file compares equal to an
// empty one.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Parent folders are made first. A failed QVERIFY here returns from this helper only, not from the
// calling test.
void write(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// Every record gets the same ranking. The id is 100 + rank only for a placed record: rank 3 gives
// id 103, which is the "103,3" expected in the log, while rank 0 leaves id 0 and both fields come
// out empty.
SentRecord record(const QString& replay, const QString& verdict, const QString& standing = {},
                  int rank = 0) {
    SentRecord r;
    r.replay = replay;
    r.ranking = QStringLiteral("http://127.0.0.1:8787");
    r.verdict = verdict;
    r.standing = standing;
    r.rank = rank;
    r.id = rank > 0 ? 100 + rank : 0;
    return r;
}

// The fixed offset of one hour makes the sent column end in +01:00 whatever the machine's own time
// zone.
const QDateTime kWhen(QDate(2026, 12, 13), QTime(7, 16, 40), QTimeZone(3600));

} // namespace

// m_dir lives for the whole run; init empties it before each test, so no file is carried from one
// test to the next.
class RankingRecordsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // SinkwinConf is expected to land here under the XDG_CONFIG_HOME set in init; remembersTheName
    // checks SinkwinConf::path() against it.
    QString confPath() const {
        return m_dir.filePath(QStringLiteral("config/sinkwin/sinkwin.conf"));
    }
    // Lets other users (the player UnprivilegedFiles makes of root, still in root's group)
    // through the folders from the temporary one down to `folder` and read what is there.
    void letOthersThrough(const QString& folder) const {
        // Walks up one parent at a time and stops at the temporary folder itself, so folders above
        // it keep their permissions.
        for (QString dir = folder; dir.startsWith(m_dir.path());
             dir = QFileInfo(dir).absolutePath()) {
            QFile::setPermissions(dir, QFile::permissions(dir) | QFile::ExeGroup |
                                           QFile::ReadGroup | QFile::ExeOther | QFile::ReadOther);
            if (dir == m_dir.path())
                break;
        }
    }

private slots:
    // Runs before every test: the folder is removed and made again, then XDG_CONFIG_HOME is
    // pointed at its config subfolder.
    void init() {
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("config"))));
    }

    // Answers go in whole lines under one header; a ranking's text that would break a line or
    // a field (a line break, a comma, a quote) comes back as one line, and is read back by the
    // column names whatever their order.
    void keepsAndReadsTheAnswers() {
        // data/sinkwin does not exist yet, so append is expected to make the folders as well as
        // the file.
        const SentLog log(m_dir.filePath(QStringLiteral("data/sinkwin/sent.csv")));
        // An empty string means the record was written.
        QCOMPARE(log.append(record("a.swr", "ok", "live", 3), kWhen), QString());
        // The verdict holds a comma, a line break, quotes and a control byte. The expected line
        // quotes the field, doubles the quotes, turns the line break into a space and drops the
        // control byte. Zero id and rank become empty fields.
        QCOMPARE(log.append(record("b.swr", "invalid: tick 3,\n\"x\"\x1b[2J"), kWhen), QString());
        QCOMPARE(contents(log.path()),
                 QByteArray("replay,ranking,verdict,standing,id,rank,sent\n"
                            "a.swr,http://127.0.0.1:8787,ok,live,103,3,2026-12-13T07:16:40+01:00\n"
                            "b.swr,http://127.0.0.1:8787,\"invalid: tick 3, \"\"x\"\" [2J\",,,,"
                            "2026-12-13T07:16:40+01:00\n"));
        // read fills the vector with one SentRecord per data line and returns an empty string when
        // it succeeds.
        std::vector<SentRecord> records;
        QCOMPARE(log.read(records), QString());
        QCOMPARE(records.size(), std::size_t(2));
        QCOMPARE(records[0].replay, QStringLiteral("a.swr"));
        QCOMPARE(records[0].standing, QStringLiteral("live"));
        QCOMPARE(records[0].id, 103);
        QCOMPARE(records[0].rank, 3);
        QCOMPARE(records[0].sent, QStringLiteral("2026-12-13T07:16:40+01:00"));
        QCOMPARE(records[1].verdict, QStringLiteral("invalid: tick 3, \"x\" [2J"));

        // The columns come in another order and capitalisation and with an extra column. The only
        // record expected is c.swr: the line with an unclosed quote and the one with empty fields
        // give none.
        write(log.path(), "Sent,Verdict,Replay,extra\nT,ok,c.swr,1\nnot,\"a record\n,,\n");
        QCOMPARE(log.read(records), QString());
        QCOMPARE(records.size(), std::size_t(1));
        QCOMPARE(records[0].replay, QStringLiteral("c.swr"));
        QCOMPARE(records[0].sent, QStringLiteral("T"));

        // A file that is not there is not an error, and read leaves the vector empty rather than
        // keeping the record read before.
        QCOMPARE(SentLog(m_dir.filePath(QStringLiteral("none.csv"))).read(records), QString());
        QVERIFY(records.empty());
        QVERIFY(!SentLog(m_dir.path()).read(records).isEmpty()); // a folder: unreadable
    }

    // A record that cannot be written says why and leaves the file as it was.
    void aFailedWriteIsReported() {
        // The first append makes the folder and the file as the owner, so the later failure comes
        // from permissions alone.
        const QString folder = m_dir.filePath(QStringLiteral("data/sinkwin"));
        const SentLog log(folder + QStringLiteral("/sent.csv"));
        QCOMPARE(log.append(record("a.swr", "ok"), kWhen), QString());
        const QByteArray before = contents(log.path());
        // The player must be able to reach and read the file, so the failure is a denied write to
        // the file and not to the path leading to it.
        letOthersThrough(folder);
        QVERIFY(QFile::setPermissions(log.path(),
                                      QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        {
            // While asPlayer lives, file access runs as the unprivileged player, for whom the
            // read-only mode applies.
            const UnprivilegedFiles asPlayer;
            const QString problem = log.append(record("b.swr", "ok"), kWhen);
            QVERIFY2(problem.contains(log.path()) && problem.contains(QStringLiteral("denied")),
                     qPrintable(problem));
        }
        // The failed append must leave the first record's bytes untouched.
        QCOMPARE(contents(log.path()), before);
    }

    // What the listing shows of a replay's records: the answer that says most.
    void theBestAnswerOfEachReplay_data() {
        // Summaries expected: a stored record shows "standing #rank"; a refusal shows "refused:
        // verdict"; a stored record outranks any later refusal; between two stored or two refused
        // records, the later one wins.
        QTest::addColumn<QStringList>(
            "verdicts"); // of one replay, in order; "ok N": stored at rank N
        QTest::addColumn<QString>("summary");
        QTest::newRow("stored") << QStringList{"ok 3"} << "live #3";
        QTest::newRow("refused") << QStringList{"mismatch"} << "refused: mismatch";
        QTest::newRow("stored, then sent again") << QStringList{"ok 3", "duplicate"} << "live #3";
        QTest::newRow("a repeat of an answer lost")
            << QStringList{"duplicate 5"} << "duplicate, live #5";
        QTest::newRow("refused, stored elsewhere later")
            << QStringList{"unverified", "ok 9"} << "live #9";
        QTest::newRow("stored, a later refusal hides nothing")
            << QStringList{"ok 2", "ticket: used"} << "live #2";
        QTest::newRow("refused twice: the latest")
            << QStringList{"unverified", "mismatch"} << "refused: mismatch";
        QTest::newRow("stored at two rankings: the latest")
            << QStringList{"ok 2", "ok 7"} << "live #7";
    }
    void theBestAnswerOfEachReplay() {
        QFETCH(QStringList, verdicts);
        QFETCH(QString, summary);
        std::vector<SentRecord> records;
        // A second replay comes first, so bestByReplay must keep replays apart; two entries are
        // expected.
        records.push_back(record("other.swr", "ok", "verified", 1));
        for (const QString& verdict : verdicts) {
            // "ok 3" splits into verdict "ok", standing "live" and rank 3; a one-word verdict goes
            // in with no standing and rank 0.
            const QStringList parts = verdict.split(u' ');
            const bool placed = parts.size() == 2;
            records.push_back(record("game.swr", placed ? parts[0] : verdict,
                                     placed ? QStringLiteral("live") : QString(),
                                     placed ? parts[1].toInt() : 0));
        }
        // The result is keyed by replay name, one best record each.
        const QHash<QString, SentRecord> best = SentLog::bestByReplay(records);
        QCOMPARE(best.size(), 2);
        QCOMPARE(best.value("game.swr").summary(), summary);
        // Standing "verified" at rank 1 gives "verified #1".
        QCOMPARE(best.value("other.swr").summary(), QStringLiteral("verified #1"));
    }

    // The name is remembered in sinkwin.conf: its own line replaced or added in the general
    // section, every other line (comments, other sections, the ranking) as it was.
    void remembersTheName_data() {
        // A null before means nothing is written, not even the folder, so setPlayerName must make
        // the path itself.
        QTest::addColumn<QByteArray>("before"); // null: no file, no folder
        QTest::addColumn<QByteArray>("after");
        // The name is written quoted, on a line of its own.
        QTest::newRow("no file") << QByteArray() << QByteArray("name=\"山田\"\n");
        QTest::newRow("the ranking only")
            << QByteArray("# my ranking\nranking_url=http://127.0.0.1:8787\n")
            << QByteArray("# my ranking\nranking_url=http://127.0.0.1:8787\nname=\"山田\"\n");
        // A hand-written line with spaces round the equals sign is replaced where it stands, ahead
        // of the ranking line.
        QTest::newRow("a name before")
            << QByteArray("name = old\nranking_url=http://r.example/\n")
            << QByteArray("name=\"山田\"\nranking_url=http://r.example/\n");
        QTest::newRow("[General], then another section")
            << QByteArray("[General]\nranking_url=http://r.example/\n\n[extra]\nname=x\n")
            << QByteArray("[General]\nranking_url=http://r.example/\nname=\"山田\"\n\n[extra]\n"
                          "name=x\n");
        // With another section first, the name goes to the top, before any section header, and the
        // rest follows unchanged.
        QTest::newRow("another section first")
            << QByteArray("[extra]\nname=x\n[General]\nranking_url=http://r.example/\n")
            << QByteArray("name=\"山田\"\n[extra]\nname=x\n[General]\n"
                          "ranking_url=http://r.example/\n");
    }
    void remembersTheName() {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        // QByteArray() is null and marks the "no file" row.
        if (!before.isNull())
            write(confPath(), before);
        QCOMPARE(SinkwinConf::path(), confPath());
        // The ranking is read before the write so the test can check it after.
        const QString ranking = SinkwinConf::rankingUrl();
        // The spaces around the typed name are trimmed: " 山田 " is stored and read back as "山田".
        QCOMPARE(SinkwinConf::setPlayerName(QStringLiteral(" 山田 ")), QString());
        QCOMPARE(contents(confPath()), after);
        QCOMPARE(SinkwinConf::playerName(), QStringLiteral("山田"));
        QCOMPARE(SinkwinConf::rankingUrl(), ranking);
    }

    // Any name comes back as it was typed, however QSettings would read it otherwise.
    void anyNameComesBack_data() {
        QTest::addColumn<QString>("name");
        // Each name carries something the ini format gives a meaning: a comma, quotes, a
        // backslash, an @ prefix, a comment sign, an equals sign, brackets or a percent escape.
        for (const char* name :
             {"Ｔａｒｏ 山田", "a, b", "say \"hi\"", "back\\slash", "@Variant(x)", "@@",
              "; not a comment", "# nor this", "a=b", "[x]", "%41"})
            QTest::newRow(name) << QString::fromUtf8(name);
    }
    void anyNameComesBack() {
        QFETCH(QString, name);
        // A ranking line is present so that the test can also check it survives the write.
        write(confPath(), "ranking_url=http://r.example/\n");
        QCOMPARE(SinkwinConf::setPlayerName(name), QString());
        QCOMPARE(SinkwinConf::playerName(), name);
        QCOMPARE(SinkwinConf::rankingUrl(), QStringLiteral("http://r.example/"));
    }

    // A name typed by hand with a comma is the name, not a list.
    void aHandWrittenNameWithACommaIsOneName() {
        // Unquoted, a value with a comma would read as a list; the whole text is expected back as
        // one name.
        write(confPath(), "name=Yamada, Taro\n");
        QCOMPARE(SinkwinConf::playerName(), QStringLiteral("Yamada, Taro"));
    }

    // A file that cannot be written is reported and stays as it was.
    void aNameThatCannotBeWrittenIsReported() {
        // The folder is left readable and searchable for everyone but writable by no one, so the
        // player cannot create, rename or remove anything in it.
        write(confPath(), "ranking_url=http://r.example/\n");
        const QString folder = QFileInfo(confPath()).absolutePath();
        letOthersThrough(folder);
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner |
                                                  QFile::ReadGroup | QFile::ExeGroup |
                                                  QFile::ReadOther | QFile::ExeOther));
        QString problem;
        {
            // Run as the player, since the owner's account may not be held back by the folder's
            // mode.
            const UnprivilegedFiles asPlayer;
            problem = SinkwinConf::setPlayerName(QStringLiteral("x"));
        }
        // Owner write is given back so that init and the temporary folder can remove it later.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The message must name the file.
        QVERIFY2(problem.contains(confPath()), qPrintable(problem));
        // The failed write must leave the file's bytes as they were.
        QCOMPARE(contents(confPath()), QByteArray("ranking_url=http://r.example/\n"));
    }
};

// Runs the tests under a QCoreApplication; no widgets are needed.
QTEST_GUILESS_MAIN(RankingRecordsTest)
#include "RankingRecordsTest.moc"
