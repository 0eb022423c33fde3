#pragma once

#include "common/GameRules.h"
#include "game/core/SinkwinMessage.h"
#include "model/GameModel.h"

#include <QCoreApplication>
#include <QObject>

#include <functional>
#include <utility>
#include <vector>

// Stands in for the main frame: receives and records the notifications the joke dialogs post.
// Given a handler, it also does what the frame does with each one as it arrives (e.g. removes
// the dialog from the session) and records the handler's answer.
class PostedMessages : public QObject {
public:
    using Handler = std::function<bool(const void* dialog)>;

    struct Received {
        const void* dialog;
        int points;
        bool handled; // the handler's answer; false without a handler
    };

    explicit PostedMessages(Handler handler = {}) : m_handler(std::move(handler)) {}

    // The main frame's handling: removes the dialog from `session`; handled when it was held.
    template <class Session> static Handler removingFrom(Session& session) {
        return [&session](const void* dialog) { return session.Remove(dialog); };
    }

    // Delivers what has been posted so far and returns everything received.
    const std::vector<Received>& delivered() {
        QCoreApplication::sendPostedEvents(this);
        return m_received;
    }
    // What has arrived without delivering pending posts: a posted notification is not here yet.
    const std::vector<Received>& arrived() const { return m_received; }

    // Launches the dialog with this receiver as its owner, with the speed and points the
    // game's rules draw at `difficulty`, at the left edge just above the screen.
    template <class Dialog> bool launch(Dialog* dialog, int difficulty) {
        const int speed = GameModel::SpeedForDifficulty(GameCarry::process().random, difficulty);
        if (!dialog->Launch(dialog->dialogTemplate().id, this, SinkwinMessage::type(), speed,
                            GameRules::Points(difficulty, speed)))
            return false;
        dialog->PlaceAtTop(0);
        return true;
    }

protected:
    bool event(QEvent* event) override {
        if (event->type() != SinkwinMessage::type())
            return QObject::event(event);
        const auto* message = static_cast<SinkwinMessage*>(event);
        const bool handled = m_handler && m_handler(message->dialog());
        m_received.push_back({message->dialog(), message->points(), handled});
        return true;
    }

private:
    Handler m_handler;
    std::vector<Received> m_received;
};
