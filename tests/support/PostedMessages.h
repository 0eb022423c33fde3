#pragma once

#include "SinkwinMessage.h"

#include <QCoreApplication>
#include <QObject>

#include <vector>

// Stands in for the main frame: receives the notifications the joke dialogs post.
class PostedMessages : public QObject {
public:
    struct Received {
        const void* dialog;
        int points;
    };

    // Delivers what has been posted so far and returns everything received.
    const std::vector<Received>& delivered() {
        QCoreApplication::sendPostedEvents(this);
        return m_received;
    }
    // What has arrived without delivering pending posts: a posted notification is not here yet.
    const std::vector<Received>& arrived() const { return m_received; }

    // Launches the dialog with this receiver as its owner.
    template <class Dialog> bool launch(Dialog* dialog, int difficulty) {
        return dialog->Launch(dialog->dialogTemplate().id, this, SinkwinMessage::type(),
                              difficulty);
    }

protected:
    bool event(QEvent* event) override {
        if (event->type() != SinkwinMessage::type())
            return QObject::event(event);
        const auto* message = static_cast<SinkwinMessage*>(event);
        m_received.push_back({message->dialog(), message->points()});
        return true;
    }

private:
    std::vector<Received> m_received;
};
