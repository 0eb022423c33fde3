/*
 * Tests the built sinkwin-check program by starting it as a child process, one per case, and
 * comparing its exit code, standard output and standard error with what each case expects. The
 * cases cover each mode: one result given by options, mistakes on the command line, a CSV batch
 * read from standard input or a file (with or without --rank), and a replay file played through
 * the rules. A further set runs through bash, because only a shell can give a full disk, a closed
 * output, a memory limit or a missing display. run() is the harness most cases share, code()
 * supplies the expected codes, and playedGame() plays one scripted game, cached for the whole run.
 * initTestCase writes that game to game.swr, which the shell cases reach as $REPLAY.
 */
#include "common/ScoreCode.h"
#include "model/GameModel.h"
#include "model/Replay.h"
#include "model/ReplayCheck.h"
#include "tests/model/ScriptedPlayer.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

// The built sinkwin-check run as a keeper runs it, one process a case.
class CheckerCliTest : public QObject {
    Q_OBJECT

    // A limit on address space (in KiB) for the cases that show memory does not grow with the
    // input: the program itself maps about 80 MB at start.
    static inline const QString kLimit = QStringLiteral("ulimit -v 160000; ");

    // What one run left behind. exitCode is -1 when the program did not start or did not exit
    // normally, so a crash can never pass for an expected 0, 1 or 2.
    struct Run {
        int exitCode;
        QString out;
        QString err;
    };

