#include "model/GameModel.h"
#include "model/JokeCatalogue.h"
#include "tests/support/ScriptedRandom.h"

#include <QtTest>

namespace {

// Gives every dialog the same size, and remembers what it was asked.
class FixedSizeView : public GameView {
public:
    explicit FixedSizeView(QSize size) : m_size(size) {}
    QSize createDialog(const FallingDialog&) override { return m_size; }
    void showDialog(const FallingDialog& dlg) override { shown.push_back(dlg); }
    void dropDialog(const FallingDialog& dlg) override { dropped.push_back(dlg); }
    std::vector<FallingDialog> shown;
    std::vector<FallingDialog> dropped;

private:
    QSize m_size;
};

const JokeKind& firstKind() {
    return *JokeCatalogue::find(0, 1);
}

} // namespace

// The rules of one dialog (its speed and points, where it starts and how it sinks) and the
// counters of a game.
class GameModelTest : public QObject {
    Q_OBJECT
private slots:
    void speedForDifficulty_data() {
        QTest::addColumn<int>("difficulty");
        QTest::addColumn<int>("draw");
        QTest::addColumn<int>("speed");
        QTest::addColumn<int>("drawn");
        QTest::newRow("1") << 1 << 1 << 2 << 0;
        QTest::newRow("2") << 2 << 1 << 2 << 0;
        QTest::newRow("3 low") << 3 << 0 << 2 << 1;
        QTest::newRow("3 high") << 3 << 1 << 3 << 1;
        QTest::newRow("4 high") << 4 << 3 << 3 << 1;
        QTest::newRow("5 high") << 5 << 2 << 4 << 1;
        QTest::newRow("6 low") << 6 << 3 << 2 << 1;
        QTest::newRow("7 high") << 7 << 3 << 5 << 1;
        QTest::newRow("8 low") << 8 << 0 << 2 << 1;
        QTest::newRow("9 high") << 9 << 4 << 6 << 1;
        QTest::newRow("9 wraps") << 9 << 5 << 2 << 1;
        QTest::newRow("0 outside") << 0 << 4 << 2 << 0;
        QTest::newRow("10 outside") << 10 << 4 << 2 << 0;
        QTest::newRow("negative") << -4 << 4 << 2 << 0;
    }
    void speedForDifficulty() {
        QFETCH(int, difficulty);
        QFETCH(int, draw);
        QFETCH(int, speed);
        QFETCH(int, drawn);
        GameRandom generator;
        ScriptedRandom random({draw}, {}, generator);
        QCOMPARE(GameModel::SpeedForDifficulty(generator, difficulty), speed);
        QCOMPARE(random.drawn, drawn);
    }

    // A spawn draws its speed, then x from 0 to screen width - width, both ends reachable;
    // the bottom edge touches the top of the screen. A dialog wider than the screen gets x from
    // the negative end up to 0. Points are difficulty x speed x 100.
    void spawnPlacesAboveTheScreen_data() {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("screenWidth");
        QTest::addColumn<int>("speedDraw");
        QTest::addColumn<bool>("highEnd");
        QTest::addColumn<int>("speed");
        QTest::addColumn<int>("points");
        QTest::newRow("difficulty 1, left end") << 1 << 1024 << -1 << false << 2 << 200;
        QTest::newRow("difficulty 4, speed 3, right end") << 4 << 1024 << 1 << true << 3 << 1200;
        QTest::newRow("difficulty 9, speed 6") << 9 << 1024 << 4 << true << 6 << 5400;
        QTest::newRow("wider than the screen, left end") << 1 << 100 << -1 << false << 2 << 200;
        QTest::newRow("wider than the screen, right end") << 1 << 100 << -1 << true << 2 << 200;
    }
    void spawnPlacesAboveTheScreen() {
        QFETCH(int, level);
        QFETCH(int, screenWidth);
        QFETCH(int, speedDraw);
        QFETCH(bool, highEnd);
        QFETCH(int, speed);
        QFETCH(int, points);
        const QSize size(300, 110);
        const int low = std::min(0, screenWidth - size.width());
        const int high = std::max(0, screenWidth - size.width());
        GameCarry carry;
        std::deque<int> draws;
        if (speedDraw >= 0)
            draws.push_back(speedDraw);
        draws.push_back(highEnd ? high - low : 0);
        ScriptedRandom random(draws, {}, carry.random);
        GameModel model(carry);
        model.Start(level, QSize(screenWidth, 700));
        FixedSizeView view(size);
        model.Spawn(firstKind(), &view);
        QCOMPARE(view.shown.size(), std::size_t(1));
        const FallingDialog& dlg = view.shown[0];
        QCOMPARE(dlg.rect, QRect(highEnd ? high : low, -size.height(), 300, 110));
        QCOMPARE(dlg.speed, speed);
        QCOMPARE(dlg.points, points);
        QCOMPARE(*model.find(dlg.id), dlg);
    }

