#pragma once

#include "game/core/RankingApi.h"
#include "platform/TemplateDialog.h"

#include <QPointer>

#include <memory>

class SendResultDialog;

// The game-over report: the level the game was started at (by name), the score, the number of
// erased dialogs and the score code, in read-only fields the player can select and copy.
// OK, Enter, Esc and the close box close it.
class ResultDialog : public TemplateDialog {
    Q_OBJECT
public:
    explicit ResultDialog(QWidget* parent = nullptr);

    QString m_strCode;
    int m_nScore = 0;
    QString m_strLevel;
    int m_nErased = 0;

    // "ランキングに送る": opens the dialog that hands the game in to the ranking (or brings the
    // open one forward).
    void OnSendToRanking();
    // The send dialog while it is open, else nullptr.
    SendResultDialog* sendDialog() const;

protected:
    // Opening pushes the members into the fields.
    void showEvent(QShowEvent* event) override;
    // OK reads the fields back (nothing changes: they are read-only) and closes.
    void accept() override;

private:
    friend std::unique_ptr<ResultDialog> PrepareGameOverReport(int, int, int, const HandIn&, bool);

    bool m_loaded = false;
    HandIn m_game;
    QString m_ranking;
    QPointer<SendResultDialog> m_send;
};

// The report of a finished game, filled in and centred on the primary screen, not yet shown.
// Where a ranking is configured (ranking_url in sinkwin.conf) and `handIn` is true, its context
// menu (right click) has "ランキングに送る", which opens the dialog that hands `game` (the
// result with its replay) in there; without `game` the result alone.
std::unique_ptr<ResultDialog> PrepareGameOverReport(int level, int score, int erased,
                                                    const HandIn& game = {}, bool handIn = true);

// Shows the report of a finished game modally and returns when the player has closed it.
// `level` is the level the game was started at.
void ShowGameOverReport(int level, int score, int erased);