    // Starts the program at the path compiled in as SINKWIN_CHECK_PATH, writes `input` to its
    // standard input, waits up to 30 seconds and decodes both outputs as UTF-8. When the program
    // cannot start, the result carries "did not start" on stderr, and every comparison on it then
    // fails.
    static Run run(const QStringList& args, const QByteArray& input = {}) {
        QProcess process;
        process.start(QStringLiteral(SINKWIN_CHECK_PATH), args);
        if (!process.waitForStarted())
            return {-1, {}, QStringLiteral("did not start")};
        process.write(input);
        // Closing the write channel gives the program end of input. Without it, "--batch -" would
        // keep waiting for more rows until the wait runs out, even when `input` is empty.
        process.closeWriteChannel();
        process.waitForFinished(30000);
        // A crash or a kill reports -1 here instead of whatever exitCode() holds, so it cannot
        // look like a clean exit.
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    // The code ScoreCode gives for these three numbers, as a QString. Cases build their expected
    // codes with it instead of spelling them out, except the rows whose literal code is the point
    // of the case.
    static QString code(int level, int score, int erased) {
        return QString::fromStdString(ScoreCode(level, score, erased));
    }

    // A game the model played: level 3, stopped by the player, with dialogs erased.
    static const Replay& playedGame() {
        // A function-local static: the scripted game is played once, on the first call, and every
        // later call returns the same Replay. That makes game.swr and every replay_data row
        // describe one and the same game. The script fixes level 3, a random state, a cap of 3000
        // ticks and an erase chance of 0.1.
        static const Replay replay = [] {
            GameCarry carry;
            GameModel model(carry);
            ScriptedPlayer::SizingView view;
            ScriptedPlayer::Script script;
            script.level = 3;
            script.randomState = 1234;
            script.maxTicks = 3000;
            script.eraseChance = 0.1;
            ScriptedPlayer::play(model, script, view);
            return model.replay();
        }();
        return replay;
    }
    // Copies the cached game and lets `change` edit only the copy, so the game shared by the other
    // cases stays as it was played.
    static Replay changed(const std::function<void(Replay&)>& change) {
        Replay replay = playedGame();
        change(replay);
        return replay;
    }
    // The report's line for `replay`: its result, then the verdict.
    static QString reportLine(const Replay& replay, const QString& verdict) {
        // Five fields and a newline, with no quoting added, so callers pass the verdict already
        // quoted when the program quotes it. The code and the verdict are filled by one
        // two-argument arg() call, so a '%' in the code cannot be taken as a placeholder for the
        // verdict.
        return QStringLiteral("%1,%2,%3,%4,%5\n")
            .arg(replay.level)
            .arg(replay.score)
            .arg(replay.erased)
            .arg(replay.code, verdict);
    }

    // Lives as long as the test object. It holds game.swr, written once, and case.swr, rewritten
    // for each replay row, and it is removed together with its files at the end.
    QTemporaryDir m_dir;

private slots:
    // Must run before the shell cases, which read the game through $REPLAY and would otherwise
    // find no file.
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QFile file(m_dir.filePath("game.swr"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ReplayFormat::toFile(playedGame()));
    }

    // Columns: the arguments, the exit code, the exact standard output, and a text standard error
    // must contain (empty: standard error must be empty). The rows show the exit code scheme: 0
    // for a matching code, 1 for a refused result with its verdict on stdout, 2 for an unusable
    // argument with its reason on stderr.
    void single_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("errContains");
        // Both messages are compared byte for byte after UTF-8 decoding, so their wording and
        // their trailing newline are part of the interface.
        const QString ok = QStringLiteral("ＯＫです (^-^)\n");
        const QString wrong = QStringLiteral("パスワードが違います (;_;)\n");
        auto one = [](QString level, QString score, QString erased, QString c) {
            return QStringList{"--level", level, "--score", score, "--erased", erased, "--code", c};
        };
        QTest::newRow("match") << one("3", "1200", "2", code(3, 1200, 2)) << 0 << ok << "";
        QTest::newRow("equals form")
            << QStringList{"--level=1", "--score=0", "--erased=0", "--code=" + code(1, 0, 0)} << 0
            << ok << "";
        // The upper bounds 5, 100000000 and 100000 are themselves accepted. The rows further down
        // show that one past a bound is out of range.
        QTest::newRow("range edges")
            << one("5", "100000000", "100000", code(5, 100000000, 100000)) << 0 << ok << "";
        // Codes are compared case-sensitively: the code turned to upper case is a wrong code, not
        // an invalid argument.
        QTest::newRow("upper case")
            << one("3", "600", "2", code(3, 600, 2).toUpper()) << 1 << wrong << "";
        // The code belongs to its numbers: level 3's code given with level 2 is refused as wrong,
        // even though score and erased are the same.
        QTest::newRow("another level") << one("2", "600", "2", code(3, 600, 2)) << 1 << wrong << "";
        QTest::newRow("empty code") << one("1", "0", "0", "") << 1 << wrong << "";
        QTest::newRow("a digit more") << one("3", "600", "2", code(3, 600, 2) + "0") << 1 << wrong
                                      << "";
        // "+" replaces only the first character and keeps the length, so this row checks the
        // characters the code is made of, not its length.
        QTest::newRow("a sign in place of a digit")
            << one("3", "600", "2", "+" + code(3, 600, 2).mid(1)) << 1 << wrong << "";
        // Two results, one code: the real one passes, the one no game can produce does not.
        QTest::newRow("shared code, the real result")
            << one("3", "6000", "10", "e85715c3") << 0 << ok << "";
        // Same literal code as the row above, yet this result is refused. Since the code check
        // alone cannot tell the two apart, the refusal comes from the plausibility check, still
        // with exit 1 and the reason on stdout.
        QTest::newRow("shared code, impossible result")
            << one("3", "60001", "0", "e85715c3") << 1
            << "implausible: score is not a multiple of 100\n"
            << "";
        // The code here is right for its numbers. The refusal rests only on the score being out of
        // reach for 2 erased dialogs at level 1.
        QTest::newRow("right code, too few dialogs for the score")
            << one("1", "100000", "2", code(1, 100000, 2)) << 1
            << "implausible: score above what 2 dialogs can earn at this level\n"
            << "";
        // An out-of-range number is an argument error: exit 2, nothing on stdout, and the reason
        // on stderr, giving the allowed range.
        QTest::newRow("level 0") << one("0", "0", "0", "x") << 2 << ""
                                 << "level 0 is out of range (1 to 5)";
        QTest::newRow("score too high")
            << one("1", "100000001", "0", code(1, 100000001, 0)) << 2 << ""
            << "score 100000001 is out of range (0 to 100000000)";
        // A leading minus is refused by the parse as "not a whole number" before any range check
        // happens. "-0" further down gets the same treatment, although its value would be in
        // range.
        QTest::newRow("negative erased") << one("1", "0", "-1", code(1, 0, -1)) << 2 << ""
                                         << "erased \"-1\" is not a whole number (0 to 100000)";
        QTest::newRow("not a number") << one("1", "12x", "0", "x") << 2 << ""
                                      << "score \"12x\" is not a whole number (0 to 100000000)";
        // A string of digits too long for any integer is reported as out of range, not as
        // unparsable, so the parse does not fail on overflow.
        QTest::newRow("huge number") << one("1", "99999999999999999999999", "0", "x") << 2 << ""
                                     << "is out of range (0 to 100000000)";
        // Spaces around a number are trimmed, and the code is still checked against the trimmed
        // values.
        QTest::newRow("spaces around numbers")
            << one(" 3 ", "1200 ", " 2", code(3, 1200, 2)) << 0 << ok << "";
        QTest::newRow("plus sign") << one("1", "+5", "0", "x") << 2 << ""
                                   << "score \"+5\" is not a whole number";
        QTest::newRow("minus zero") << one("1", "0", "-0", "x") << 2 << ""
                                    << "erased \"-0\" is not a whole number";
        // A tab is not trimmed like a space, and the reason shows it as '?'.
        QTest::newRow("tab") << one("1\t", "0", "0", "x") << 2 << ""
                             << "level \"1?\" is not a whole number";
        QTest::newRow("version") << QStringList{"--version"} << 0 << "sinkwin-check 1.0.0.19\n"
                                 << "";
    }
    // Standard output must match exactly. Standard error is matched by substring, or must be
    // empty, and qPrintable shows it when the check fails.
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