    // Speed 3 sinks 3 pixels per full 50 ms; on a screen 700 tall a top of 724 stays and 725
    // falls off, costing a life, and is still moved there.
    void sinksAndFallsOff_data() {
        QTest::addColumn<uint>("elapsed");
        QTest::addColumn<int>("startTop");
        QTest::addColumn<int>("dy");
        QTest::addColumn<bool>("fell");
        QTest::newRow("0") << 0u << 0 << 0 << false;
        QTest::newRow("49") << 49u << 0 << 0 << false;
        QTest::newRow("50") << 50u << 0 << 3 << false;
        QTest::newRow("99") << 99u << 0 << 3 << false;
        QTest::newRow("100") << 100u << 0 << 6 << false;
        QTest::newRow("1049") << 1049u << 0 << 60 << false;
        QTest::newRow("724 stays") << 50u << 721 << 3 << false;
        QTest::newRow("725 falls off") << 50u << 722 << 3 << true;
        QTest::newRow("a tick of days") << 0xffffffffu << 0 << (1 << 24) << true;
    }
    void sinksAndFallsOff() {
        QFETCH(uint, elapsed);
        QFETCH(int, startTop);
        QFETCH(int, dy);
        QFETCH(bool, fell);
        QCOMPARE(GameModel::FallDistance(elapsed, 3), dy);
        QCOMPARE(GameModel::HasFallenOff(startTop + dy, 700), fell);
    }

    // The counters: an erase pays the dialog's points once; a fall costs a life; the fifth
    // ends the game, and nothing is taken after it.
    void countersAndTheEnd() {
        GameCarry carry;
        ScriptedRandom random({}, [] { return 32767; }, carry.random);
        GameModel model(carry);
        QCOMPARE(model.lives(), 0); // no game yet
        model.Start(1, QSize(800, 600));
        QCOMPARE(model.lives(), 5);
        FixedSizeView view(QSize(100, 50));
        for (int n = 0; n < 7; ++n)
            model.Spawn(firstKind(), &view);
        QVERIFY(model.Erase(0));
        QVERIFY(!model.Erase(0));
        QVERIFY(!model.Erase(99));
        QCOMPARE(model.score(), 200);
        QCOMPARE(model.erased(), 1);
        const std::vector<FallingDialog> fell = model.Tick(50 * 400, &view);
        QCOMPARE(fell.size(), std::size_t(5)); // the sixth fell after the last life
        QCOMPARE(fell[0].id, 1);
        QVERIFY(!model.IsRunning());
        QVERIFY(model.hasEnded());
        QCOMPARE(model.endedBy(), Replay::End::Lives);
        QCOMPARE(model.lives(), 0);
        QCOMPARE(model.liveCount(), 0);
        QVERIFY(!model.Erase(6));
        QCOMPARE(model.score(), 200);
    }
};

QTEST_MAIN(GameModelTest)
#include "GameModelTest.moc"
