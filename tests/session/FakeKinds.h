#pragma once

#include "JokeKind.h"
#include "SinkingDialog.h"
#include "SinkwinMessage.h"

#include <QObject>

#include <span>
#include <vector>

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

// Stands in for the main frame: records every notification, and removes its dialog from the
// session as the frame does, when a session is given.
class GameSession;
class FakeOwner : public QObject {
public:
    struct Note {
        const void* dialog;
        int points;
        bool held; // the session still held the dialog
    };
    explicit FakeOwner(GameSession* session = nullptr) : m_session(session) {}
    std::vector<Note> notes;

protected:
    bool event(QEvent* event) override;

private:
    GameSession* m_session;
};