    // -h and --help must print the same text, and that text must name each mode's option.
    void helpNamesEveryMode() {
        const Run r = run({"--help"});
        QCOMPARE(r.exitCode, 0);
        for (const char* word : {"--level", "--batch", "--rank", "--replay", "--version"})
            QVERIFY(r.out.contains(QLatin1String(word)));
        const Run shortForm = run({"-h"});
        QCOMPARE(shortForm.exitCode, 0);
        QCOMPARE(shortForm.out, r.out);
    }

    // Every argument belongs to the command line: one it cannot use is a one-line reason and
    // exit 2, never the window and never a guess.
    void argumentErrors_data() {
        // Each row here must end in exit 2, an empty stdout and one stderr line made of
        // "sinkwin-check: " followed by the reason.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("reason");
        // The other three result options. Rows add --level or mode options to it, and
        // result.mid(2) leaves out "--score 0".
        const QStringList result = {"--score", "0", "--erased", "0", "--code", "x"};
        // A bare file name is not taken as batch input; it is an unexpected argument.
        QTest::newRow("forgotten --batch")
            << QStringList{"results.csv"} << "unexpected argument \"results.csv\"";
        QTest::newRow("stray after options")
            << QStringList{"--level", "1"} + result + QStringList{"extra"}
            << "unexpected argument \"extra\"";
        QTest::newRow("repeated value option")
            << QStringList{"--level", "3", "--level", "4"} + result << "--level is given twice";
        // Even the same value twice, in the = form, counts as given twice.
        QTest::newRow("repeated in the = form")
            << QStringList{"--level=3", "--level=3"} + result << "--level is given twice";
        QTest::newRow("repeated flag")
            << QStringList{"--batch", "-", "--rank", "--rank"} << "--rank is given twice";
        QTest::newRow("repeated file")
            << QStringList{"--batch", "a.csv", "--batch", "b.csv"} << "--batch is given twice";
        QTest::newRow("unknown option")
            << QStringList{"--forge", "1"} << "unknown option \"--forge\"";
        // Qt's own -platform option is not handed on to Qt; it is an unknown option like any
        // other.
        QTest::newRow("Qt's option")
            << QStringList{"-platform", "offscreen"} << "unknown option \"-platform\"";
        QTest::newRow("missing code")
            << QStringList{"--level", "1", "--score", "0", "--erased", "0"} << "missing --code";
        QTest::newRow("no value") << QStringList{"--level"} << "--level needs a value";
        QTest::newRow("value for a flag")
            << QStringList{"--batch", "-", "--rank=yes"} << "--rank takes no value";
        QTest::newRow("rank alone") << QStringList{"--rank"} << "--rank needs --batch";
        // Each mode stands alone: batch with one result, replay with batch, replay with one result
        // and replay with rank are all refused.
        QTest::newRow("batch and one result")
            << QStringList{"--batch", "-"} + result << "--batch cannot be combined";
        QTest::newRow("replay and batch")
            << QStringList{"--replay", "a.swr", "--batch", "-"} << "--replay cannot be combined";
        QTest::newRow("replay and one result")
            << QStringList{"--level", "1", "--replay", "a.swr"} + result.mid(2)
            << "--replay cannot be combined";
        QTest::newRow("replay and rank")
            << QStringList{"--replay", "-", "--rank"} << "--replay cannot be combined";
        QTest::newRow("replay twice")
            << QStringList{"--replay", "a.swr", "--replay=b.swr"} << "--replay is given twice";
        QTest::newRow("replay without its file")
            << QStringList{"--replay"} << "--replay needs a value";
        QTest::newRow("forgotten --replay")
            << QStringList{"game.swr"} << "unexpected argument \"game.swr\"";
    }
    // count('\n') == 1 together with endsWith('\n') pins the message to a single terminated line.
    void argumentErrors() {
        QFETCH(QStringList, args);
        QFETCH(QString, reason);
        const Run r = run(args);
        QCOMPARE(r.exitCode, 2);
        QCOMPARE(r.out, QString());
        QVERIFY2(r.err.startsWith("sinkwin-check: " + reason), qPrintable(r.err));
        QCOMPARE(r.err.count('\n'), 1);
        QVERIFY(r.err.endsWith('\n'));
    }

