#include "game/dialogs/JokeCatalogue.h"
#include "game/core/ScreenSize.h"
#include "game/core/SinkwinMessage.h"
#include "game/session/SinkingDialog.h"

#include <QtTest>

#include <memory>
#include <set>

class JokeCatalogueTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { ScreenSize::set(1024, 768); }

    void categoriesAreNumberedWithoutGaps() {
        int counts[3] = {};
        std::set<int> templates;
        for (const JokeKind& kind : jokeCatalogue()) {
            QVERIFY(kind.category >= 0 && kind.category <= 2);
            QCOMPARE(kind.index, ++counts[kind.category]);
            QVERIFY2(templates.insert(kind.templateId).second, kind.className);
        }
        QCOMPARE(counts[0], 17);
        QCOMPARE(counts[1], 12);
        QCOMPARE(counts[2], 1);
    }

    // Each row makes a dialog of its class on its template, which launches at the top.
    void everyRowMakesItsKind() {
        QObject owner;
        for (const JokeKind& kind : jokeCatalogue()) {
            std::unique_ptr<SinkingDialog> dialog(kind.create());
            QVERIFY(dialog);
            QCOMPARE(dialog->metaObject()->className(), kind.className);
            QCOMPARE(dialog->dialogTemplate().id, kind.templateId);
            QVERIFY2(dialog->Launch(kind.templateId, &owner, SinkwinMessage::type(), 1),
                     kind.className);
            QCOMPARE(dialog->GetWindowRect().bottom() + 1, 0);
            QVERIFY(!dialog->isVisible());
        }
    }
};

QTEST_MAIN(JokeCatalogueTest)
#include "JokeCatalogueTest.moc"
