/*
 * Checks that the replay check refuses replays no game could produce, and files that are not whole
 * replays, each with an expected verdict and a reason holding an expected text. Two fixture games,
 * one the player stopped and one lost to its last life, are played once through ScriptedPlayer and
 * kept in function statics. Each data row copies a fixture, changes one thing in its text or its
 * step list, and writes it out again. tampered() passes each result through
 * ReplayCheck::verifyFile. initTestCase confirms the fixtures have what the rows rely on, and
 * lateTicksCatchUp covers uneven timers that must still verify.
 */
#include "model/GameModel.h"
#include "model/Replay.h"
#include "model/ReplayCheck.h"
#include "tests/model/ScriptedPlayer.h"

#include <QTest>

#include <functional>
#include <optional>

// QTest::addColumn and QFETCH need a registered metatype, so this lets Verdict be a data column.
Q_DECLARE_METATYPE(ReplayCheck::Verdict)

namespace {

using ScriptedPlayer::Script;
using ScriptedPlayer::SizingView;

// Holds a replay together with what ScriptedPlayer saw while playing it, such as which dialogs
// fell and at which tick.
struct Game {
    Replay replay;
    ScriptedPlayer::Played played;
};

// Each call gets a fresh GameCarry and GameModel, so a fixture starts only from its script and
// never from an earlier game. When no view is passed, the local default SizingView sizes the
// windows.
Game play(const Script& script, SizingView* view = nullptr) {
    GameCarry carry;
    GameModel model(carry);
    SizingView fontSizes;
    Game game;
    game.played = ScriptedPlayer::play(model, script, view ? *view : fontSizes);
    game.replay = model.replay();
    return game;
}

int countSteps(const Replay& replay, Replay::Step::Type type) {
    return static_cast<int>(
        std::count_if(replay.steps.begin(), replay.steps.end(),
                      [type](const Replay::Step& s) { return s.type == type; }));
}

// A game the player stopped, with dialogs erased, one fallen and some still on the screen: the
// first of a few seeds that gives all of it.
const Game& stoppedGame() {
    // The static is built on the first call only, so the seed search runs once per process and
    // every caller shares the same game.
    static const Game game = [] {
        // One seed drives both the generator and the player. The first seed whose game ended by
        // Stop, had a fall and had more than two erases is kept.
        for (std::uint32_t seed = 1; seed < 100; ++seed) {
            Script script;
            script.level = 3;
            script.screen = QSize(1024, 400);
            script.randomState = seed;
            script.playerSeed = seed;
            script.eraseChance = 0.03;
            script.maxTicks = 3000;
            Game g = play(script);
            if (g.replay.end == Replay::End::Stop && !g.played.fell.empty() &&
                countSteps(g.replay, Replay::Step::Erase) > 2)
                return g;
        }
        // When no seed qualifies, this returns an empty Game, and initTestCase reports it through
        // the empty step list.
        return Game{};
    }();
    return game;
}

// A game lost to its fifth fallen dialog.
const Game& lostGame() {
    // maxTicks is so large that the game goes on until its lives run out, and the small erase
    // chance still leaves some erases in the replay.
    static const Game game = [] {
        Script script;
        script.level = 2;
        script.screen = QSize(800, 300);
        script.randomState = 11;
        script.eraseChance = 0.01;
        script.maxTicks = 1 << 30;
        return play(script);
    }();
    return game;
}

// Where the player's erases after tick `n` (from 1) begin: after the tick and its spawn.
std::size_t afterTick(const Replay& replay, int n) {
    // Each pass steps past one step and counts it if it is a tick, so the loop stops just after
    // the n-th tick. For steps T S E T and n = 1, i ends at 1, the Spawn is skipped, and 2 is
    // returned. With fewer than n ticks the result is the size of the step list.
    std::size_t i = 0;
    for (int ticks = 0; i < replay.steps.size() && ticks < n; ++i)
        ticks += replay.steps[i].type == Replay::Step::Tick;
    // A spawn's size step follows its tick, so an erase placed here comes after that tick's dialog
    // exists.
    if (i < replay.steps.size() && replay.steps[i].type == Replay::Step::Spawn)
        ++i;
    return i;
}

// The n-th step of a type (from 0).
std::size_t stepIndex(const Replay& replay, Replay::Step::Type type, int n = 0) {
    // n-- compares before it decrements, so with n = 1 the first match sees 1 and the second sees
    // 0 and is returned.
    for (std::size_t i = 0; i < replay.steps.size(); ++i)
        if (replay.steps[i].type == type && n-- == 0)
            return i;
    // The size of the step list means there is no such step.
    return replay.steps.size();
}

// Counts only the ticks strictly before index. A step found by stepIndex belongs to the tick
// counted here, which is why the expected reasons use this count.
int ticksBefore(const Replay& replay, std::size_t index) {
    int ticks = 0;
    for (std::size_t i = 0; i < index; ++i)
        ticks += replay.steps[i].type == Replay::Step::Tick;
    return ticks;
}

Replay changed(const Replay& replay, const std::function<void(Replay&)>& change) {
    // The change is applied to a copy, so the cached fixtures stay as played for every other row.
    Replay copy = replay;
    change(copy);
    return copy;
}

QByteArray textReplacing(const Replay& replay, const QByteArray& from, const QByteArray& to) {
    QByteArray text = ReplayFormat::toText(replay);
    const qsizetype at = text.indexOf(from);
    // Only the first match is replaced. When `from` is absent the result is an empty array, which
    // the check reports as an empty file, so such a row fails instead of passing with the replay
    // unchanged.
    return at < 0 ? QByteArray() : text.replace(at, from.size(), to);
}

// A replay of `ticks` ticks of `ms`, as a file: more steps than a reader takes.
QByteArray manyTicks(std::size_t ticks, std::uint32_t ms) {
    // The header, level, screen, ramp, end and result are kept, and every step is replaced by the
    // same tick.
    Replay replay = stoppedGame().replay;
    replay.steps.assign(ticks, Replay::Step{Replay::Step::Tick, ms, 0});
    return ReplayFormat::toFile(replay);
}

} // namespace