    // Cases only a shell can set up: output that cannot be written, a limit on memory, no
    // display. $CHECK is the program, $CODE the code of level 1, score 0, 0 erased.
    void shell_data() {
        // Columns: the bash script, the exit code, a text the only stderr line must contain, a
        // text stdout must contain, and whether the case relies on kLimit.
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("err"); // the one line on stderr holds this (none when empty)
        QTest::addColumn<QString>("out"); // stdout holds this
        QTest::addColumn<bool>("needsLimit");
        // A header, then `yes` repeating one valid row without end. Each case cuts the stream with
        // head, except the ranking case, whose expected outcome is the out-of-memory line under
        // the address limit.
        const QString rows = QStringLiteral("{ echo level,score,erased,code; yes 1,0,0,$CODE; }");
        const QString full =
            QStringLiteral("cannot write standard output: No space left on device");
        // The reason ends with the system's text for a full disk, which is what writes to
        // /dev/full produce.
        QTest::newRow("one result to a full disk")
            << "\"$CHECK\" --level 1 --score 0 --erased 0 --code $CODE >/dev/full" << 2 << full
            << "" << false;
        QTest::newRow("batch to a full disk")
            << rows + " | head -n 3 | \"$CHECK\" --batch - >/dev/full" << 2 << full << "" << false;
        QTest::newRow("ranking to a full disk")
            << rows + " | head -n 3 | \"$CHECK\" --batch - --rank >/dev/full" << 2 << full << ""
            << false;
        QTest::newRow("help to a full disk")
            << "\"$CHECK\" -h >/dev/full" << 2 << full << "" << false;
        // In bash, >&- closes the descriptor for standard output entirely, which is a different
        // failure from a full disk.
        QTest::newRow("closed standard output") << rows + " | head -n 3 | \"$CHECK\" --batch - >&-"
                                                << 2 << "cannot write standard output"
                                                << "" << false;
        QTest::newRow("closed standard output, a file to read")
            << "\"$CHECK\" --batch /dev/null >&-" << 2 << "cannot write standard output"
            << "" << false;
        // A hundred megabytes of input in a few dozen of address space.
        QTest::newRow("a long stream in bounded memory")
            << kLimit + rows + " | head -n 6000000 | \"$CHECK\" --batch - | tail -n 1" << 0 << ""
            << "6000000,1,0,0,$CODE,ok\n"
            << true;
        QTest::newRow("a 100 MB line")
            << kLimit + "{ echo level,score,erased,code; head -c 100000000 /dev/zero | tr '\\0' x; "
                        "echo; echo 1,0,0,$CODE; } | \"$CHECK\" --batch -"
            << 2 << ""
            << "2,,,,,invalid: line too long\n3,1,0,0,$CODE,ok\n"
            << true;
        QTest::newRow("ranking runs out of memory")
            << kLimit + rows + " | \"$CHECK\" --batch - --rank" << 2
            << "sinkwin-check: out of memory\n"
            << "" << true;
        QTest::newRow("replay to a full disk")
            << "\"$CHECK\" --replay \"$REPLAY\" >/dev/full" << 2 << full << "" << false;
        // "-" reads the replay from standard input. Only the start of the report is checked, since
        // its numbers are the played game's.
        QTest::newRow("replay from standard input")
            << "\"$CHECK\" --replay - < \"$REPLAY\"" << 0 << ""
            << "level,score,erased,code,verdict\n3," << false;
        // The reason names the full path it tried, here m_dir's game.swr with ".missing" appended.
        QTest::newRow("replay file missing")
            << "\"$CHECK\" --replay \"$REPLAY.missing\"" << 2
            << "cannot read " + m_dir.filePath("game.swr") + ".missing: No such file or directory"
            << "" << false;
        QTest::newRow("replay file a directory")
            << "\"$CHECK\" --replay /" << 2 << "sinkwin-check: cannot read /: Is a directory"
            << "" << false;
        // An endless stream is read only up to the largest replay, in little memory.
        QTest::newRow("replay stream without end")
            << kLimit + "\"$CHECK\" --replay - < /dev/zero" << 2
            << "sinkwin-check: standard input: larger than 2097152 bytes"
            << "" << true;
        // With no arguments the program opens its window. Clearing all three variables keeps Qt
        // from picking another platform, so the failure must be a one-line reason with exit 1.
        QTest::newRow("window without DISPLAY")
            << "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \"$CHECK\"" << 1
            << "sinkwin-check: no X server (DISPLAY is not set)"
            << "" << false;
        QTest::newRow("window with an unreachable DISPLAY")
            << "env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:4242 \"$CHECK\"" << 1
            << "sinkwin-check: cannot connect to the X server at DISPLAY=:4242"
            << "" << false;
    }
    // Runs the row's script with bash -c, with CHECK, CODE and REPLAY added to the inherited
    // environment, and waits up to 60 seconds.
    void shell() {
        QFETCH(QString, script);
        QFETCH(int, exitCode);
        QFETCH(QString, err);
        QFETCH(QString, out);
        QFETCH(bool, needsLimit);
        Q_UNUSED(needsLimit);
#ifdef SINKWIN_CHECK_SANITIZED
        if (needsLimit)
            QSKIP("the address sanitizer reserves more address space than any limit allows");
#endif
        QProcess shell;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("CHECK", QStringLiteral(SINKWIN_CHECK_PATH));
        env.insert("CODE", code(1, 0, 0));
        env.insert("REPLAY", m_dir.filePath("game.swr"));
        shell.setProcessEnvironment(env);
        shell.start("bash", {"-c", script});
        QVERIFY(shell.waitForFinished(60000));
        const QString stdOut = QString::fromUtf8(shell.readAllStandardOutput());
        const QString stdErr = QString::fromUtf8(shell.readAllStandardError());
        QCOMPARE(shell.exitStatus(), QProcess::NormalExit);
        QVERIFY2(shell.exitCode() == exitCode, qPrintable(stdErr));
        if (err.isEmpty()) {
            QCOMPARE(stdErr, QString());
        } else {
            QVERIFY2(stdErr.startsWith("sinkwin-check: ") && stdErr.contains(err),
                     qPrintable(stdErr));
            QCOMPARE(stdErr.count('\n'), 1); // one line, whatever went wrong
        }
        // The shell has already expanded $CODE in the program's output, so the expected text gets
        // the same substitution. left(500) keeps failure messages short for the long-stream rows.
        QVERIFY2(stdOut.contains(QString(out).replace("$CODE", code(1, 0, 0))),
                 qPrintable(stdOut.left(500)));
    }

