/*
 * Replays a recorded game through GameModel and judges whether a real game could have produced it.
 * verify checks the level, screen and ramp, seeds the carry from the replay, starts the model,
 * then walks the steps in order. During each Tick, a ReplaySizes view feeds the model the replay's
 * Spawn sizes, while Move and Erase steps act on dialogs the model holds. Tick timing, the
 * recorded end and the reported result are checked as the walk goes and at its close. The first
 * failure stops everything and returns an Invalid check carrying the result so far; verifyFile
 * adds the Unreadable case for files that do not parse.
 */
#include "model/ReplayCheck.h"

#include "common/GameRules.h"
#include "common/ScoreCode.h"
#include "model/GameModel.h"
#include "model/JokeCatalogue.h"

#include <map>

namespace {

// A joke dialog's window is its template's client area, in dialog units turned into pixels by
// the font's base units, inside a 3-pixel frame with an 18-pixel caption. The base units of any
// font a desktop can give the template's 9 points, from tiny to very high resolution, lie in
// these ranges.
constexpr int kFrameWidth = 2 * 3;
// Two 3-pixel borders plus the caption, so a window's client height is its height less 24.
constexpr int kFrameHeight = 2 * 3 + 18;
constexpr int kMinBaseX = 3;
constexpr int kMaxBaseX = 24;
constexpr int kMinBaseY = 6;
constexpr int kMaxBaseY = 48;

// Dialog units to pixels, rounding half away from zero as the template layer does.
int unitsToPixels(int units, int base, int denominator) {
    // Adding half the denominator before the integer division rounds: 100 units at base 6 over 4
    // gives (600 + 2) / 4 = 150 pixels.
    return (units * base + denominator / 2) / denominator;
}

// True when some whole base from minBase to maxBase turns `units` into exactly `pixels`.
bool fitsUnits(int pixels, int units, int minBase, int maxBase, int denominator) {
    for (int base = minBase; base <= maxBase; ++base)
        if (unitsToPixels(units, base, denominator) == pixels)
            return true;
    return false;
}

// Plays the sizes of the replay to the model's spawns, checking each.
class ReplaySizes : public GameView {
public:
    // `next` is verify's step index, shared by reference, so each size taken here moves verify's
    // walk past that Spawn step.
    ReplaySizes(const Replay& replay, std::size_t& next) : m_replay(replay), m_next(next) {}

    QSize createDialog(const FallingDialog& dlg) override {
        // Each spawn needs the very next step to be a Spawn; otherwise the problem is recorded, a
        // zero size is returned, and verify reports it once Tick returns.
        if (m_next >= m_replay.steps.size() || m_replay.steps[m_next].type != Replay::Step::Spawn) {
            fail(QStringLiteral("a dialog spawns, but the replay gives no size for it"));
            return QSize(0, 0);
        }
        const Replay::Step& step = m_replay.steps[m_next++];
        const QSize size(static_cast<int>(step.a), static_cast<int>(step.b));
        // The first dialog of a template fixes its kind's size for the whole game. Only that first
        // size is tested against the font ranges, and every later dialog of the kind must match it
        // exactly.
        const auto [known, isNew] = m_sizes.try_emplace(dlg.kind->templateId, size);
        if (!isNew && known->second != size)
            fail(QStringLiteral("dialog %1 (%2) is %3 × %4, another of its kind was %5 × %6")
                     .arg(dlg.id)
                     .arg(QLatin1String(dlg.kind->className))
                     .arg(size.width())
                     .arg(size.height())
                     .arg(known->second.width())
                     .arg(known->second.height()));
        else if (isNew && !ReplayCheck::fitsKind(dlg.kind->templateId, size.width(), size.height()))
            fail(QStringLiteral("dialog %1 (%2) cannot be %3 × %4 pixels with any font")
                     .arg(dlg.id)
                     .arg(QLatin1String(dlg.kind->className))
                     .arg(size.width())
                     .arg(size.height()));
        return size;
    }
    void showDialog(const FallingDialog&) override {}
    void dropDialog(const FallingDialog&) override {}

