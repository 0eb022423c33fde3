/*
 * Tests ResultsLog, the CSV file of finished games, and the replay files kept beside it. The tests
 * cover the default path from XDG_DATA_HOME and HOME, one header followed by one line per game,
 * continuing whatever a file already holds, and unique replay names. They also check that failures
 * give one line and change nothing, and that two writer processes running at once never mix their
 * lines. Each test starts from an emptied temporary folder, and m_path points below folders that
 * do not exist yet.
 */
#include "game/core/ResultsLog.h"
#include "common/ScoreCode.h"
#include "tests/support/UnprivilegedFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

namespace {

// A file that cannot be opened reads as an empty array.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Folders are not made here; callers run mkpath first where needed.
void write(const QString& path, const QByteArray& text) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// The same wall-clock time with a given UTC offset in seconds: 3600 shows as +01:00 and -(3 * 3600
// + 30 * 60) as -03:30.
QDateTime at(int offsetSeconds) {
    return QDateTime(QDate(2026, 12, 12), QTime(20, 15, 3), QTimeZone(offsetSeconds));
}

} // namespace

class ResultsLogTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_path;

private slots:
    // data/sinkwin is left unmade, so append must make it.
    void init() {
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("data/sinkwin/results.csv"));
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
    }

    void defaultPath_data() {
        QTest::addColumn<QString>("dataHome");
        QTest::addColumn<QString>("expected");
        // A set XDG_DATA_HOME gives DIR/sinkwin/results.csv, without a doubled slash when DIR ends
        // in one; unset, empty or relative values fall back to HOME/.local/share.
        QTest::newRow("set") << "/srv/data"
                             << "/srv/data/sinkwin/results.csv";
        QTest::newRow("trailing slash") << "/srv/data/"
                                        << "/srv/data/sinkwin/results.csv";
        QTest::newRow("unset") << QString() << "/home/player/.local/share/sinkwin/results.csv";
        QTest::newRow("empty") << ""
                               << "/home/player/.local/share/sinkwin/results.csv";
        QTest::newRow("relative is ignored") << "data"
                                             << "/home/player/.local/share/sinkwin/results.csv";
    }
    void defaultPath() {
        QFETCH(QString, dataHome);
        QFETCH(QString, expected);
        // Both variables are put back before QCOMPARE, because a failed compare returns at once
        // and would leave them changed.
        const QByteArray savedHome = qgetenv("HOME");
        const QByteArray savedData = qgetenv("XDG_DATA_HOME");
        qputenv("HOME", "/home/player");
        if (dataHome.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", dataHome.toLocal8Bit());
        const QString path = ResultsLog::defaultPath();
        qputenv("HOME", savedHome);
        qputenv("XDG_DATA_HOME", savedData);
        QCOMPARE(path, expected);
    }

    // The folder is made, the header goes first once, and every game adds exactly its line,
    // naming its replay.
    void appendsOneWholeLineAGameAndTheHeaderOnce() {
        const ResultsLog log(m_path);
        // Each append is expected to return an empty string on success. The code column is the
        // ScoreCode of level, score and erased, given here as written for (3, 6000, 10).
        QCOMPARE(log.append(3, 6000, 10, at(3600), QStringLiteral("a.swr")), QString());
        // Without a replay the line still has six fields, the last one empty.
        QCOMPARE(log.append(1, 0, 0, at(0)), QString());
        QCOMPARE(log.append(5, 123400, 31, at(-(3 * 3600 + 30 * 60)), QStringLiteral("b.swr")),
                 QString());
        QCOMPARE(contents(m_path), "level,score,erased,code,ended,replay\n"
                                   "3,6000,10,e85715c3,2026-12-12T20:15:03+01:00,a.swr\n"
                                   "1,0,0," +
                                       QByteArray::fromStdString(ScoreCode(1, 0, 0)) +
                                       ",2026-12-12T20:15:03+00:00,\n"
                                       "5,123400,31," +
                                       QByteArray::fromStdString(ScoreCode(5, 123400, 31)) +
                                       ",2026-12-12T20:15:03-03:30,b.swr\n");
    }

    // What the file holds already decides what goes before the line, and a log begun before
    // replays were kept keeps its five columns.
    void continuesWhateverIsThere_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        // oldLine is the same game without the replay column, as it must look in a five-column
        // log.
        const QByteArray line = "3,6000,10,e85715c3,2026-12-12T20:15:03+01:00,r.swr\n";
        const QByteArray oldLine = "3,6000,10,e85715c3,2026-12-12T20:15:03+01:00\n";
        QTest::newRow("empty file gets the header")
            << QByteArray() << "level,score,erased,code,ended,replay\n" + line;
        QTest::newRow("whole lines are continued")
            << QByteArray("level,score,erased,code,ended,replay\n1,0,0,x,y,z\n")
            << "level,score,erased,code,ended,replay\n1,0,0,x,y,z\n" + line;
        // A file ending mid-line gets a line break first, so the cut-short line and the new one
        // stay apart.
        QTest::newRow("a line cut short keeps to itself")
            << QByteArray("level,score,erased,code,ended,replay\n1,0,0,x")
            << "level,score,erased,code,ended,replay\n1,0,0,x\n" + line;
        // The five-column header decides the shape: the replay r.swr is left out of the new line.
        QTest::newRow("a log without replays keeps its columns")
            << QByteArray("level,score,erased,code,ended\n1,0,0,x,y\n")
            << "level,score,erased,code,ended\n1,0,0,x,y\n" + oldLine;
    }
    // Each row writes its bytes, appends the same game with replay r.swr, and compares the whole
    // file.
    void continuesWhateverIsThere() {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QDir().mkpath(QFileInfo(m_path).path());
        write(m_path, before);
        QCOMPARE(ResultsLog(m_path).append(3, 6000, 10, at(3600), QStringLiteral("r.swr")),
                 QString());
        QCOMPARE(contents(m_path), after);
    }

    // A replay is kept under a name of its end and code; a second one of the same second and
    // code gets a name of its own, and neither is overwritten.
    void keepsReplaysUnderNamesOfTheirOwn() {
        // keepReplay writes the bytes and hands the chosen file name back through its last
        // argument.
        const ResultsLog log(m_path);
        QString first;
        QString second;
        QCOMPARE(log.keepReplay("one", at(3600), QStringLiteral("e85715c3"), first), QString());
        QCOMPARE(log.keepReplay("two", at(3600), QStringLiteral("e85715c3"), second), QString());
        // The name is built from the end time as shown in its own offset and the code; the same
        // second and code a second time gets "-2".
        QCOMPARE(first, QStringLiteral("20261212-201503-e85715c3.swr"));
        QCOMPARE(second, QStringLiteral("20261212-201503-e85715c3-2.swr"));
        QCOMPARE(contents(log.replayFolder() + u'/' + first), QByteArray("one"));
        QCOMPARE(contents(log.replayFolder() + u'/' + second), QByteArray("two"));
        // Replays go to a replays folder next to the log.
        QCOMPARE(log.replayFolder(), QFileInfo(m_path).path() + QStringLiteral("/replays"));
    }

    // A log that cannot be written says why in one line and is left as it was.
    void failureIsOneLineAndChangesNothing_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("reason");
        // /dev/full opens but fails every write with "No space left on device"; a symlink puts it
        // at the log's path.
        QTest::newRow("full disk") << "full"
                                   << "No space left on device";
        QTest::newRow("read-only folder") << "read-only"
                                          << "Permission denied";
        QTest::newRow("folder cannot be made") << "file-in-the-way"
                                               << "Not a directory";
    }
    void failureIsOneLineAndChangesNothing() {
        QFETCH(QString, setup);
        QFETCH(QString, reason);
        const QString folder = QFileInfo(m_path).path();
        if (setup == "full") {
            QDir().mkpath(folder);
            QVERIFY(QFile::link(QStringLiteral("/dev/full"), m_path));
        } else if (setup == "read-only") {
            QDir().mkpath(folder);
            // Others get search permission on the folders above, so the player reaches the
            // read-only folder and fails only there.
            for (const QString& dir : {m_dir.path(), m_dir.filePath("data")})
                QFile::setPermissions(dir, QFile::permissions(dir) | QFile::ExeOther);
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther |
                                              QFile::ExeOther);
        } else {
            // A plain file named data stands where a folder must be made, so data/sinkwin cannot
            // be created.
            write(m_dir.filePath("data"), "not a folder");
        }

        QString problem;
        {
            // Run as the player, for whom the folder's mode applies.
            const UnprivilegedFiles asPlayer;
            problem = ResultsLog(m_path).append(3, 6000, 10, at(0));
        }
        // Owner write is given back for cleanup; where the folder was never made, the call has no
        // effect.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY2(problem.contains(reason), qPrintable(problem));
        QVERIFY2(problem.contains(folder), qPrintable(problem));
        // The message must fit on one line.
        QVERIFY(!problem.contains('\n'));
        // In the full-disk case the symlink is still at the path, so only the other cases check
        // that no file was left.
        if (setup != "full")
            QVERIFY(!QFile::exists(m_path));
    }

    // Two games at once, thousands of results each: one header, every line whole, each
    // writer's lines all there and in its order. In memory where there is a memory file
    // system: the lock and the appends are the same there, without a disk flush per line.
    void twoWritersNeverInterleave() {
        // 10000 results from each writer.
        constexpr int kEach = 10000;
        // /dev/shm is used when it exists; otherwise the test falls back to the usual temporary
        // folder.
        const QTemporaryDir memory(QDir(QStringLiteral("/dev/shm")).exists()
                                       ? QStringLiteral("/dev/shm/results-log-XXXXXX")
                                       : QDir::tempPath() + QStringLiteral("/results-log-XXXXXX"));
        QVERIFY(memory.isValid());
        const QString path = memory.filePath(QStringLiteral("sinkwin/results.csv"));
        // Two processes of the appender program, writing levels 1 and 2 to the same path, which
        // neither has made yet.
        QProcess writers[2];
        for (int w = 0; w < 2; ++w)
            writers[w].start(QStringLiteral(RESULTS_LOG_APPENDER),
                             {path, QString::number(w + 1), QString::number(kEach)});
        for (QProcess& writer : writers)
            QVERIFY(writer.waitForStarted());
        // Each appender waits for one line on stdin, so sending "go" only after both have started
        // lets them append at about the same time.
        for (QProcess& writer : writers)
            writer.write("go\n");
        for (QProcess& writer : writers)
            QVERIFY(writer.waitForBytesWritten());
        for (QProcess& writer : writers) {
            // Allows up to a minute each; a failing writer's stderr becomes the failure message.
            QVERIFY(writer.waitForFinished(60000));
            QCOMPARE(writer.exitStatus(), QProcess::NormalExit);
            QVERIFY2(writer.exitCode() == 0, writer.readAllStandardError().constData());
        }

        // Splitting on '\n' gives the header, 2 * kEach lines, then one empty piece after the
        // final line break.
        const QList<QByteArray> lines = contents(path).split('\n');
        QCOMPARE(lines.size(), 1 + 2 * kEach + 1);
        QCOMPARE(lines.first(), "level,score,erased,code,ended,replay");
        QVERIFY(lines.last().isEmpty());
        // The appender passes no replay, so each line ends in an empty field, and the level tells
        // which writer wrote it.
        const QRegularExpression shape(QStringLiteral(
            R"(^([12]),(\d+),(\d+),([0-9a-f]{8}),\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d,$)"));
        // next[level - 1] is the count each writer should be at: its nth line must hold score n *
        // 100 and n erased, as the appender writes them. Lines of the two writers may alternate,
        // but each writer's own order is checked.
        int next[2] = {1, 1};
        for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
            const QRegularExpressionMatch m = shape.match(QString::fromLatin1(lines[i]));
            QVERIFY2(m.hasMatch(), lines[i].constData());
            const int level = m.captured(1).toInt();
            const int n = next[level - 1]++;
            QCOMPARE(m.captured(2).toInt(), n * 100);
            QCOMPARE(m.captured(3).toInt(), n);
            QCOMPARE(m.captured(4).toStdString(), ScoreCode(level, n * 100, n));
        }
        // Both counters must have passed all kEach lines, so no line was lost.
        QCOMPARE(next[0], kEach + 1);
        QCOMPARE(next[1], kEach + 1);
    }
};

// Runs the tests under a QCoreApplication; no widgets are needed.
QTEST_GUILESS_MAIN(ResultsLogTest)
#include "ResultsLogTest.moc"