    // A replay played through the rules: its result and verdict on one line, quoted as the
    // batch report quotes; exit 0 verified, 1 invalid, 2 not a replay (one line on stderr).
    void replay_data() {
        // Columns: the bytes of the file, the exit code, the report line after the header (empty:
        // no stdout), and the exact stderr line with $FILE standing for the file's path.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("line"); // the report's line after its header
        QTest::addColumn<QString>("err");  // stderr holds this one line (none when empty)
        const Replay& game = playedGame();
        // The file form is compressed, as the "cut short" row's message shows. Cutting it in half
        // gives a damaged stream.
        const QByteArray gz = ReplayFormat::toFile(game);
        QTest::newRow("verified") << gz << 0 << reportLine(game, "verified") << "";
        // The plain text form of the same game is accepted too, with the same verdict.
        QTest::newRow("verified, plain text")
            << ReplayFormat::toText(game) << 0 << reportLine(game, "verified") << "";

        // Only the claimed score grows by 100; the steps stay the same. The game therefore still
        // plays to the old score, and the expected reason is whatever ReplayCheck::verify reports,
        // in quotes as the program writes it.
        const Replay more = changed([](Replay& r) { r.score += 100; });
        QTest::newRow("a higher score than played")
            << ReplayFormat::toFile(more) << 1
            << reportLine(more, '"' + QStringLiteral("invalid: ") +
                                    ReplayCheck::verify(more).reason + '"')
            << "";
        // Adds an erase step for a dialog id the game never spawned, as the second step. The
        // expected reason names tick 1 and dialog 4242.
        const Replay ghost = changed([](Replay& r) {
            r.steps.insert(r.steps.begin() + 1, Replay::Step{Replay::Step::Erase, 4242, 0});
        });
        QTest::newRow("erase of a dialog never spawned")
            << ReplayFormat::toFile(ghost) << 1
            << reportLine(ghost, "\"invalid: tick 1: erase of dialog 4242, which is not on the "
                                 "screen\"")
            << "";
        // The reported code is echoed as the batch report echoes a field, never a formula.
        const Replay formula = changed([](Replay& r) { r.code = QStringLiteral("=1+2+345"); });
        // The claimed code is echoed with an apostrophe in front, the same way the batch report
        // echoes a field that starts with '='.
        QTest::newRow("a code that looks like a formula")
            << ReplayFormat::toFile(formula) << 1
            << QStringLiteral("%1,%2,%3,'=1+2+345,\"invalid: %4\"\n")
                   .arg(formula.level)
                   .arg(formula.score)
                   .arg(formula.erased)
                   .arg(ReplayCheck::verify(formula).reason)
            << "";
        const Replay level6 = changed([](Replay& r) { r.level = 6; });
        // A level beyond the game's levels is reported as "not a level", while the batch mode
        // reports level 6 as out of range.
        QTest::newRow("level 6") << ReplayFormat::toFile(level6) << 1
                                 << reportLine(level6, "invalid: level 6 is not a level") << "";

        QTest::newRow("not a replay") << QByteArray("level,score,erased,code\n") << 2 << ""
                                      << "sinkwin-check: $FILE: line 1: not a Sinkwin replay\n";
        // Half of the compressed file ends its stream early, and the reason names the compressed
        // data, not the replay's contents.
        QTest::newRow("cut short") << gz.left(gz.size() / 2) << 2 << ""
                                   << "sinkwin-check: $FILE: the compressed data is damaged or "
                                      "cut short\n";
        QTest::newRow("empty") << QByteArray() << 2 << ""
                               << "sinkwin-check: $FILE: the file is empty\n";
        // Appending kMaxFileBytes zero bytes pushes any replay past the limit, whatever gz's own
        // size is.
        QTest::newRow("larger than a replay may be")
            << gz + QByteArray(ReplayFormat::kMaxFileBytes, '\0') << 2 << ""
            << "sinkwin-check: $FILE: larger than 2097152 bytes\n";
    }
    // Truncate makes sure a shorter row does not keep the end of the previous row's file. stderr
    // must equal the expected line exactly, once $FILE is replaced by the real path. On success
    // stdout is the header plus one line, so exactly two newlines.
    void replay() {
        QFETCH(QByteArray, file);
        QFETCH(int, exitCode);
        QFETCH(QString, line);
        QFETCH(QString, err);
        QFile replayFile(m_dir.filePath("case.swr"));
        QVERIFY(replayFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
        replayFile.write(file);
        replayFile.close();
        const Run r = run({"--replay", replayFile.fileName()});
        QCOMPARE(r.exitCode, exitCode);
        QCOMPARE(r.err, QString(err).replace("$FILE", replayFile.fileName()));
        if (line.isEmpty()) {
            QCOMPARE(r.out, QString());
        } else {
            QVERIFY2(r.out.startsWith("level,score,erased,code,verdict\n" + line),
                     qPrintable(r.out));
            QCOMPARE(r.out.count('\n'), 2);
        }
    }

    // A stray quote spoils its own line and nothing after it.
    void strayQuoteHidesNothing() {
        QByteArray csv = "level,score,erased,code\n3,\"1200,1,d2535726\n";
        for (int i = 0; i < 99; ++i)
            csv += "1,0,0," + code(1, 0, 0).toLatin1() + "\n";
        const Run report = run({"--batch", "-"}, csv);
        QCOMPARE(report.exitCode, 2);
        const QStringList lines = report.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 101);
        QCOMPARE(lines[1], "2,3,\"1200,1,d2535726\",,,invalid: unterminated quoted field");
        QCOMPARE(lines[2], "3,1,0,0," + code(1, 0, 0) + ",ok");
        QCOMPARE(lines[100], "101,1,0,0," + code(1, 0, 0) + ",ok");

        // --rank writes refused lines to stderr, one each. stdout holds the rank header and the 99
        // valid rows, 100 newlines in all, and exit stays 2.
        const Run ranking = run({"--batch", "-", "--rank"}, csv);
        QCOMPARE(ranking.exitCode, 2);
        QCOMPARE(ranking.out.count('\n'), 100);
        QCOMPARE(ranking.err, "sinkwin-check: line 2: invalid: unterminated quoted field\n");
    }

