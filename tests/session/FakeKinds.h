#pragma once

#include "game/session/SinkingDialog.h"
#include "model/JokeKind.h"

#include <QObject>

// Joke dialogs of the tests: small windows on a tiny template of their own that carries the
// kind's template id, counted so that a test sees every dialog that is alive.
class FakeJokeDialog : public SinkingDialog {
    Q_OBJECT
public:
    explicit FakeJokeDialog(int templateId);
    ~FakeJokeDialog() override;

    // Fake dialogs constructed and not yet destroyed.
    static int alive();
    // Whether `dialog` is a fake dialog that exists (compares addresses only).
    static bool exists(const void* dialog);
};

// A session's factory: a fake dialog for any kind of the catalogue.
SinkingDialog* makeFakeDialog(const JokeKind& kind);
// A factory whose dialogs cannot be launched: their template is not the kind's.
SinkingDialog* makeBrokenDialog(const JokeKind& kind);
// The category of the kind with this template id (-1 for none).
int categoryOf(int templateId);

// Drops the offscreen platform's note that it cannot raise windows (one for every dialog shown)
// and passes every other message on.
void quietOffscreenRaise();
