#pragma once

#include "platform/TemplateDialog.h"

#include <memory>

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

protected:
    // Opening pushes the members into the fields.
    void showEvent(QShowEvent* event) override;
    // OK reads the fields back (nothing changes: they are read-only) and closes.
    void accept() override;

private:
    bool m_loaded = false;
};

// The report of a finished game, filled in and centred on the primary screen, not yet shown.
// Where a ranking is configured (RankingLink), its context menu (right click) has
// "ランキングに送る", which opens the ranking's submit page with the result filled in.
std::unique_ptr<ResultDialog> PrepareGameOverReport(int level, int score, int erased);

// Shows the report of a finished game modally and returns when the player has closed it.
// `level` is the level the game was started at.
void ShowGameOverReport(int level, int score, int erased);
