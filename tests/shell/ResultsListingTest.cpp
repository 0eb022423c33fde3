/*
 * Tests ResultsListing::print, which reads a results log and writes the results that verify,
 * ranked within each level, to one stream. It writes a single problem line to another stream and
 * returns an exit status. Each case writes a log into a temporary folder and captures both streams
 * with Captured. It then compares the output against expected text, with the placeholder LOG
 * replaced by the log's real path. Separate cases cover the `sent` column drawn from sent.csv, and
 * failures to read the log or to write the listing.
 */
#include "game/shell/ResultsListing.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstdlib>

namespace {

// What print() wrote to a stream, once it is closed.
class Captured {
public:
    // open_memstream gives this object ownership of a growing buffer; m_text and m_size hold the
    // buffer's content only after the stream is flushed or closed, and the destructor frees the
    // buffer after closing.
    Captured() : m_stream(open_memstream(&m_text, &m_size)) {}
    ~Captured() {
        close();
        std::free(m_text);
    }
    Captured(const Captured&) = delete;
    Captured& operator=(const Captured&) = delete;
    std::FILE* stream() const { return m_stream; }
    // Closes the stream first, so the text is complete and m_size is final. After this, stream()
    // is null, so call text() only once print() has returned.
    QString text() {
        close();
        return QString::fromUtf8(m_text, static_cast<qsizetype>(m_size));
    }

private:
    // Safe to call more than once: the destructor closes again after text() may already have
    // closed.
    void close() {
        if (m_stream)
            std::fclose(m_stream);
        m_stream = nullptr;
    }
    // Declared before m_stream so these are initialized first. Otherwise their default values
    // would overwrite what open_memstream stored through their addresses.
    char* m_text = nullptr;
    std::size_t m_size = 0;
    std::FILE* m_stream;
};

// A log of real and doctored results. Line 4 is the collision (the code of line 2 with
// score 60001): its code matches, but no game scores that. Line 7's code is wrong; line 8 is
// not CSV (and hides nothing after it); line 9 has a field too many.
const char kMixedLog[] = "level,score,erased,code,ended\n"
                         "3,6000,10,e85715c3,2026-12-12T20:15:03+01:00\n"
                         "1,0,0,612008b8,2026-12-12T20:16:00+01:00\n"
                         "3,60001,0,e85715c3,2026-12-12T20:17:00+01:00\n"
                         "3,7200,12,92f9abc1,2026-12-12T21:00:00+01:00\n"
                         "3,6000,10,e85715c3,2026-12-13T09:00:00+01:00\n"
                         "3,6000,9,e85715c3,2026-12-13T09:10:00+01:00\n"
                         "1,\"600,1,21c000a2,x\n"
                         "1,600,1,21c000a2,2026-12-13T09:30:00+01:00,more\n";

const char kMixedListing[] =
    "Results kept in LOG\n"
    "\n"
    "めちゃかんたん (level 1)\n"
    "rank  score  erased  code      ended\n"
    "   1      0       0  612008b8  2026-12-12T20:16:00+01:00\n"
    "\n"
    "ふつう (level 3)\n"
    "rank  score  erased  code      ended\n"
    "   1   7200      12  92f9abc1  2026-12-12T21:00:00+01:00\n"
    "   2   6000      10  e85715c3  2026-12-12T20:15:03+01:00\n"
    "   2   6000      10  e85715c3  2026-12-13T09:00:00+01:00\n"
    "\n"
    "Left out, as they do not verify: 4 lines (4, 7, 8, 9); sinkwin-check --batch LOG says "
    "why.\n";

// Expected for a missing log, an empty one, and a header with no rows.
const char kNoResults[] = "Results kept in LOG\n"
                          "No results yet: every game you finish is kept there.\n";

} // namespace

