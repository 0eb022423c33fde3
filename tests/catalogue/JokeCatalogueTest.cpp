#include "game/core/ScreenSize.h"
#include "game/core/SinkwinMessage.h"
#include "game/dialogs/JokeDialogFactory.h"
#include "game/session/SinkingDialog.h"
#include "model/JokeCatalogue.h"

#include <QtTest>

#include <memory>

// Every row of the catalogue has its class, which makes a dialog on the row's template. (The
// rows themselves, their templates' sizes and the windows' sizes are tests/model's.)
class JokeCatalogueTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { ScreenSize::set(1024, 768); }

    // Each row makes a dialog of its class on its template, which launches hidden.
    void everyRowMakesItsKind() {
        QObject owner;
        for (const JokeKind& kind : JokeCatalogue::kinds()) {
            std::unique_ptr<SinkingDialog> dialog(makeJokeDialog(kind));
            QVERIFY2(dialog, kind.className);
            QCOMPARE(dialog->metaObject()->className(), kind.className);
            QCOMPARE(dialog->dialogTemplate().id, kind.templateId);
            QVERIFY2(dialog->Launch(kind.templateId, &owner, SinkwinMessage::type(), 2, 200),
                     kind.className);
            QVERIFY(!dialog->isVisible());
        }
    }
};

QTEST_MAIN(JokeCatalogueTest)
#include "JokeCatalogueTest.moc"
