#pragma once

#include <QString>

class QLabel;
class QWidget;

// The text of a control as the template layer sees it: a static's text, an edit's contents, a
// button's or a group box's caption. Mnemonic markers ("&S") stay in button captions, where
// Qt draws them as underlines; statics show the plain text.
namespace ControlText {

QString get(const QWidget* control);
void set(QWidget* control, const QString& text);

// Fits a static's lines into its width: the substituted template font runs a few per cent wider
// than the face the templates were laid out for, so a line that overflows by a little is
// condensed just enough instead of breaking before its last characters.
void fitToWidth(QLabel* label);

// "&&" becomes "&" and a single "&" before a letter disappears.
QString withoutMnemonics(const QString& caption);

} // namespace ControlText