    bool failed() const { return !m_problem.isEmpty(); }
    const QString& problem() const { return m_problem; }

private:
    // Keeps the first problem only, so the reason names the earliest fault even when one tick
    // spawns several bad dialogs.
    void fail(const QString& problem) {
        if (m_problem.isEmpty())
            m_problem = problem;
    }

    const Replay& m_replay;
    std::size_t& m_next;
    std::map<int, QSize> m_sizes; // template id: the size its kind has in this game
    QString m_problem;
};

} // namespace

bool ReplayCheck::fitsKind(int templateId, int width, int height) {
    const JokeKind* kind = JokeCatalogue::findTemplate(templateId);
    // A template the catalogue does not know never fits. After the frame is removed, width uses
    // denominator 4 and height 8, each with its own base range: a 156-pixel-wide window leaves
    // 150, which 100 width units reach at base 6.
    return kind && fitsUnits(width - kFrameWidth, kind->widthUnits, kMinBaseX, kMaxBaseX, 4) &&
           fitsUnits(height - kFrameHeight, kind->heightUnits, kMinBaseY, kMaxBaseY, 8);
}

ReplayCheck ReplayCheck::verifyFile(const QByteArray& file) {
    Replay replay;
    QString error;
    if (!ReplayFormat::read(file, replay, error)) {
        ReplayCheck check;
        check.verdict = Verdict::Unreadable;
        check.reason = error;
        return check;
    }
    return verify(replay);
}

