#pragma once

#include "game/core/RankingApi.h"
#include "platform/TemplateDialog.h"

class CStaticLink;
class ResultSender;

// Hands a finished game in to the ranking: the player types a name (remembered in
// sinkwin.conf) and presses 送る; the game sends the result with its replay in the background
// and the status line says what the ranking answered: the rank, a refusal and why, or that it
// could not be reached and the game can be handed in later (it stays in the results log). Every
// answer about the result is kept in the record of results sent. Closing the dialog while
// sending gives the attempt up.
class SendResultDialog : public TemplateDialog {
    Q_OBJECT
public:
    enum class State {
        Ready,   // waiting for the player
        Sending, // the attempt is under way
        Done,    // the ranking stored it (now or before) or refused it: nothing more to send
        Retry,   // it did not get through: 送る tries again
    };

    SendResultDialog(const HandIn& game, const QString& ranking, QWidget* parent = nullptr);
    ~SendResultDialog() override;

    State state() const { return m_state; }
    QString status() const;
    const QUrl& boardUrl() const { return m_board; }
    ResultSender& sender() const { return *m_sender; }

    // The status line's text for an outcome of handing in a game of `level`.
    static QString describe(const SendOutcome& outcome, int level, int timeoutSeconds);

    // Sends under the name in the field (the 送る button).
    void OnSend();
    // Shows what an attempt came to: the status line, the board's link, the buttons.
    void showOutcome(const SendOutcome& outcome);

protected:
    void reject() override;

private:
    void finished(const SendOutcome& outcome);
    void setState(State state, const QString& status);
    void setBoard(const QUrl& url);

    HandIn m_game;
    QString m_ranking;
    ResultSender* m_sender;
    CStaticLink* m_link;
    QUrl m_board;
    State m_state = State::Ready;
    QString m_note; // what went wrong on our side (name or record not written), shown last
};
