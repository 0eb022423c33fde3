/*
 * Reads and writes the visible text of a control by testing its Qt class in a fixed order: label,
 * line edit, plain-text edit, button, group box. Any other widget has no text. Writing a label
 * strips mnemonic markers and then refits its font to its width, which makes labels the only case
 * whose stored or drawn text changes.
 */
#include "platform/ControlText.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <algorithm>

namespace ControlText {

// A null control or an unlisted class, such as a plain frame, gives an empty string.
QString get(const QWidget* control) {
    if (auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    if (auto* edit = qobject_cast<const QLineEdit*>(control))
        return edit->text();
    if (auto* text = qobject_cast<const QPlainTextEdit*>(control))
        return text->toPlainText();
    if (auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->text();
    if (auto* group = qobject_cast<const QGroupBox*>(control))
        return group->title();
    return {};
}

void set(QWidget* control, const QString& text) {
    if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(withoutMnemonics(text));
        fitToWidth(label);
    }
    else if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setText(text);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(control))
        plain->setPlainText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(control))
        group->setTitle(text);
}

void fitToWidth(QLabel* label) {
    constexpr int kNarrowestStretch = 92; // condensing further would hurt legibility
    // Starting from the parent's font means a second call does not compound the stretch a first
    // call put on the label.
    QFont font = label->parentWidget() ? label->parentWidget()->font() : label->font();
    const int available = label->contentsRect().width() - 2 * label->margin();
    const QFontMetricsF metrics(font);
    qreal widest = 0;
    for (const QString& line : label->text().split(u'\n'))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    // Labels showing a pixmap are left alone. Below the stretch floor, the font stays unstretched
    // and word wrap takes over. Example: 184 px available and a widest line of 190 px give
    // 100*184/190 = 96.8, truncated to a stretch of 96.
    if (label->pixmap().isNull() && available > 0 && widest > available) {
        const int stretch = static_cast<int>(100 * available / widest);
        if (stretch >= kNarrowestStretch)
            font.setStretch(stretch);
    }
    label->setFont(font);
}

QString withoutMnemonics(const QString& caption) {
    QString plain;
    plain.reserve(caption.size());
    // "&Save" gives "Save", and a trailing "&" is kept because no character follows it.
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&' && i + 1 < caption.size())
            ++i; // keep the character after the marker ("&&" keeps one "&")
        plain += caption[i];
    }
    return plain;
}

} // namespace ControlText
