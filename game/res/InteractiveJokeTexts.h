#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// The data of the interactive joke dialogs beside their templates: what each trap kind binds,
// which button is right and which springs the trap, and the texts the dialogs change to.

// One trap kind: a question with a right button (erases) and a wrong one (springs the trap).
struct TrapJokeKind {
    int templateId;
    // The controls the dialog works on, in the order it binds them.
    int iconId;    // the icon static that the trap changes
    int button1Id; // the two buttons, both hidden by the trap
    int button2Id;
    int messageId;   // the text static showing the message, then the taunt
    QString message; // the message the dialog starts with
    int rightButtonId;
    int wrongButtonId;
    // What the trap shows.
    QString taunt;
    QString trapTitle;
    int trapIcon;
};

// The eleven trap kinds, in catalogue order.
const std::vector<TrapJokeKind>& trapJokeKinds();
// The trap kind of this template; nullptr when there is none.
const TrapJokeKind* findTrapJokeKind(int templateId);

// The crash report.
namespace CrashReport {

constexpr int kTemplateId = 147;
constexpr int kCloseId = 1023;
constexpr int kDebugId = 1024;
constexpr int kDetailsId = 1025;
constexpr int kDumpId = 1049;
constexpr int kDetailsGrowth = 150; // pixels the window grows by to show the dump

// The Debug button's captions; each click moves to the next, the last one back to the first.
const QStringList& debugCaptions();
// The fake register dump: eleven lines, each ending with CR LF.
const QString& dump();

} // namespace CrashReport

// The challenge: one button that must be pressed five times.
namespace Challenge {

constexpr int kTemplateId = 156;
constexpr int kCountId = 1037;
constexpr int kMessageId = 1061;

struct Step {
    QString caption; // the button's caption before the press
    QString next;    // its caption after the press; empty: the press erases the dialog
    QString taunt;   // the message after the press
};

QString initialMessage();
// From the template's "あと 5 回" down to "あと 1 回", whose press erases.
const std::vector<Step>& steps();

} // namespace Challenge