    // A field that a spreadsheet would evaluate is echoed with an apostrophe in front; every
    // other byte of the report stays as it was.
    void formulaCellsAreNotEvaluated() {
        // Each data line begins a field with a character a spreadsheet would act on: '=', '+',
        // '-', '@', a tab or a carriage return.
        const QByteArray ok = code(1, 0, 0).toLatin1();
        const QByteArray csv = "level,score,erased,code\n"
                               "=cmd|' /C calc'!A0,0,0,x\n"
                               "1,+1,0,x\n"
                               "1,0,-1,x\n"
                               "1,0,0,@SUM(A1)\n"
                               "\"\t=1\",0,0,x\n"
                               "\"\r=1\",0,0,x\n"
                               "1,0,0,\"=HYPERLINK(\"\"http://x\"\")\"\n"
                               "1,0,0,a=b\n"
                               "1,0,0," +
                               ok + "\n";
        const Run r = run({"--batch", "-"}, csv);
        QCOMPARE(r.exitCode, 2);
        // The apostrophe goes only before a field that starts with one of these characters, so
        // "a=b" is left alone. A field holding a quote or a carriage return is also put in quotes
        // with its quotes doubled, and in the reason text the tab and the carriage return show as
        // '?'.
        const QStringList expected = {
            "line,level,score,erased,code,verdict",
            "2,'=cmd|' /C calc'!A0,0,0,x,\"invalid: level \"\"=cmd|' /C calc'!A0\"\" is not a "
            "whole "
            "number (1 to 5)\"",
            "3,1,'+1,0,x,\"invalid: score \"\"+1\"\" is not a whole number (0 to 100000000)\"",
            "4,1,0,'-1,x,\"invalid: erased \"\"-1\"\" is not a whole number (0 to 100000)\"",
            "5,1,0,0,'@SUM(A1),wrong",
            "6,'\t=1,0,0,x,\"invalid: level \"\"?=1\"\" is not a whole number (1 to 5)\"",
            "7,\"'\r=1\",0,0,x,\"invalid: level \"\"?=1\"\" is not a whole number (1 to 5)\"",
            "8,1,0,0,\"'=HYPERLINK(\"\"http://x\"\")\",wrong",
            "9,1,0,0,a=b,wrong",
            "10,1,0,0," + QString(ok) + ",ok",
        };
        QCOMPARE(r.out, expected.join('\n') + '\n');
    }