// Replays that no game of ours can produce, each refused with its reason, and files that are
// not replays at all, each unreadable with its reason.
class ReplayTamperTest : public QObject {
    Q_OBJECT

private slots:
    // The fixtures hold what the cases below take from them.
    void initTestCase() {
        // Every row below is built from these two games, so a fixture that lacks any of these
        // checks would make their reasons meaningless.
        const Game& stopped = stoppedGame();
        QVERIFY2(!stopped.replay.steps.empty(), "no seed gave a stopped game with a fall");
        QVERIFY(ReplayCheck::verify(stopped.replay).verdict == ReplayCheck::Verdict::Verified);
        const Game& lost = lostGame();
        QCOMPARE(lost.replay.end, Replay::End::Lives);
        QVERIFY(countSteps(lost.replay, Replay::Step::Erase) > 0);
        QVERIFY(ReplayCheck::verify(lost.replay).verdict == ReplayCheck::Verdict::Verified);
    }

    // The reason column is matched as a substring, so a row may give only the part of the reason
    // that matters.
    void tampered_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<ReplayCheck::Verdict>("verdict");
        QTest::addColumn<QString>("reason"); // the reason holds this
        using V = ReplayCheck::Verdict;
        const Replay& stopped = stoppedGame().replay;
        const Replay& lost = lostGame().replay;
        const QByteArray text = ReplayFormat::toText(stopped);
        const QByteArray file = ReplayFormat::toFile(stopped);
        const auto asFile = [](const Replay& r) { return ReplayFormat::toFile(r); };

