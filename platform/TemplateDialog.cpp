/*
 * Builds a fixed-size dialog from a template. The template font sets the dialog-unit scale, and
 * each control is created on an inner client widget at its converted rectangle, then registered by
 * id for lookup, data exchange and text access. The constructor walks the controls once: it
 * numbers groups so that consecutive radio buttons share a button group, and chains tab order
 * through the widgets that accept Tab focus. Push buttons report every click and close the dialog
 * for the OK and Cancel ids.
 */
#include "platform/TemplateDialog.h"

#include "platform/ControlText.h"
#include "platform/Fonts.h"
#include "platform/IconResources.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>

namespace {

constexpr int kIconPixels = 32;

DialogUnits unitsFor(const tpl::Dialog& t) {
    // The function-local static runs the substitution setup once, before the first measurement, so
    // the base units come from the substituted face.
    static const bool substituted = [] {
        Fonts::installSubstitutions();
        return true;
    }();
    (void)substituted;
    return DialogUnits::forFont(Fonts::templateFont(t.fontFamily, t.fontPoints));
}

Qt::Alignment textAlignment(unsigned style) {
    // Centre wins over right when both bits are set. Each caller adds the vertical part.
    const Qt::Alignment horizontal = (style & tpl::AlignCenter) ? Qt::AlignHCenter
                                     : (style & tpl::AlignRight) ? Qt::AlignRight
                                                                 : Qt::AlignLeft;
    return horizontal;
}

} // namespace

Qt::WindowFlags TemplateDialog::flagsFor(const tpl::Dialog& t) {
    Qt::WindowFlags flags = (t.style & tpl::AppWindow) ? Qt::Window : Qt::Dialog;
    // With CustomizeWindowHint, only the title-bar parts added below are shown.
    flags |= Qt::CustomizeWindowHint;
    if (t.style & tpl::Caption)
        flags |= Qt::WindowTitleHint;
    if (t.style & tpl::SystemMenu)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (t.style & tpl::MinimizeBox)
        flags |= Qt::WindowMinimizeButtonHint;
    return flags;
}

// Nonzero flags replace the template's own. The exchange's lookup reads m_controls, which is
// filled only at the end of this constructor.
TemplateDialog::TemplateDialog(const tpl::Dialog& dialogTemplate, QWidget* parent,
                               Qt::WindowFlags flags)
    : QDialog(parent, flags ? flags : flagsFor(dialogTemplate)), m_template(dialogTemplate),
      m_units(unitsFor(dialogTemplate)), m_client(new QWidget(this)),
      m_exchange([this](int id) { return control(id); }) {
    setFont(Fonts::templateFont(m_template.fontFamily, m_template.fontPoints));
    setWindowTitle(m_template.title);
    m_client->setGeometry(QRect(QPoint(0, 0), clientPixelSize()));
    setFixedSize(clientPixelSize());

    QWidget* previousTabStop = nullptr;
    QHash<int, QButtonGroup*> radioGroups;
    int group = 0;
    for (const tpl::Control& c : m_template.controls) {
        // Every Group-styled control starts a new group number, so radios share one exclusive
        // button group until the next such control. Since text statics default to Group, a static
        // between radios splits them.
        if (c.style & tpl::Group)
            ++group;
        QWidget* widget = createControl(c);
        if (c.kind == tpl::Kind::Radio) {
            QButtonGroup*& buttons = radioGroups[group];
            if (!buttons)
                buttons = new QButtonGroup(this);
            buttons->addButton(static_cast<QRadioButton*>(widget));
        }
        // Only StrongFocus widgets, that is those created with TabStop, join the chain. Labels,
        // frames and group boxes are skipped.
        if (widget->focusPolicy() & Qt::TabFocus) {
            if (previousTabStop)
                QWidget::setTabOrder(previousTabStop, widget);
            previousTabStop = widget;
        }
        // The first control with an id wins, and IDC_STATIC controls are never registered.
        if (c.id != tpl::IDC_STATIC && !m_controls.contains(c.id))
            m_controls.insert(c.id, widget);
    }
}

