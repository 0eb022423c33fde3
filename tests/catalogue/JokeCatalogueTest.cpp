#include "game/core/ScreenSize.h"
#include "game/core/SinkwinMessage.h"
#include "game/dialogs/JokeDialogFactory.h"
#include "game/res/JokeTemplates.h"
#include "game/session/SinkingDialog.h"
#include "model/JokeCatalogue.h"
#include "model/ReplayCheck.h"

#include <QtTest>

#include <memory>
#include <set>

// The catalogue is the one list of kinds: every row has its class, its template (of the size
// the row says) and a window whose size the replay check takes as the kind's.
class JokeCatalogueTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { ScreenSize::set(1024, 768); }

    void categoriesCountTheirRows() {
        std::set<int> templates;
        int counts[JokeCatalogue::kCategoryCount] = {};
        for (const JokeKind& kind : JokeCatalogue::kinds()) {
            QVERIFY(kind.category >= 0 && kind.category < JokeCatalogue::kCategoryCount);
            ++counts[kind.category];
            QCOMPARE(JokeCatalogue::find(kind.category, counts[kind.category]), &kind);
            QCOMPARE(JokeCatalogue::findTemplate(kind.templateId), &kind);
            QVERIFY2(templates.insert(kind.templateId).second, kind.className);
        }
        QCOMPARE(counts[0], 17);
        QCOMPARE(counts[1], 12);
        QCOMPARE(counts[2], 1);
        for (int category = 0; category < JokeCatalogue::kCategoryCount; ++category) {
            QCOMPARE(JokeCatalogue::count(category), counts[category]);
            QVERIFY(!JokeCatalogue::find(category, 0));
            QVERIFY(!JokeCatalogue::find(category, counts[category] + 1));
        }
        QCOMPARE(JokeCatalogue::count(3), 0);
    }

    // Each row makes a dialog of its class on its template, which launches hidden; its window's
    // size fits the kind's template with this font.
    void everyRowMakesItsKind() {
        QObject owner;
        for (const JokeKind& kind : JokeCatalogue::kinds()) {
            std::unique_ptr<SinkingDialog> dialog(makeJokeDialog(kind));
            QVERIFY2(dialog, kind.className);
            QCOMPARE(dialog->metaObject()->className(), kind.className);
            QCOMPARE(dialog->dialogTemplate().id, kind.templateId);
            const tpl::Dialog* templ = findJokeTemplate(kind.templateId);
            QVERIFY(templ);
            QCOMPARE(templ->size, QSize(kind.widthUnits, kind.heightUnits));
            QVERIFY2(dialog->Launch(kind.templateId, &owner, SinkwinMessage::type(), 2, 200),
                     kind.className);
            QVERIFY(!dialog->isVisible());
            const QSize size = dialog->GetWindowRect().size();
            QVERIFY2(ReplayCheck::fitsKind(kind.templateId, size.width(), size.height()),
                     qPrintable(QStringLiteral("%1: %2 x %3")
                                    .arg(QLatin1String(kind.className))
                                    .arg(size.width())
                                    .arg(size.height())));
        }
    }
};

QTEST_MAIN(JokeCatalogueTest)
#include "JokeCatalogueTest.moc"