        // Not a replay, or not all of one.
        QTest::newRow("bad magic")
            << textReplacing(stopped, "sinkwin-replay 1\n", "sinkwin-replai 1\n") << V::Unreadable
            << "line 1: not a Sinkwin replay";
        QTest::newRow("unknown version")
            << textReplacing(stopped, "sinkwin-replay 1\n", "sinkwin-replay 2\n") << V::Unreadable
            << "line 1: format version 2 is not known (this program reads 1)";
        QTest::newRow("no version")
            << textReplacing(stopped, "sinkwin-replay 1\n", "sinkwin-replay\n") << V::Unreadable
            << "line 1: no format version";
        QTest::newRow("empty") << QByteArray() << V::Unreadable << "the file is empty";
        // A gzip stream ends with an 8-byte trailer, so removing 10 bytes also cuts into the
        // compressed data.
        QTest::newRow("truncated gzip")
            << file.chopped(10) << V::Unreadable << "the compressed data is damaged or cut short";
        // These are just the 10 bytes of the fixed gzip header, with no data after them.
        QTest::newRow("gzip header only")
            << file.left(10) << V::Unreadable << "the compressed data is damaged or cut short";
        QByteArray damaged = file;
        // XOR with 0x55 flips bits in the middle byte, and only the word "damaged" has to appear
        // in the reason.
        damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x55);
        QTest::newRow("damaged gzip") << damaged << V::Unreadable << "damaged";
        // A second complete gzip member after the first counts as extra data, not as a second
        // replay.
        QTest::newRow("data after the gzip stream")
            << file + file << V::Unreadable << "data after the compressed replay";
        QTest::newRow("text after result") << text + "t 50\n"
                                           << V::Unreadable << "text after the \"result\" line";
        // Only the final newline is removed.
        QTest::newRow("cut inside the last line")
            << text.chopped(1) << V::Unreadable << "the last line has no line end";
        // The text runs up to and including the newline before "end ", so everything from the end
        // line onward is missing.
        QTest::newRow("cut before the end line")
            << text.left(text.indexOf("\nend ") + 1) << V::Unreadable
            << "the replay ends before its \"end\" line";
        // With CRLF the first line ends in "\r", so the reader sees no version number.
        QTest::newRow("CRLF line ends") << QByteArray(text).replace("\n", "\r\n") << V::Unreadable
                                        << "line 1: no format version";
        // Numbers must be written in one form only, so a sign or a leading zero is refused even
        // though the value is the same.
        QTest::newRow("a number with a sign") << textReplacing(stopped, "\nt 50\n", "\nt +50\n")
                                              << V::Unreadable << "expected \"t MILLISECONDS\"";
        QTest::newRow("a leading zero") << textReplacing(stopped, "\nt 50\n", "\nt 050\n")
                                        << V::Unreadable << "expected \"t MILLISECONDS\"";
        QTest::newRow("two spaces") << textReplacing(stopped, "\nlevel 3\n", "\nlevel  3\n")
                                    << V::Unreadable << "line 3: expected \"level N\"";
        QTest::newRow("a program name not UTF-8")
            << textReplacing(stopped, "\nprogram 1.0.0.111\n", "\nprogram 1.0\xff.111\n")
            << V::Unreadable << "line 2: the program's name is not UTF-8 text";
        QTest::newRow("a control character in the program name")
            << textReplacing(stopped, "\nprogram 1.0.0.111\n", "\nprogram 1.0.0.111\r\n")
            << V::Unreadable << "line 2: the program's name is not UTF-8 text";
        // The round-trip test shows the ticket line coming after ramp. A ticket put before it
        // therefore fails where a ramp line is expected.
        QTest::newRow("a ticket with a space")
            << textReplacing(stopped, "\nramp ", "\nticket ab cd\nramp ") << V::Unreadable
            << "expected \"ramp MILLISECONDS\"";
        QTest::newRow("a ticket of other characters")
            << textReplacing(stopped, "\nt 50\n", "\nticket a/b\nt 50\n") << V::Unreadable
            << "expected \"ticket TICKET\"";
        // A ticket is read only in the header, so after a tick the line is not recognised.
        QTest::newRow("a ticket after the first tick")
            << textReplacing(stopped, "\nt 50\n", "\nt 50\nticket abc\n") << V::Unreadable
            << "unknown line \"ticket abc\"";
        QTest::newRow("an unknown line") << textReplacing(stopped, "\nt 50\n", "\nt 50\nw 1 2\n")
                                         << V::Unreadable << "unknown line \"w 1 2\"";
        QTest::newRow("a move without its y") << textReplacing(stopped, "\nt 50\n", "\nt 50\nm 1 2\n")
                                              << V::Unreadable << "expected \"m DIALOG X Y\"";
        // -0 is refused even though its value equals 0.
        QTest::newRow("a move at -0") << textReplacing(stopped, "\nt 50\n", "\nt 50\nm 1 -0 2\n")
                                      << V::Unreadable << "expected \"m DIALOG X Y\"";
        QTest::newRow("an unknown end") << textReplacing(stopped, "\nend stop\n", "\nend pause\n")
                                        << V::Unreadable << "expected \"end stop\"";
        // The first " CODE\n" in the text belongs to the result line, and it is cut to 7
        // characters.
        QTest::newRow("a short code")
            << textReplacing(stopped, " " + stopped.code.toLatin1() + "\n",
                             " " + stopped.code.toLatin1().left(7) + "\n")
            << V::Unreadable << "expected \"result SCORE ERASED CODE\"";
        // Two magic bytes plus kMaxFileBytes − 1 bytes make a file one byte over the limit.
        QTest::newRow("oversized file")
            << "\x1f\x8b" + QByteArray(ReplayFormat::kMaxFileBytes - 1, 'x') << V::Unreadable
            << "larger than 2097152 bytes";
        // "t 4294967295\n" is 13 bytes, so kMaxTextBytes / 13 + 1 such lines unpack to more text
        // than is allowed.
        QTest::newRow("oversized text")
            << manyTicks(ReplayFormat::kMaxTextBytes / 13 + 1, UINT32_MAX) << V::Unreadable
            << "more than 16777216 bytes of text";
        QTest::newRow("more steps than read") << manyTicks(ReplayFormat::kMaxSteps + 1, 50)
                                              << V::Unreadable << "more than 2000000 steps";

        // The game's start cannot be one of ours.
        QTest::newRow("level 6") << textReplacing(stopped, "\nlevel 3\n", "\nlevel 6\n")
                                 << V::Invalid << "level 6 is not a level";
        QTest::newRow("level 0") << textReplacing(stopped, "\nlevel 3\n", "\nlevel 0\n")
                                 << V::Invalid << "level 0 is not a level";
        QTest::newRow("screen 100000 tall")
            << textReplacing(stopped, "\nscreen 1024 400\n", "\nscreen 1024 100000\n") << V::Invalid
            << "a screen of 1024 × 100000 pixels is out of range";
        QTest::newRow("screen 199 wide")
            << textReplacing(stopped, "\nscreen 1024 400\n", "\nscreen 199 400\n") << V::Invalid
            << "a screen of 199 × 400 pixels is out of range";
        QTest::newRow("ramp out of range") << asFile(changed(stopped, [](Replay& r) {
            // The round-trip test draws ramps up to kRampMilliseconds itself, so one more is the
            // first value out of range.
            r.ramp = GameModel::kRampMilliseconds + 1;
        })) << V::Invalid << "a ramp of 30001 ms at Start is out of range";

        // Ticks no timer of ours gives.
        Script fast;
        fast.tick = [] { return 49u; };
        fast.maxTicks = 300;
        // By tick 101 the ticks add up to 101 × 49 = 4949 ms, and that is the first tick at which
        // the check calls the pace too fast.
        QTest::newRow("49 ms ticks")
            << asFile(play(fast).replay) << V::Invalid
            << "tick 101: 101 ticks in 4949 ms: faster than the game's timer";
        Script banked;
        // Both the banked and the stalled timers capture this counter by reference, so it is reset
        // before the second one plays.
        int tick = 0;
        banked.tick = [&tick] { return ++tick == 1 ? 100000u : 49u; };
        banked.maxTicks = 300;
        // The first tick's 100000 ms cannot pay for later speed. At tick 102 the check counts the
        // 101 ticks numbered 2 to 102, each 49 ms, which again come to 4949 ms.
        QTest::newRow("a long tick, then 49 ms ticks")
            << asFile(play(banked).replay) << V::Invalid
            << "tick 102: 101 ticks in 4949 ms: faster than the game's timer";
        Script stalled;
        tick = 0;
        stalled.tick = [&tick] { return ++tick <= 20 ? 50u : 0u; };
        stalled.maxTicks = 300;
        // After 20 ticks of 50 ms every tick takes 0 ms. Ticks 21 and 22 pass, and tick 23 is the
        // third in 0 ms.
        QTest::newRow("three ticks at once")
            << asFile(play(stalled).replay) << V::Invalid << "tick 23: 3 ticks in 0 ms";

        // Sizes no window of a kind has.
        SizingView square;
        // Every window is 100 × 100, which no kind's size takes on with any font.
        square.sizeOf = [](const FallingDialog&) { return QSize(100, 100); };
        QTest::newRow("a size that fits no font")
            << asFile(play(Script(), &square).replay) << V::Invalid
            << "cannot be 100 × 100 pixels with any font";
        SizingView wider;
        wider.sizeOf = [](const FallingDialog& dlg) {
            // A default Font gives a size the kind can have, and one pixel more gives a size it
            // cannot.
            return ScriptedPlayer::windowSize(*dlg.kind, {}) + QSize(1, 0);
        };
        QTest::newRow("one pixel wider than a font makes it")
            << asFile(play(Script(), &wider).replay) << V::Invalid << "with any font";
        SizingView twoFonts;
        // The first five dialogs created are sized with one font and the rest with another, so a
        // kind that comes both before and after the switch gets two sizes.
        twoFonts.sizeOf = [&twoFonts](const FallingDialog& dlg) {
            return ScriptedPlayer::windowSize(*dlg.kind, twoFonts.created < 5
                                                             ? ScriptedPlayer::Font{7, 13}
                                                             : ScriptedPlayer::Font{8, 15});
        };
        Script longer;
        // A long game with many erases keeps slots free, so kinds spawn again after the font
        // changes.
        longer.maxTicks = 20000;
        longer.eraseChance = 0.5;
        QTest::newRow("two sizes for one kind")
            << asFile(play(longer, &twoFonts).replay) << V::Invalid << "another of its kind was";

        // Sizes where the game spawns nothing, or none where it spawns.
        const std::size_t firstSpawn = stepIndex(stopped, Replay::Step::Spawn);
        // A size step is put right after the first tick, at which, as the row's reason shows, this
        // fixture spawns nothing.
        QTest::newRow("a size where nothing spawns") << asFile(changed(stopped, [](Replay& r) {
            r.steps.insert(r.steps.begin() + 1, {Replay::Step::Spawn, 122, 116});
        })) << V::Invalid << "tick 1: a dialog size where no dialog spawns";
        QTest::newRow("a size before the first tick") << asFile(changed(stopped, [](Replay& r) {
            r.steps.insert(r.steps.begin(), {Replay::Step::Spawn, 122, 116});
        })) << V::Invalid << "a dialog size where no dialog spawns";
        QTest::newRow("missing size where a spawn happens")
            << asFile(changed(stopped,
                              [firstSpawn](Replay& r) {
                                  // Removing the first spawn's size step leaves its tick, which is
                                  // the tick ticksBefore counts, with no size.
                                  r.steps.erase(r.steps.begin() +
                                                static_cast<std::ptrdiff_t>(firstSpawn));
                              }))
            << V::Invalid
            << QStringLiteral("tick %1: a dialog spawns, but the replay gives no size for it")
                   .arg(ticksBefore(stopped, firstSpawn));

        // Erases of dialogs that are not on the screen.
        const auto insertErase = [](std::size_t at, std::uint32_t id) {
            // The change puts an erase in front of the step that was at `at`.
            return [at, id](Replay& r) {
                r.steps.insert(r.steps.begin() + static_cast<std::ptrdiff_t>(at),
                               {Replay::Step::Erase, id, 0});
            };
        };
        // This is the position after the last tick and its spawn, where the player's last erases
        // start.
        const std::size_t lastTick = afterTick(stopped, stopped.tickCount());
        QTest::newRow("erase of a dialog never spawned")
            << asFile(changed(stopped, insertErase(lastTick, 9999))) << V::Invalid
            << QStringLiteral("tick %1: erase of dialog 9999, which is not on the screen")
                   .arg(stopped.tickCount());
        QTest::newRow("erase before the first tick")
            << asFile(changed(stopped, insertErase(0, 0))) << V::Invalid
            << "erase of dialog 0, which is not on the screen";
        // The erase goes in front of the tick that spawns the first dialog, so at that point
        // dialog 0, as the row's reason names it, does not exist yet. This relies on the first
        // spawn not being step 0.
        QTest::newRow("erase of a dialog not yet spawned")
            << asFile(changed(stopped, insertErase(firstSpawn - 1, 0))) << V::Invalid
            << "erase of dialog 0, which is not on the screen";
        const std::size_t firstErase = stepIndex(stopped, Replay::Step::Erase);
        // The copy goes before the original erase, so the original becomes the second erase of
        // that dialog and is the one refused. The tick count does not change because an erase is
        // not a tick.
        QTest::newRow("erase of a dialog already erased")
            << asFile(changed(stopped, insertErase(firstErase, stopped.steps[firstErase].a)))
            << V::Invalid
            << QStringLiteral("tick %1: erase of dialog %2, which is not on the screen")
                   .arg(ticksBefore(stopped, firstErase))
                   .arg(stopped.steps[firstErase].a);
        // The first entry of fell gives the dialog that fell and the tick it fell at.
        const auto [fallen, fellAt] = stoppedGame().played.fell.front();
        // Placing the erase after the tick of the fall and its spawn means the dialog has already
        // left the screen.
        QTest::newRow("erase of a dialog already fallen")
            << asFile(
                   changed(stopped, insertErase(afterTick(stopped, fellAt), std::uint32_t(fallen))))
            << V::Invalid
            << QStringLiteral("tick %1: erase of dialog %2, which is not on the screen")
                   .arg(fellAt)
                   .arg(fallen);

        // Moves: only of a dialog on the screen, and never wholly off it (the mouse that drags
        // it stays on the screen).
        const auto insertMove = [](std::size_t at, std::uint32_t id, int x, int y) {
            // A move step carries the dialog in a and the position in x and y, with b set to 0.
            return [at, id, x, y](Replay& r) {
                r.steps.insert(r.steps.begin() + static_cast<std::ptrdiff_t>(at),
                               {Replay::Step::Move, id, 0, x, y});
            };
        };
        // The dialog of the first erase is on the screen just before that erase, which gives the
        // move rows a dialog they can target.
        const std::uint32_t firstId = stopped.steps[firstErase].a;
        QTest::newRow("move of a dialog never spawned")
            << asFile(changed(stopped, insertMove(lastTick, 9999, 10, 10))) << V::Invalid
            << "move of dialog 9999, which is not on the screen";
        // One step after its erase, the dialog is gone.
        QTest::newRow("move of a dialog already erased")
            << asFile(changed(stopped, insertMove(firstErase + 1, firstId, 10, 10))) << V::Invalid
            << QStringLiteral("move of dialog %1, which is not on the screen").arg(firstId);
        // Placed before the erase, the dialog is still on the screen, so only its position is
        // wrong: far above a screen 400 tall, or past the right edge of one 1024 wide.
        QTest::newRow("move above the screen")
            << asFile(changed(stopped, insertMove(firstErase, firstId, 10, -5000))) << V::Invalid
            << QStringLiteral("dialog %1 moved to 10, -5000, off the screen").arg(firstId);
        QTest::newRow("move past the right edge")
            << asFile(changed(stopped, insertMove(firstErase, firstId, 100000, 10))) << V::Invalid
            << QStringLiteral("dialog %1 moved to 100000, 10, off the screen").arg(firstId);

        // The end of the game.
        QTest::newRow("a tick after the game ended by lives")
            << asFile(changed(lost,
                              [](Replay& r) {
                                  // Once the last life is gone, any further step is refused before
                                  // what it refers to is even looked at.
                                  r.steps.push_back({Replay::Step::Tick, 50, 0});
                              }))
            << V::Invalid << "the game ended (no lives left), the replay goes on";
        QTest::newRow("an erase after the game ended by lives")
            << asFile(changed(lost,
                              [](Replay& r) {
                                  r.steps.push_back({Replay::Step::Erase, 0, 0});
                              }))
            << V::Invalid << "the game ended (no lives left), the replay goes on";
        // Only the end field changes, so the steps still replay to a stopped game with lives left.
        QTest::newRow("end lives while lives remain")
            << asFile(changed(stopped, [](Replay& r) { r.end = Replay::End::Lives; })) << V::Invalid
            << "the replay ends with no lives left, the game has";
        QTest::newRow("end stop after the last life")
            << asFile(changed(lost, [](Replay& r) { r.end = Replay::End::Stop; })) << V::Invalid
            << "the replay ends with a stop, the game had no lives left";

        // A result that is not the game's.
        QTest::newRow("score + 100")
            << asFile(changed(stopped, [](Replay& r) { r.score += 100; })) << V::Invalid
            << QStringLiteral("the replay says %1 points, %2 erased, code %3; its game gives %4, "
                              "%2, %3")
                   .arg(stopped.score + 100)
                   .arg(stopped.erased)
                   .arg(stopped.code)
                   .arg(stopped.score);
        QTest::newRow("erased + 1") << asFile(changed(stopped, [](Replay& r) { r.erased += 1; }))
                                    << V::Invalid << "the replay says";
        QTest::newRow("another code")
            << asFile(changed(stopped, [](Replay& r) { r.code = QStringLiteral("00000000"); }))
            << V::Invalid << "code 00000000; its game gives";
    }
    // The reason is compared first, so a row that fails prints the reason the check actually gave.
    void tampered() {
        QFETCH(QByteArray, file);
        QFETCH(ReplayCheck::Verdict, verdict);
        QFETCH(QString, reason);
        const ReplayCheck check = ReplayCheck::verifyFile(file);
        QVERIFY2(check.reason.contains(reason), qPrintable(check.reason));
        QCOMPARE(check.verdict, verdict);
    }

    // The same replay, untouched, plays to its result (the cases above change one thing each).
    void untouchedVerifies() {
        // This confirms that each tampered row is refused because of its one change and not
        // because of the fixture.
        for (const Game* game : {&stoppedGame(), &lostGame()}) {
            const ReplayCheck check = ReplayCheck::verifyFile(ReplayFormat::toFile(game->replay));
            QVERIFY2(check.verdict == ReplayCheck::Verdict::Verified, qPrintable(check.reason));
        }
    }

    // A late tick is made up by the ticks after it, as the timer does: these verify.
    void lateTicksCatchUp_data() {
        // After the first 20 ticks, this list repeats for the rest of the game.
        QTest::addColumn<QList<int>>("ticks"); // after 20 ticks of 50 ms
        // 130 + 0 + 20 + 50 + 50 = 250 ms over five ticks, which is 50 ms on average.
        QTest::newRow("one late tick, then one at once") << QList<int>{130, 0, 20, 50, 50};
        // 149 + 0 + 0 + 51 + 50 also comes to 250 ms over five ticks, so two ticks in 0 ms pass.
        QTest::newRow("two at once") << QList<int>{149, 0, 0, 51, 50};
        QTest::newRow("a second's stall") << QList<int>{1000, 0, 50, 50};
        QTest::newRow("steady 51") << QList<int>{51, 51, 51, 51};
        // 99 + 1 + 50 + 50 + 99 + 1 = 300 ms over six ticks, which is again 50 ms on average.
        QTest::newRow("late by 49 every time") << QList<int>{99, 1, 50, 50, 99, 1};
    }
    void lateTicksCatchUp() {
        QFETCH(QList<int>, ticks);
        std::size_t next = 0;
        Script script;
        // The first 20 calls return 50. After that, call 21 takes ticks[0], and the list wraps
        // around, so with five entries call 26 takes ticks[0] again.
        script.tick = [&] {
            return next < 20
                       ? (++next, 50u)
                       : static_cast<std::uint32_t>(ticks[qsizetype(next++ - 20) % ticks.size()]);
        };
        script.maxTicks = 2000;
        script.eraseChance = 0.2;
        // The Replay is verified directly, without being written to a file, so these rows test
        // only the timing rules.
        const ReplayCheck check = ReplayCheck::verify(play(script).replay);
        QVERIFY2(check.verdict == ReplayCheck::Verdict::Verified, qPrintable(check.reason));
    }
};

// This makes a main() that runs the tests on a QCoreApplication, without starting a GUI.
QTEST_GUILESS_MAIN(ReplayTamperTest)
#include "ReplayTamperTest.moc"
