/*
 * Implements the hyperlink static. Attach installs the link as an event filter on its label, and a
 * left press there runs OnLButtonDown, which opens the page through OpenLink and recolours the
 * text on success. The page opener and the failure beep are process-wide hooks kept in
 * function-local statics; when these are empty, QDesktopServices and QApplication::beep are used
 * instead.
 */
#include "platform/CStaticLink.h"

#include "platform/TemplateDialog.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QUrl>

namespace {

CStaticLink::Opener& opener() {
    static CStaticLink::Opener current;
    return current;
}

CStaticLink::Beep& beep() {
    static CStaticLink::Beep current;
    return current;
}

} // namespace

const QColor CStaticLink::s_crUnvisited = QColor(0, 0, 255);
const QColor CStaticLink::s_crVisited = QColor(128, 0, 128);

CStaticLink::CStaticLink(const QString& url, bool autoDelete)
    : m_strUrl(url), m_bAutoDelete(autoDelete) {}

CStaticLink::~CStaticLink() {
    // A link that belongs to its label goes while the label is destroyed: leave it alone then.
    QObject* watched = m_label.data();
    if (watched && parent() != watched)
        watched->removeEventFilter(this);
}

bool CStaticLink::SubclassDlgItem(int id, TemplateDialog* dialog) {
    if (!dialog)
        return false;
    const tpl::Control* control = dialog->dialogTemplate().find(id);
    // Only a template control of Text kind counts as a text link; any other label attaches as an
    // icon link, whose look applyLook leaves alone.
    return Attach(dialog->control<QLabel>(id), control && control->kind == tpl::Kind::Text);
}

bool CStaticLink::Attach(QLabel* label, bool textLink) {
    // A link binds to one label only: a second Attach fails and keeps the first.
    if (!label || m_label)
        return false;
    m_label = label;
    m_bTextLink = textLink;
    if (m_bAutoDelete)
        setParent(label);
    label->installEventFilter(this);
    label->setCursor(Qt::PointingHandCursor);
    applyLook();
    return true;
}

void CStaticLink::applyLook() {
    QLabel* label = control();
    if (!label || !m_bTextLink)
        return;
    QFont font = label->font();
    font.setUnderline(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, m_crText);
    label->setPalette(palette);
    label->update();
}

bool CStaticLink::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_label.data() && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        OnLButtonDown();
        // Consuming the press keeps it from the label; other buttons and events pass on.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void CStaticLink::OnLButtonDown() {
    // The text is read once, at the first click, and kept as the URL from then on.
    if (m_strUrl.isEmpty() && control())
        m_strUrl = control()->text();
    if (m_strUrl.isEmpty())
        return;
    if (!OpenLink(m_strUrl)) {
        if (beep())
            beep()();
        else
            QApplication::beep();
        return;
    }
    // Only a successful open turns the link purple; a failed open leaves its colour unchanged.
    m_crText = s_crVisited;
    applyLook();
}

bool CStaticLink::OpenLink(const QString& url) {
    if (url.isEmpty())
        return false;
    const QUrl target = QUrl::fromUserInput(url);
    return opener() ? opener()(target) : QDesktopServices::openUrl(target);
}

void CStaticLink::setOpener(Opener replacement) {
    opener() = std::move(replacement);
}

void CStaticLink::setBeep(Beep replacement) {
    beep() = std::move(replacement);
}
