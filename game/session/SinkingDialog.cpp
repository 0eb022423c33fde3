#include "game/session/SinkingDialog.h"

#include "game/core/ScreenSize.h"
#include "game/core/SinkwinMessage.h"
#include "game/res/JokeTemplates.h"
#include "game/session/ClassicCaption.h"
#include "game/session/MoveEchoFilter.h"
#include "model/GameModel.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>

namespace {

constexpr int kBorder = 3; // the dialog frame: light and dark 3-D edges
constexpr int kActivationRetryMilliseconds = 20;

// The newest shown dialog while it waits to become the active window.
QPointer<SinkingDialog> g_waitingForActivation;

Qt::WindowFlags sinkingFlags() {
    return Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
           Qt::WindowStaysOnTopHint;
}

// The classic style of old desktop dialogs, shared by every joke dialog; nullptr where the
// Qt build lacks it (the application's style is used then).
QStyle* classicStyle() {
    static QStyle* const style = QStyleFactory::create(QStringLiteral("Windows"));
    return style;
}

const tpl::Dialog& jokeTemplate(int id) {
    static const tpl::Dialog unknown = [] {
        tpl::Dialog d;
        d.size = QSize(0, 0);
        return d;
    }();
    const tpl::Dialog* found = findJokeTemplate(id);
    return found ? *found : unknown;
}

} // namespace

SinkingDialog::SinkingDialog(int templateId, QWidget* parent)
    : SinkingDialog(jokeTemplate(templateId), parent) {}

SinkingDialog::SinkingDialog(const tpl::Dialog& dialogTemplate, QWidget* parent)
    : TemplateDialog(dialogTemplate, parent, sinkingFlags()), m_caption(new ClassicCaption(this)) {
    setClientMargins(QMargins(kBorder, kBorder + ClassicCaption::kHeight, kBorder, kBorder));
    m_caption->setGeometry(kBorder, kBorder, width() - 2 * kBorder, ClassicCaption::kHeight);
    m_caption->setCloseBoxVisible(dialogTemplate.style & tpl::SystemMenu);
    connect(m_caption, &ClassicCaption::closeClicked, this, &SinkingDialog::reject);
    // Shown, the dialog activates itself when the player's mouse is free (showEvent).
    setAttribute(Qt::WA_ShowWithoutActivating);

    // A press anywhere on the dialog makes it the active window, so keys reach it. The
    // controls take the classic look that goes with the caption.
    QStyle* classic = classicStyle();
    if (classic)
        setPalette(classic->standardPalette());
    for (QWidget* child : client()->findChildren<QWidget*>()) {
        child->installEventFilter(this);
        if (classic)
            child->setStyle(classic);
    }
    client()->installEventFilter(this);
}

SinkingDialog::~SinkingDialog() {
    MoveEchoFilter::forget(this);
}

bool SinkingDialog::Launch(int templateId, QObject* owner, QEvent::Type message, int speed,
                           int points) {
    m_pOwner = owner;
    m_nMessage = message;
    m_nSpeed = speed;
    m_nPoints = points;
    if ((templateId & 0xffff) != dialogTemplate().id)
        return false;
    OnInitDialog();
    return true;
}

void SinkingDialog::OnInitDialog() {
    UpdateData(false);
}

void SinkingDialog::PlaceAtTop(int x) {
    const QRect rect = GetWindowRect();
    MoveWindow(QRect(x, -rect.height(), rect.width(), rect.height()));
}

void SinkingDialog::Fall(std::uint32_t elapsed) {
    if (m_bNotified)
        return;
    QRect rect = GetWindowRect();
    rect.moveTop(rect.top() + GameModel::FallDistance(elapsed, m_nSpeed));
    if (GameModel::HasFallenOff(rect.top(), ScreenSize::height()))
        Notify(1);
    MoveWindow(rect);
}

void SinkingDialog::Notify(int result) {
    if (m_bNotified)
        return;
    m_bNotified = true;
    if (m_pOwner)
        QCoreApplication::postEvent(
            m_pOwner, new SinkwinMessage(this, m_bErased ? m_nPoints : 0, m_nMessage));
    done(result);
}

void SinkingDialog::OnErase() {
    if (m_bNotified || (m_eraseCheck && !m_eraseCheck()))
        return;
    m_bErased = true;
    Notify(1);
}

QRect SinkingDialog::GetWindowRect() const {
    return geometry();
}

void SinkingDialog::MoveWindow(const QRect& rect) {
    if (rect.size() != size())
        setFixedSize(rect.size());
    move(rect.topLeft());
    MoveEchoFilter::moved(this);
}

bool SinkingDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && !isActiveWindow())
        activateWindow();
    return TemplateDialog::eventFilter(watched, event);
}

void SinkingDialog::mousePressEvent(QMouseEvent* event) {
    // A press on the frame, outside the controls and the caption.
    if (!isActiveWindow())
        activateWindow();
    TemplateDialog::mousePressEvent(event);
}

void SinkingDialog::paintEvent(QPaintEvent*) {
    // The raised dialog frame of the classic look.
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, palette().window());
    const QColor edges[][2] = {{QColor(0xc0, 0xc0, 0xc0), Qt::black},
                               {Qt::white, QColor(0x80, 0x80, 0x80)},
                               {QColor(0xc0, 0xc0, 0xc0), QColor(0xc0, 0xc0, 0xc0)}};
    for (int i = 0; i < kBorder; ++i) {
        const QRect e = r.adjusted(i, i, -i - 1, -i - 1);
        p.setPen(edges[i][0]);
        p.drawLine(e.topLeft(), e.topRight());
        p.drawLine(e.topLeft(), e.bottomLeft());
        p.setPen(edges[i][1]);
        p.drawLine(e.bottomLeft(), e.bottomRight());
        p.drawLine(e.topRight(), e.bottomRight());
    }
}

void SinkingDialog::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange || event->type() == QEvent::WindowTitleChange)
        m_caption->update();
    TemplateDialog::changeEvent(event);
}

void SinkingDialog::showEvent(QShowEvent* event) {
    TemplateDialog::showEvent(event);
    MoveEchoFilter::watch(this);
    g_waitingForActivation = this;
    ActivateWhenFree();
}

void SinkingDialog::ActivateWhenFree() {
    if (g_waitingForActivation != this)
        return; // a newer dialog takes the activation
    if (!isVisible() || m_bNotified) {
        g_waitingForActivation = nullptr;
        return;
    }
    // A button of another dialog that loses the focus between press and release would not
    // take the click: wait until the player lets go.
    if (QGuiApplication::mouseButtons() != Qt::NoButton) {
        QTimer::singleShot(kActivationRetryMilliseconds, this, &SinkingDialog::ActivateWhenFree);
        return;
    }
    g_waitingForActivation = nullptr;
    activateWindow();
}

void SinkingDialog::hideEvent(QHideEvent* event) {
    MoveEchoFilter::forget(this);
    TemplateDialog::hideEvent(event);
}
