#include "game/res/JokeTemplates.h"
#include "model/GameModel.h"
#include "model/JokeCatalogue.h"
#include "tests/model/ScriptedPlayer.h"

#include <QTest>

#include <set>

// The catalogue is the one list of kinds: the draw's bounds, the lookups and the window sizes a
// replay may give all come from its rows.
class ModelCatalogueTest : public QObject {
    Q_OBJECT

private slots:
    // The bounds of the draws are counted from the rows.
    void countsPerCategory() {
        QCOMPARE(JokeCatalogue::count(0), 17);
        QCOMPARE(JokeCatalogue::count(1), 12);
        QCOMPARE(JokeCatalogue::count(2), 1);
        QCOMPARE(JokeCatalogue::count(-1), 0);
        QCOMPARE(JokeCatalogue::count(3), 0);
        QCOMPARE(JokeCatalogue::count(0) + JokeCatalogue::count(1) + JokeCatalogue::count(2),
                 int(JokeCatalogue::kinds().size()));
    }

    // Each row is found by its category and its place in it, and by its template; one template,
    // one row.
    void everyRowIsFound() {
        int place[JokeCatalogue::kCategoryCount] = {};
        std::set<int> templates;
        for (const JokeKind& kind : JokeCatalogue::kinds()) {
            const int index = ++place[kind.category];
            QCOMPARE(JokeCatalogue::find(kind.category, index), &kind);
            QCOMPARE(JokeCatalogue::findTemplate(kind.templateId), &kind);
            QVERIFY2(templates.insert(kind.templateId).second, kind.className);
        }
    }

    void lookupsOutsideTheRows_data() {
        QTest::addColumn<int>("category");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("templateId"); // 0: none
        QTest::newRow("first plain") << 0 << 1 << 135;
        QTest::newRow("last plain") << 0 << 17 << 174;
        QTest::newRow("past the plain kinds") << 0 << 18 << 0;
        QTest::newRow("index 0") << 0 << 0 << 0;
        QTest::newRow("first interactive") << 1 << 1 << 130;
        QTest::newRow("last interactive") << 1 << 12 << 173;
        QTest::newRow("past the interactive kinds") << 1 << 13 << 0;
        QTest::newRow("the challenge") << 2 << 1 << 156;
        QTest::newRow("a second challenge") << 2 << 2 << 0;
        QTest::newRow("no category 3") << 3 << 1 << 0;
        QTest::newRow("no category -1") << -1 << 1 << 0;
    }
    void lookupsOutsideTheRows() {
        QFETCH(int, category);
        QFETCH(int, index);
        QFETCH(int, templateId);
        const JokeKind* kind = JokeCatalogue::find(category, index);
        QCOMPARE(kind ? kind->templateId : 0, templateId);
        if (kind)
            QCOMPARE(kind->category, category);
    }

    void findTemplateOfNoKind() {
        for (int id : {0, -1, 131, 999, 135 | 0x10000})
            QVERIFY2(!JokeCatalogue::findTemplate(id), qPrintable(QString::number(id)));
    }

    // The rows give each kind's size in dialog units; the game makes its window from the
    // template. Where the two differ, every replay with that kind would fail its check.
    void unitsMatchTheTemplates() {
        for (const JokeKind& kind : JokeCatalogue::kinds()) {
            const tpl::Dialog* dialog = findJokeTemplate(kind.templateId);
            QVERIFY2(dialog, kind.className);
            QCOMPARE(QSize(kind.widthUnits, kind.heightUnits), dialog->size);
        }
    }

    // The model's own draws reach every row: a level-5 game rises to the challenge's difficulty,
    // and a player who erases everything keeps slots free for as long as it takes.
    void playReachesEveryKind() {
        GameCarry carry;
        GameModel model(carry);
        ScriptedPlayer::SizingView view;
        ScriptedPlayer::Script script;
        script.level = 5;
        script.randomState = 2024;
        script.eraseChance = 1.0;
        script.maxTicks = 20 * 60 * 20; // 20 minutes
        ScriptedPlayer::play(model, script, view);
        std::set<int> all;
        for (const JokeKind& kind : JokeCatalogue::kinds())
            all.insert(kind.templateId);
        QCOMPARE(view.kinds, all);
        QCOMPARE(model.endedBy(), Replay::End::Stop);
    }

    // Until the difficulty reaches 4 only plain kinds come, and the challenge not before 7.
    void categoriesFollowTheDifficulty() {
        GameCarry carry;
        GameModel model(carry);
        carry.random.setState(77);
        model.Start(1, QSize(1024, 768));
        struct View : ScriptedPlayer::SizingView {
            GameModel* model = nullptr;
            int worst[10] = {}; // the highest category seen at each difficulty
            QSize createDialog(const FallingDialog& dlg) override {
                int& w = worst[model->GetDifficulty()];
                w = std::max(w, dlg.kind->category);
                return SizingView::createDialog(dlg);
            }
        } view;
        view.model = &model;
        while (model.GetDifficulty() < 5 || carry.ramp < 29000) {
            model.Tick(50, &view);
            for (int slot = 0; slot < GameModel::kSlotCount; ++slot)
                if (const FallingDialog* dlg = model.dialogAt(slot))
                    model.Erase(dlg->id);
        }
        QCOMPARE(view.worst[1], 0);
        QCOMPARE(view.worst[3], 0);
        QCOMPARE(view.worst[4], 1);
        QCOMPARE(view.worst[5], 1);
    }
};

QTEST_GUILESS_MAIN(ModelCatalogueTest)
#include "ModelCatalogueTest.moc"
