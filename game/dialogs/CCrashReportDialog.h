#pragma once

#include "game/res/InteractiveJokeTexts.h"
#include "game/session/SinkingDialog.h"

class QPushButton;

// A fake crash report naming the game itself. Only Close erases it. Debug renames itself
// through a cycle of six words for fixing a program and does nothing else; Details makes the
// window 150 pixels taller, once, uncovering a fake register dump.
class CCrashReportDialog : public SinkingDialog {
    Q_OBJECT
public:
    explicit CCrashReportDialog(QWidget* parent = nullptr);
    static SinkingDialog* create();
    static constexpr int kTemplateId = CrashReport::kTemplateId;

    void OnDebug();
    void OnDetails();
    bool isExpanded() const;

private:
    QPushButton* m_btnDetails;
    QPushButton* m_btnDebug;
    QString m_strDump;
};
