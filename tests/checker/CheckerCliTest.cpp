#include "common/ScoreCode.h"

#include <QProcess>
#include <QTemporaryFile>
#include <QTest>

// The built sinkwin-check run as a keeper runs it, one process a case.
class CheckerCliTest : public QObject {
    Q_OBJECT

    struct Run {
        int exitCode;
        QString out;
        QString err;
    };

    static Run run(const QStringList& args, const QByteArray& input = {}) {
        QProcess process;
        process.start(QStringLiteral(SINKWIN_CHECK_PATH), args);
        if (!process.waitForStarted())
            return {-1, {}, QStringLiteral("did not start")};
        process.write(input);
        process.closeWriteChannel();
        process.waitForFinished(30000);
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    static QString code(int level, int score, int erased) {
        return QString::fromStdString(ScoreCode(level, score, erased));
    }

private slots:
    void single_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("errContains");
        const QString ok = QStringLiteral("ＯＫです (^-^)\n");
        const QString wrong = QStringLiteral("パスワードが違います (;_;)\n");
        auto one = [](QString level, QString score, QString erased, QString c) {
            return QStringList{"--level", level, "--score", score, "--erased", erased, "--code", c};
        };
        QTest::newRow("match") << one("3", "600", "2", code(3, 600, 2)) << 0 << ok << "";
        QTest::newRow("equals form")
            << QStringList{"--level=1", "--score=0", "--erased=0", "--code=" + code(1, 0, 0)} << 0
            << ok << "";
        QTest::newRow("range edges")
            << one("5", "100000000", "100000", code(5, 100000000, 100000)) << 0 << ok << "";
        QTest::newRow("upper case")
            << one("3", "600", "2", code(3, 600, 2).toUpper()) << 1 << wrong << "";
        QTest::newRow("another level") << one("2", "600", "2", code(3, 600, 2)) << 1 << wrong << "";
        QTest::newRow("empty code") << one("1", "0", "0", "") << 1 << wrong << "";
        QTest::newRow("level 0") << one("0", "0", "0", "x") << 2 << ""
                                 << "level 0 is out of range (1 to 5)";
        QTest::newRow("score too high")
            << one("1", "100000001", "0", code(1, 100000001, 0)) << 2 << ""
            << "score 100000001 is out of range (0 to 100000000)";
        QTest::newRow("negative erased") << one("1", "0", "-1", code(1, 0, -1)) << 2 << ""
                                         << "erased -1 is out of range (0 to 100000)";
        QTest::newRow("not a number") << one("1", "12x", "0", "x") << 2 << ""
                                      << "score \"12x\" is not a whole number (0 to 100000000)";
        QTest::newRow("huge number") << one("1", "99999999999999999999999", "0", "x") << 2 << ""
                                     << "is out of range (0 to 100000000)";
        QTest::newRow("missing code")
            << QStringList{"--level", "1", "--score", "0", "--erased", "0"} << 2 << ""
            << "missing --code";
        QTest::newRow("no value") << QStringList{"--level"} << 2 << ""
                                  << "--level needs a value";
        QTest::newRow("unknown") << QStringList{"--forge", "1"} << 2 << ""
                                 << "unknown argument";
        QTest::newRow("rank alone") << QStringList{"--rank"} << 2 << ""
                                    << "--rank needs --batch";
        QTest::newRow("version") << QStringList{"--version"} << 0 << "sinkwin-check 1.0.0.19\n"
                                 << "";
    }
    void single() {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, errContains);
        const Run r = run(args);
        QCOMPARE(r.exitCode, exitCode);
        QCOMPARE(r.out, out);
        if (errContains.isEmpty())
            QCOMPARE(r.err, QString());
        else
            QVERIFY2(r.err.contains(errContains), qPrintable(r.err));
    }

    void helpNamesEveryMode() {
        const Run r = run({"--help"});
        QCOMPARE(r.exitCode, 0);
        for (const char* word : {"--level", "--batch", "--rank", "--version"})
            QVERIFY(r.out.contains(QLatin1String(word)));
    }

    // One file holding every kind of record the reader must survive.
    void batchReportsEveryLine() {
        const QByteArray good1 = code(1, 0, 0).toLatin1();
        const QByteArray good3 = code(3, 600, 2).toLatin1();
        const QByteArray csv = "\xEF\xBB\xBF"
                               "level,score,erased,code\r\n"
                               "1,0,0," +
                               good1 +
                               "\r\n"
                               "\r\n"
                               "3,600,2,\"" +
                               good3 +
                               "\"\n"
                               "3,600,2," +
                               good3.toUpper() +
                               "\n"
                               "6,0,0,abc\n"
                               "1,x,0,abc\n"
                               "1,0,0\n"
                               "1,0,0,ab\"c\n"
                               "1,0,0,\"ab\"c\n"
                               "1,0,0,\"multi\nline\"\n"
                               "   \n"
                               "2,100000001,0,abc\n"
                               "1,0,0,\"unterminated\n";
        const Run r = run({"--batch", "-"}, csv);
        QCOMPARE(r.exitCode, 2);
        const QStringList expected = {
            "line,level,score,erased,code,verdict",
            "2,1,0,0," + QString(good1) + ",ok",
            "4,3,600,2," + QString(good3) + ",ok",
            "5,3,600,2," + QString(good3.toUpper()) + ",wrong",
            "6,6,0,0,abc,invalid: level 6 is out of range (1 to 5)",
            "7,1,x,0,abc,\"invalid: score \"\"x\"\" is not a whole number (0 to 100000000)\"",
            "8,1,0,0,,\"invalid: expected 4 fields, found 3\"",
            "9,1,0,0,ab,invalid: quote inside an unquoted field",
            "10,1,0,0,ab,invalid: text after a closing quote",
            "11,1,0,0,\"multi\nline\",wrong",
            "14,2,100000001,0,abc,invalid: score 100000001 is out of range (0 to 100000000)",
            "15,1,0,0,\"unterminated\n\",invalid: unterminated quoted field",
        };
        QCOMPARE(r.out, expected.join('\n') + '\n');
    }

    void batchExitCodes_data() {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<int>("exitCode");
        const QByteArray header = "level,score,erased,code\n";
        QTest::newRow("all ok") << header + "1,0,0," + code(1, 0, 0).toLatin1() + "\n" << 0;
        QTest::newRow("header only") << header << 0;
        QTest::newRow("columns in another order")
            << "Code, Level ,score,erased\n" + code(2, 5, 1).toLatin1() + ",2,5,1" << 0;
        QTest::newRow("other columns are read and ignored")
            << "level,score,erased,code,name,handed_in\n1,0,0," + code(1, 0, 0).toLatin1() +
                   ",\"a, \"\"b\"\"\",2026-12-12T19:00:00Z\n"
            << 0;
        QTest::newRow("a line short of the header's columns")
            << "level,score,erased,code,name\n1,0,0," + code(1, 0, 0).toLatin1() + "\n"
            << 2;
        QTest::newRow("one of the four missing")
            << QByteArray("level,score,code,name\n1,0,x,y\n") << 2;
        QTest::newRow("a column twice")
            << "level,score,erased,code,score\n1,0,0," + code(1, 0, 0).toLatin1() + ",0\n"
            << 2;
        QTest::newRow("one wrong") << header + "1,0,0,00000000\n" << 1;
        QTest::newRow("wrong and invalid") << header + "1,0,0,00000000\n1,0,,x\n" << 2;
        QTest::newRow("no header") << QByteArray("1,0,0,abc\n") << 2;
        QTest::newRow("empty") << QByteArray() << 2;
        QTest::newRow("binary") << QByteArray("level,score,erased,code\n\0\xff\"\r\r\n,,,,", 33)
                                << 2;
    }
    void batchExitCodes() {
        QFETCH(QByteArray, csv);
        QFETCH(int, exitCode);
        QCOMPARE(run({"--batch", "-"}, csv).exitCode, exitCode);
    }

    void batchReadsAFileAndReportsAMissingOne() {
        QTemporaryFile file;
        QVERIFY(file.open());
        file.write("level,score,erased,code\n3,600,2," + code(3, 600, 2).toLatin1() + "\n");
        file.close();
        const Run ok = run({"--batch", file.fileName()});
        QCOMPARE(ok.exitCode, 0);
        QVERIFY(ok.out.endsWith(",ok\n"));

        const Run missing = run({"--batch", file.fileName() + ".missing"});
        QCOMPARE(missing.exitCode, 2);
        QVERIFY2(missing.err.contains("cannot read"), qPrintable(missing.err));
        QCOMPARE(run({"--batch", "/"}).exitCode, 2); // a directory
    }

    void rankSortsTheVerifiedResults() {
        const auto row = [](int line, int level, int score, int erased) {
            Q_UNUSED(line);
            return QByteArray::number(level) + ',' + QByteArray::number(score) + ',' +
                   QByteArray::number(erased) + ',' + code(level, score, erased).toLatin1() + '\n';
        };
        const QByteArray csv = "level,score,erased,code\n" + row(2, 1, 600, 2) +
                               row(3, 2, 9000, 10) + "1,0,0,deadbeef\n" + row(5, 3, 600, 5) +
                               row(6, 4, 600, 2) + "x,0,0,0\n" + row(8, 5, 9000, 10);
        const Run r = run({"--batch", "-", "--rank"}, csv);
        QCOMPARE(r.exitCode, 2);
        const QStringList expected = {
            "rank,line,level,score,erased,code",  "1,3,2,9000,10," + code(2, 9000, 10),
            "1,8,5,9000,10," + code(5, 9000, 10), "3,5,3,600,5," + code(3, 600, 5),
            "4,2,1,600,2," + code(1, 600, 2),     "4,6,4,600,2," + code(4, 600, 2),
        };
        QCOMPARE(r.out, expected.join('\n') + '\n');
        QVERIFY(r.err.contains("line 4: wrong"));
        QVERIFY(r.err.contains("line 7: invalid: level \"x\" is not a whole number"));
    }

    void neverPrintsTheCodeOfGivenNumbers() {
        const QString secret = code(4, 123400, 56);
        for (const QStringList& args :
             {QStringList{"--level", "4", "--score", "123400", "--erased", "56", "--code", ""},
              QStringList{"--level", "4", "--score", "123400", "--erased", "56"},
              QStringList{"--help"}}) {
            const Run r = run(args);
            QVERIFY(!r.out.contains(secret) && !r.err.contains(secret));
        }
        const Run batch = run({"--batch", "-"}, "level,score,erased,code\n4,123400,56,x\n");
        QVERIFY(!batch.out.contains(secret));
    }
};

QTEST_GUILESS_MAIN(CheckerCliTest)
#include "CheckerCliTest.moc"