ReplayCheck ReplayCheck::verify(const Replay& replay) {
    ReplayCheck check;
    check.verdict = Verdict::Invalid;
    check.level = replay.level;
    // Fills the result from the model and rebuilds the code from those numbers, so check.code
    // always matches check's level, score and erased.
    auto finish = [&check](const GameModel& model) {
        check.score = model.score();
        check.erased = model.erased();
        check.code = QString::fromStdString(ScoreCode(check.level, check.score, check.erased));
    };
    // Returns a copy of check, still Invalid, with the result as far as played; once any tick has
    // run, the reason starts with the tick count, as in "tick 12: ...".
    auto invalid = [&](const GameModel& model, const QString& why) {
        finish(model);
        check.reason =
            check.ticks > 0 ? QStringLiteral("tick %1: %2").arg(check.ticks).arg(why) : why;
        return check;
    };

    GameCarry carry;
    GameModel model(carry);
    // The header fields are checked before Start, so these failures carry no tick prefix.
    if (replay.level < GameRules::kMinLevel || replay.level > GameRules::kMaxLevel)
        return invalid(model, QStringLiteral("level %1 is not a level").arg(replay.level));
    const QSize screen = replay.screen;
    if (screen.width() < kMinScreen || screen.height() < kMinScreen ||
        screen.width() > kMaxScreen || screen.height() > kMaxScreen)
        return invalid(model, QStringLiteral("a screen of %1 × %2 pixels is out of range")
                                  .arg(screen.width())
                                  .arg(screen.height()));
    if (replay.ramp < 0 || replay.ramp > GameModel::kRampMilliseconds)
        return invalid(model,
                       QStringLiteral("a ramp of %1 ms at Start is out of range").arg(replay.ramp));

    // Sets the generator and ramp on the carry the model was built with, before Start, to the
    // state the replay recorded at Start.
    carry.random.setState(replay.randomState);
    carry.ramp = replay.ramp;
    model.Start(replay.level, screen, replay.program);

    // How far the ticks since tick `runStart` run ahead of a timer due every 50 ms.
    std::uint64_t lead = 0;
    // runStart is the tick count just before the current run of early ticks, and runMs is the
    // run's summed length; both feed only the failure message.
    int runStart = 0;
    std::uint64_t runMs = 0;

    std::size_t i = 0;
    ReplaySizes sizes(replay, i);
    while (i < replay.steps.size()) {
        const Replay::Step& step = replay.steps[i++];
        // Checked before each step, so any step after the game lost its last life is invalid,
        // while the game ending on the final tick is not.
        if (!model.IsRunning())
            return invalid(model,
                           QStringLiteral("the game ended (no lives left), the replay goes on"));
        switch (step.type) {
        case Replay::Step::Tick:
            ++check.ticks;
            check.elapsedMs += step.a;
            // A tick at least as long as the interval plus the lead owed ends the run. Otherwise
            // the shortfall adds to the lead: 30 ms ticks from a fresh start give leads of 20, 40,
            // 60, 80, 100 and 120, so the sixth fails as 6 ticks in 180 ms against at least 200.
            if (lead + kTickMs <= step.a) {
                lead = 0; // on time or late: nothing to make up after this tick
                runStart = check.ticks;
                runMs = 0;
            } else {
                lead = lead + kTickMs - step.a;
                runMs += step.a;
            }
            if (lead > kTickLeadMs) {
                const int run = check.ticks - runStart;
                return invalid(model,
                               QStringLiteral("%1 ticks in %2 ms: faster than the game's "
                                              "timer (at least %3 ms)")
                                   .arg(run)
                                   .arg(runMs)
                                   .arg(std::uint64_t{kTickMs} * static_cast<std::uint64_t>(run) -
                                        kTickLeadMs));
            }
            model.Tick(step.a, &sizes);
            if (sizes.failed())
                return invalid(model, sizes.problem());
            // A Spawn step still next after the tick means the replay holds more sizes than the
            // tick spawned dialogs.
            if (i < replay.steps.size() && replay.steps[i].type == Replay::Step::Spawn)
                return invalid(model, QStringLiteral("a dialog size where no dialog spawns"));
            break;
        case Replay::Step::Spawn:
            // Spawn steps belong inside a tick, where ReplaySizes consumes them; reaching one here
            // means no dialog took it.
            return invalid(model, QStringLiteral("a dialog size where no dialog spawns"));
        case Replay::Step::Move: {
            // The player drags a dialog by its caption with the mouse, which stays on the
            // screen: at least a pixel of the dialog stays on it too.
            const FallingDialog* dlg = model.find(static_cast<int>(step.a));
            if (!dlg)
                return invalid(
                    model,
                    QStringLiteral("move of dialog %1, which is not on the screen").arg(step.a));
            // The moved rect keeps the dialog's current size and must overlap the screen by at
            // least one pixel.
            const QRect moved(QPoint(step.x, step.y), dlg->rect.size());
            if (!moved.intersects(QRect(QPoint(0, 0), screen)))
                return invalid(model, QStringLiteral("dialog %1 moved to %2, %3, off the screen")
                                          .arg(step.a)
                                          .arg(step.x)
                                          .arg(step.y));
            model.Move(dlg->id, moved.topLeft());
            break;
        }
        case Replay::Step::Erase:
            if (!model.Erase(static_cast<int>(step.a)))
                return invalid(
                    model,
                    QStringLiteral("erase of dialog %1, which is not on the screen").arg(step.a));
            break;
        }
    }

    // The recorded end must agree with the model: Lives only once it has stopped running, Stop or
    // Exit only while it still runs, and those then stop the model before the result is taken.
    switch (replay.end) {
    case Replay::End::Lives:
        if (model.IsRunning())
            return invalid(model,
                           QStringLiteral("the replay ends with no lives left, the game has %1")
                               .arg(model.lives()));
        break;
    case Replay::End::Stop:
    case Replay::End::Exit:
        if (!model.IsRunning())
            return invalid(
                model, QStringLiteral("the replay ends with a stop, the game had no lives left"));
        model.Stop(replay.end);
        break;
    case Replay::End::None:
        return invalid(model, QStringLiteral("the replay does not say how the game ended"));
    }

    finish(model);
    // The claimed result, code included, must equal the replayed one, so a changed score fails
    // even with untouched steps.
    if (replay.score != check.score || replay.erased != check.erased || replay.code != check.code)
        return invalid(model, QStringLiteral("the replay says %1 points, %2 erased, code %3; its "
                                             "game gives %4, %5, %6")
                                  .arg(replay.score)
                                  .arg(replay.erased)
                                  .arg(replay.code)
                                  .arg(check.score)
                                  .arg(check.erased)
                                  .arg(check.code));
    check.verdict = Verdict::Verified;
    return check;
}