QWidget* TemplateDialog::createControl(const tpl::Control& c) {
    QRect rect = m_units.toPixels(c.rect);
    const bool tabStop = c.style & tpl::TabStop;
    // Controls without TabStop can still take focus by a click.
    const Qt::FocusPolicy inputFocus = tabStop ? Qt::StrongFocus : Qt::ClickFocus;
    QWidget* widget = nullptr;

    switch (c.kind) {
    case tpl::Kind::Text: {
        auto* label = new QLabel(ControlText::withoutMnemonics(c.caption), m_client);
        label->setAlignment(textAlignment(c.style) |
                            ((c.style & tpl::AlignVCenter) ? Qt::AlignVCenter : Qt::AlignTop));
        label->setWordWrap(true);
        label->setTextFormat(Qt::PlainText);
        if (c.style & tpl::Sunken)
            label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        widget = label;
        break;
    }
    case tpl::Kind::Icon: {
        auto* label = new QLabel(m_client);
        label->setPixmap(IconResources::pixmap(c.icon, kIconPixels));
        // The position converted above is kept; only the size is replaced.
        rect.setSize(QSize(kIconPixels, kIconPixels)); // an icon static takes its icon's size
        widget = label;
        break;
    }
    case tpl::Kind::Edit:
        if (c.style & tpl::Multiline) {
            auto* edit = new QPlainTextEdit(c.caption, m_client);
            edit->setReadOnly(c.style & tpl::ReadOnly);
            if (!(c.style & tpl::Border))
                edit->setFrameStyle(QFrame::NoFrame);
            widget = edit;
        } else {
            auto* edit = new QLineEdit(c.caption, m_client);
            edit->setFrame(c.style & tpl::Border);
            edit->setAlignment(textAlignment(c.style) | Qt::AlignVCenter);
            edit->setReadOnly(c.style & tpl::ReadOnly);
            // The validator admits digits only, so no sign can be typed.
            if (c.style & tpl::Digits)
                edit->setValidator(new QRegularExpressionValidator(
                    QRegularExpression(QStringLiteral("[0-9]*")), edit));
            widget = edit;
        }
        widget->setFocusPolicy(inputFocus);
        break;
    case tpl::Kind::Button: {
        auto* button = new QPushButton(c.caption, m_client);
        // With autoDefault off, only a DefaultButton-styled button responds to Enter.
        button->setAutoDefault(false);
        button->setDefault(c.style & tpl::DefaultButton);
        button->setFocusPolicy(inputFocus);
        const int id = c.id;
        connect(button, &QPushButton::clicked, this, [this, id] {
            // Emitted before accept or reject, so listeners run while the dialog is still open.
            emit buttonClicked(id);
            if (id == tpl::IDOK)
                accept();
            else if (id == tpl::IDCANCEL)
                reject();
        });
        widget = button;
        break;
    }
    case tpl::Kind::Radio:
        widget = new QRadioButton(c.caption, m_client);
        widget->setFocusPolicy(inputFocus);
        break;
    case tpl::Kind::CheckBox:
        widget = new QCheckBox(c.caption, m_client);
        widget->setFocusPolicy(inputFocus);
        break;
    case tpl::Kind::GroupBox: {
        auto* box = new QGroupBox(c.caption, m_client);
        box->setFocusPolicy(Qt::NoFocus);
        widget = box;
        break;
    }
    case tpl::Kind::EtchedLine: {
        auto* line = new QFrame(m_client);
        line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
        widget = line;
        break;
    }
    }

    // fitToWidth must come after setGeometry because it measures the label's contents rectangle.
    widget->setGeometry(rect);
    if (c.kind == tpl::Kind::Text)
        ControlText::fitToWidth(static_cast<QLabel*>(widget));
    if (c.kind == tpl::Kind::GroupBox)
        widget->lower(); // drawn behind the controls it frames
    widget->setEnabled(!(c.style & tpl::Disabled));
    widget->setVisible(!(c.style & tpl::Hidden));
    return widget;
}

// An unknown id gives an empty text, and setting the text of an unknown id does nothing.
QString TemplateDialog::controlText(int id) const { return ControlText::get(control(id)); }

void TemplateDialog::setControlText(int id, const QString& text) {
    ControlText::set(control(id), text);
}

void TemplateDialog::setClientMargins(const QMargins& margins) {
    // The client keeps its size. For example, margins 4, 20, 4, 4 around a 200 by 100 client give
    // a 208 by 124 window.
    m_client->move(margins.left(), margins.top());
    setFixedSize(clientPixelSize().grownBy(margins));
}