    // One file holding every kind of record the reader must survive.
    void batchReportsEveryLine() {
        // A BOM, CRLF endings, blank and all-space lines (3 and 13, which get no report line), a
        // quoted code, and every kind of broken quoting. The report line numbers count physical
        // lines of the file.
        const QByteArray good1 = code(1, 0, 0).toLatin1();
        const QByteArray good3 = code(3, 1200, 2).toLatin1();
        const QByteArray csv = "\xEF\xBB\xBF"
                               "level,score,erased,code\r\n"
                               "1,0,0," +
                               good1 +
                               "\r\n"
                               "\r\n"
                               "3,1200,2,\"" +
                               good3 +
                               "\"\n"
                               "3,1200,2," +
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
                               "1,0,0,\"unterminated\n"
                               "3,60001,0,e85715c3\n";
        const Run r = run({"--batch", "-"}, csv);
        QCOMPARE(r.exitCode, 2);
        // A broken record echoes the fields read up to the fault, such as "ab" for ab"c. A reason
        // holding a comma or a quote is put in quotes.
        const QStringList expected = {
            "line,level,score,erased,code,verdict",
            "2,1,0,0," + QString(good1) + ",ok",
            "4,3,1200,2," + QString(good3) + ",ok",
            "5,3,1200,2," + QString(good3.toUpper()) + ",wrong",
            "6,6,0,0,abc,invalid: level 6 is out of range (1 to 5)",
            "7,1,x,0,abc,\"invalid: score \"\"x\"\" is not a whole number (0 to 100000000)\"",
            "8,1,0,0,,\"invalid: expected 4 fields, found 3\"",
            "9,1,0,0,ab,invalid: quote inside an unquoted field",
            "10,1,0,0,ab,invalid: text after a closing quote",
            // A line break ends a record, inside quotes too.
            "11,1,0,0,multi,invalid: unterminated quoted field",
            "12,line,,,,invalid: quote inside an unquoted field",
            "14,2,100000001,0,abc,invalid: score 100000001 is out of range (0 to 100000000)",
            "15,1,0,0,unterminated,invalid: unterminated quoted field",
            "16,3,60001,0,e85715c3,implausible: score is not a multiple of 100",
        };
        QCOMPARE(r.out, expected.join('\n') + '\n');
    }

