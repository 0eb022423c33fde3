#include "game/session/SinkingDialog.h"
#include "model/JokeCatalogue.h"
#include "model/ReplayCheck.h"
#include "tests/model/ScriptedPlayer.h"

#include <QApplication>
#include <QTest>

#include <optional>

// A replay gives each dialog's window size, and the check accepts only sizes a kind can have
// with some font. Here the game's real windows (offscreen, with the test machine's font) are
// measured: every kind must pass, or every real game that spawns it would be refused.
class ModelWindowSizesTest : public QObject {
    Q_OBJECT

private slots:
    void realWindowsFitTheirKinds() {
        std::optional<ScriptedPlayer::Font> font; // the one all the windows are made with
        for (const JokeKind& kind : JokeCatalogue::kinds()) {
            const SinkingDialog dialog(kind.templateId);
            const QSize size = dialog.frameGeometry().size();
            QVERIFY2(ReplayCheck::fitsKind(kind.templateId, size.width(), size.height()),
                     qPrintable(QStringLiteral("%1 is %2 × %3")
                                    .arg(QLatin1String(kind.className))
                                    .arg(size.width())
                                    .arg(size.height())));
            // The same base units for every kind: all the templates use one font.
            if (!font) {
                for (int x = 3; x <= 24 && !font; ++x)
                    for (int y = 6; y <= 48 && !font; ++y)
                        if (ScriptedPlayer::windowSize(kind, {x, y}) == size)
                            font = ScriptedPlayer::Font{x, y};
                QVERIFY(font);
            }
            QCOMPARE(size, ScriptedPlayer::windowSize(kind, *font));
        }
    }
};

QTEST_MAIN(ModelWindowSizesTest)
#include "ModelWindowSizesTest.moc"
