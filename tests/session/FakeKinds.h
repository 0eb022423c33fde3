#pragma once

#include "game/core/JokeKind.h"
#include "game/session/SinkingDialog.h"

#include <QObject>

#include <span>

// Joke kinds of the tests: small dialogs on a tiny template of their own, one per catalogue row,
// counted so that a test sees every dialog that is alive.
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

// Template id of the fake kind of a category and index.
constexpr int fakeTemplateId(int category, int index) {
    return 1000 + 100 * category + index;
}
constexpr int categoryOfTemplate(int templateId) {
    return (templateId - 1000) / 100;
}
constexpr int indexOfTemplate(int templateId) {
    return (templateId - 1000) % 100;
}

// 17 kinds of category 0, 12 of category 1 and the challenge (category 2, index 1).
std::span<const JokeKind> fakeCatalogue();
// A kind whose window cannot be made: its row names a template its class does not have.
const JokeKind& brokenKind();

// Drops the offscreen platform's note that it cannot raise windows (one for every dialog shown)
// and passes every other message on.
void quietOffscreenRaise();