    // The exit code is the worst verdict of all lines: 0 when every line is ok, 1 when the worst
    // is wrong or implausible, 2 when any line is invalid or the header is unusable.
    void batchExitCodes_data() {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<int>("exitCode");
        const QByteArray header = "level,score,erased,code\n";
        QTest::newRow("all ok") << header + "1,0,0," + code(1, 0, 0).toLatin1() + "\n" << 0;
        QTest::newRow("header only") << header << 0;
        QTest::newRow("columns in another order")
            << "Code, Level ,score,erased\n" + code(2, 400, 1).toLatin1() + ",2,400,1" << 0;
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
        QTest::newRow("one implausible") << header + "3,60001,0,e85715c3\n" << 1;
        QTest::newRow("wrong and invalid") << header + "1,0,0,00000000\n1,0,,x\n" << 2;
        QTest::newRow("no header") << QByteArray("1,0,0,abc\n") << 2;
        QTest::newRow("empty") << QByteArray() << 2;
        // The length 33 is given explicitly, so the embedded NUL byte does not end the array.
        QTest::newRow("binary") << QByteArray("level,score,erased,code\n\0\xff\"\r\r\n,,,,", 33)
                                << 2;
    }
    void batchExitCodes() {
        QFETCH(QByteArray, csv);
        QFETCH(int, exitCode);
        QCOMPARE(run({"--batch", "-"}, csv).exitCode, exitCode);
    }

    // A file name in place of "-" is read as the input, while a missing file and a directory are
    // both exit 2.
    void batchReadsAFileAndReportsAMissingOne() {
        QTemporaryFile file;
        QVERIFY(file.open());
        file.write("level,score,erased,code\n3,1200,2," + code(3, 1200, 2).toLatin1() + "\n");
        file.close();
        const Run ok = run({"--batch", file.fileName()});
        QCOMPARE(ok.exitCode, 0);
        QVERIFY(ok.out.endsWith(",ok\n"));

        const Run missing = run({"--batch", file.fileName() + ".missing"});
        QCOMPARE(missing.exitCode, 2);
        QVERIFY2(missing.err.contains("cannot read"), qPrintable(missing.err));
        QCOMPARE(run({"--batch", "/"}).exitCode, 2); // a directory
    }

    // The first argument of row() records the report line the row lands on, so the expected ranks
    // can be read against it.
    void rankSortsTheVerifiedResults() {
        const auto row = [](int line, int level, int score, int erased) {
            Q_UNUSED(line);
            return QByteArray::number(level) + ',' + QByteArray::number(score) + ',' +
                   QByteArray::number(erased) + ',' + code(level, score, erased).toLatin1() + '\n';
        };
        const QByteArray csv = "level,score,erased,code\n" + row(2, 1, 1600, 2) +
                               row(3, 2, 12000, 10) + "1,0,0,deadbeef\n" + row(5, 3, 3000, 5) +
                               row(6, 4, 1600, 2) + "x,0,0,0\n" + row(8, 5, 12000, 10) +
                               "3,60001,0,e85715c3\n"; // its code matches, its score is impossible
        const Run r = run({"--batch", "-", "--rank"}, csv);
        QCOMPARE(r.exitCode, 2);
        // Sorted by score alone, highest first, whatever the level. Tied rows share a rank and
        // keep line order, and the next rank skips ahead: 12000 twice is rank 1, 3000 is rank 3,
        // 1600 twice is rank 4.
        const QStringList expected = {
            "rank,line,level,score,erased,code",    "1,3,2,12000,10," + code(2, 12000, 10),
            "1,8,5,12000,10," + code(5, 12000, 10), "3,5,3,3000,5," + code(3, 3000, 5),
            "4,2,1,1600,2," + code(1, 1600, 2),     "4,6,4,1600,2," + code(4, 1600, 2),
        };
        QCOMPARE(r.out, expected.join('\n') + '\n');
        // Lines left out of the ranking go to stderr, one line each, in file order.
        QCOMPARE(r.err,
                 "sinkwin-check: line 4: wrong\n"
                 "sinkwin-check: line 7: invalid: level \"x\" is not a whole number (1 to 5)\n"
                 "sinkwin-check: line 9: implausible: score is not a multiple of 100\n");
    }

    // With an empty code, a missing code or the help text, neither output may contain the code for
    // these numbers. In batch mode the wrong code "x" must not bring it out on stdout.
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

// The program under test runs in its own process, so the test itself needs no GUI application.
QTEST_GUILESS_MAIN(CheckerCliTest)
#include "CheckerCliTest.moc"
