/*
 * Provides test doubles for joke dialogs. Each fake is built on a small template with a text and
 * an OK button that carries the given id. From construction to destruction its address sits in one
 * process-wide set, so tests can count the living dialogs and check a pointer. Also provides
 * session factories, a catalogue category lookup and a handler that filters one warning.
 */
#include "tests/session/FakeKinds.h"

#include "model/JokeCatalogue.h"

#include <unordered_set>

namespace {

// A function-local static, so the set exists at the first construction, whenever that is.
std::unordered_set<const void*>& aliveSet() {
    static std::unordered_set<const void*> set;
    return set;
}

tpl::Dialog fakeTemplate(int id) {
    tpl::Dialog t;
    t.id = id;
    t.title = QStringLiteral("Fake %1").arg(id);
    t.size = QSize(80, 30);
    t.controls = {{tpl::IDC_STATIC, tpl::Kind::Text, QStringLiteral("test"), QRect(5, 5, 70, 8)},
                  {3, tpl::Kind::Button, QStringLiteral("OK"), QRect(20, 15, 40, 12)}};
    return t;
}

} // namespace

FakeJokeDialog::FakeJokeDialog(int templateId) : SinkingDialog(fakeTemplate(templateId)) {
    // The address is stored as SinkingDialog*, the same address exists() receives from a session's
    // slots.
    aliveSet().insert(static_cast<SinkingDialog*>(this));
}

FakeJokeDialog::~FakeJokeDialog() {
    aliveSet().erase(static_cast<SinkingDialog*>(this));
}

int FakeJokeDialog::alive() {
    return static_cast<int>(aliveSet().size());
}

bool FakeJokeDialog::exists(const void* dialog) {
    return aliveSet().count(dialog) != 0;
}

SinkingDialog* makeFakeDialog(const JokeKind& kind) {
    return new FakeJokeDialog(kind.templateId);
}

SinkingDialog* makeBrokenDialog(const JokeKind& kind) {
    // Adding 10000 gives a template id that is not the kind's.
    return new FakeJokeDialog(kind.templateId + 10000);
}

int categoryOf(int templateId) {
    const JokeKind* kind = JokeCatalogue::findTemplate(templateId);
    return kind ? kind->category : -1;
}

namespace {
QtMessageHandler g_next = nullptr;
}

void quietOffscreenRaise() {
    // Keeps the previous handler and passes every message the filter lets through on to it.
    g_next = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
            if (type == QtWarningMsg &&
                message == QLatin1String("This plugin does not support raise()"))
                return;
            if (g_next)
                g_next(type, context, message);
        });
}