// m_dir lives for the whole test object, so every case shares one folder and each case clears
// `sinkwin` before use.
class ResultsListingTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // Each row: the log's content (null: no log at all), the exit status, the listing (LOG
    // standing for the log's path) and a text the one line on stderr holds (empty: nothing).
    void listing_data() {
        QTest::addColumn<QByteArray>("log");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");

        // The expected listing still holds the LOG placeholder; listing() substitutes the path.
        QTest::newRow("ranked by level, the rest left out")
            << QByteArray(kMixedLog) << 0 << QString::fromUtf8(kMixedListing) << QString();
        // A null QByteArray means no file is written; QByteArray("") in the next row is not null,
        // so an empty file is created.
        QTest::newRow("no log yet") << QByteArray() << 0 << QString(kNoResults) << QString();
        QTest::newRow("empty log") << QByteArray("") << 0 << QString(kNoResults) << QString();
        // A CRLF line end on the header is accepted.
        QTest::newRow("header only") << QByteArray("level,score,erased,code,ended\r\n") << 0
                                     << QString(kNoResults) << QString();
        // Columns are found by header name, whatever their case or order. Unknown columns are
        // ignored, and a missing `ended` column leaves that field blank. Here 1200 outranks 600.
        QTest::newRow("other column order, no time, an extra column")
            << QByteArray("Code,note,Erased,Score,Level\n21c000a2,hi,1,600,1\n"
                          "b9d1141b,,3,1200,1\n")
            << 0
            << QString::fromUtf8("Results kept in LOG\n\n"
                                 "めちゃかんたん (level 1)\n"
                                 "rank  score  erased  code      ended\n"
                                 "   1   1200       3  b9d1141b\n"
                                 "   2    600       1  21c000a2\n")
            << QString();
        // The escape and bell bytes in the time are each printed as '?', so the log cannot send
        // control sequences to the terminal.
        QTest::newRow("a time that would talk to the terminal")
            << QByteArray("level,score,erased,code,ended\n5,20000,10,5ed4e452,\x1b]0;x\x07\n") << 0
            << QString::fromUtf8("Results kept in LOG\n\n"
                                 "超人 (level 5)\n"
                                 "rank  score  erased  code      ended\n"
                                 "   1  20000      10  5ed4e452  ?]0;x?\n")
            << QString();
        QTest::newRow("nothing verifies, many lines")
            << QByteArray("level,score,erased,code\n")
                   .append(QByteArray("1,0,0,00000000\n").repeated(12))
            << 0
            << QString("Results kept in LOG\n\nLeft out, as they do not verify: 12 lines (2, 3, "
                       "4, 5, 6, 7, 8, 9, 10, 11, ...); sinkwin-check --batch LOG says why.\n")
            << QString();
        // A header that lacks the needed columns, or repeats one, gives status 2, no output at
        // all, and a single error line.
        QTest::newRow("not a results log")
            << QByteArray("name,points\nme,100\n") << 2 << QString() << "LOG is not a results log";
        QTest::newRow("a column twice") << QByteArray("level,score,erased,code,code\n") << 2
                                        << QString() << "LOG is not a results log";
    }
    void listing() {
        QFETCH(QByteArray, log);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const QString path = m_dir.filePath(QStringLiteral("sinkwin/results.csv"));
        // Clears whatever an earlier row left, so a "no log yet" row really has no file.
        QDir(m_dir.filePath(QStringLiteral("sinkwin"))).removeRecursively();
        if (!log.isNull()) {
            QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("sinkwin"))));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(log);
        }
        Captured output, problems;
        QCOMPARE(ResultsListing::print(path, output.stream(), problems.stream()), status);
        // The expected output is copied before replace(), since QFETCH variables are reused only
        // within this row.
        QCOMPARE(output.text(), QString(out).replace(QStringLiteral("LOG"), path));
        const QString problem = problems.text();
        if (err.isEmpty()) {
            QCOMPARE(problem, QString());
        } else {
            // An error must be exactly one line, starting with the program's prefix and ending in
            // a newline.
            QVERIFY2(problem.startsWith(QStringLiteral("sinkwin: ")) &&
                         problem.contains(QString(err).replace(QStringLiteral("LOG"), path)) &&
                         problem.count('\n') == 1 && problem.endsWith('\n'),
                     qPrintable(problem));
        }
    }

    // A result handed in to a ranking says how in a last column, `sent`, found by the replay's
    // name in the record beside the log; the others leave it empty. A record that cannot be
    // read costs only the column, with one line on stderr.
    void saysHowEachResultWasSent() {
        const QString folder = m_dir.filePath(QStringLiteral("sinkwin"));
        // Starts from an empty folder, separate from the rows above.
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder));
        const auto write = [&](const char* name, const QByteArray& text) {
            QFile file(folder + u'/' + QLatin1String(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(text);
        };
        // The `replay` column names each result's replay. The fourth row leaves it empty, so that
        // result gets no `sent` text.
        write("results.csv", "level,score,erased,code,ended,replay\n"
                             "3,6000,10,e85715c3,2026-12-12T20:15:03+01:00,a.swr\n"
                             "3,7200,12,92f9abc1,2026-12-12T21:00:00+01:00,b.swr\n"
                             "1,0,0,612008b8,2026-12-12T20:16:00+01:00,c.swr\n"
                             "3,6000,10,e85715c3,2026-12-13T09:00:00+01:00,\n"
                             "1,600,1,21c000a2,2026-12-13T09:30:00+01:00,d.swr\n");
        // The expected listing shows "live #3" for a.swr even though a later duplicate row
        // follows. The mismatch verdict shows as "refused: mismatch", and x.swr, which has no
        // result in the log, is not shown. d.swr has no record here, so its `sent` field stays
        // blank.
        write("sent.csv", "replay,ranking,verdict,standing,id,rank,sent\n"
                          "a.swr,http://r,ok,live,17,3,2026-12-12T20:20:00+01:00\n"
                          "a.swr,http://r,duplicate,live,17,3,2026-12-12T20:21:00+01:00\n"
                          "b.swr,http://r,mismatch,,,,2026-12-12T21:01:00+01:00\n"
                          "c.swr,http://r,ok,verified,18,40,2026-12-12T21:02:00+01:00\n"
                          "x.swr,http://r,ok,live,19,1,2026-12-12T21:03:00+01:00\n");
        const QString path = folder + QStringLiteral("/results.csv");
        {
            Captured output, problems;
            QCOMPARE(ResultsListing::print(path, output.stream(), problems.stream()), 0);
            QCOMPARE(
                output.text(),
                QString::fromUtf8(
                    "Results kept in LOG\n"
                    "\n"
                    "めちゃかんたん (level 1)\n"
                    "rank  score  erased  code      ended                      sent\n"
                    "   1    600       1  21c000a2  2026-12-13T09:30:00+01:00\n"
                    "   2      0       0  612008b8  2026-12-12T20:16:00+01:00  verified #40\n"
                    "\n"
                    "ふつう (level 3)\n"
                    "rank  score  erased  code      ended                      sent\n"
                    "   1   7200      12  92f9abc1  2026-12-12T21:00:00+01:00  refused: mismatch\n"
                    "   2   6000      10  e85715c3  2026-12-12T20:15:03+01:00  live #3\n"
                    "   2   6000      10  e85715c3  2026-12-13T09:00:00+01:00\n")
                    .replace(QStringLiteral("LOG"), path));
            QCOMPARE(problems.text(), QString());
        }
        // Replacing sent.csv with a directory makes the record unreadable. The listing must still
        // succeed, without the sent column and with one stderr line.
        QFile::remove(folder + QStringLiteral("/sent.csv"));
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/sent.csv")));
        Captured output, problems;
        QCOMPARE(ResultsListing::print(path, output.stream(), problems.stream()), 0);
        QVERIFY(output.text().contains(QStringLiteral("code      ended\n")));
        QVERIFY(!output.text().contains(QStringLiteral("sent")));
        const QString problem = problems.text();
        QVERIFY2(problem.startsWith(QStringLiteral("sinkwin: cannot read ")) &&
                     problem.contains(QStringLiteral("sent.csv")) && problem.count(u'\n') == 1,
                 qPrintable(problem));
    }

    // A log that is there but cannot be read, and a listing that cannot be written, are
    // failures: exit status 2 and one line on stderr.
    void unreadableLogOrUnwritableListing() {
        const QString folder = m_dir.filePath(QStringLiteral("sinkwin"));
        QDir(folder).removeRecursively();
        // A directory at the log's path exists but cannot be read as a file. The test expects the
        // system's error text in the message and status 2 with no output.
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/results.csv")));
        {
            Captured output, problems;
            QCOMPARE(ResultsListing::print(folder + QStringLiteral("/results.csv"), output.stream(),
                                           problems.stream()),
                     2);
            QCOMPARE(output.text(), QString());
            QVERIFY(problems.text().contains(QStringLiteral("Is a directory")));
        }
        // With no log, print() writes the "no results" text, which is what must fail here.
        QDir(folder).removeRecursively();
        // Every write to /dev/full fails with "No space left on device". print() must notice this,
        // presumably when flushing, and return 2.
        std::FILE* full = std::fopen("/dev/full", "w");
        QVERIFY(full);
        Captured problems;
        QCOMPARE(
            ResultsListing::print(folder + QStringLiteral("/results.csv"), full, problems.stream()),
            2);
        std::fclose(full);
        const QString problem = problems.text();
        QVERIFY2(problem.contains(QStringLiteral("No space left")) && problem.count('\n') == 1,
                 qPrintable(problem));
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(ResultsListingTest)
#include "ResultsListingTest.moc"
