/*
 * Draws a classic-style title bar that is laid into a frameless window. It paints a horizontal
 * gradient with the window's title, reports clicks on its close box through closeClicked, and
 * drags the window. Press, move and release share m_dragging and m_dragOffset, so a drag follows
 * only the left press that started it.
 */
#include "game/session/ClassicCaption.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionButton>

namespace {

// The close box: a small raised grey button with a black cross.
class CloseBox : public QPushButton {
public:
    // NoFocus keeps a click from taking focus off the dialog's controls. autoDefault false keeps
    // Enter from triggering it.
    explicit CloseBox(QWidget* parent) : QPushButton(parent) {
        setFixedSize(16, 14);
        setFocusPolicy(Qt::NoFocus);
        setAutoDefault(false);
    }

protected:
    // Draws a raised bevel: light top and left edges, dark bottom and right, a grey inner shadow.
    // Pressing swaps light and dark and shifts the cross by (1, 1).
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRect r = rect();
        const bool down = isDown();
        p.fillRect(r, QColor(0xc0, 0xc0, 0xc0));
        const QColor light = down ? Qt::black : Qt::white;
        const QColor dark = down ? Qt::white : Qt::black;
        p.setPen(light);
        p.drawLine(r.topLeft(), r.topRight() - QPoint(1, 0));
        p.drawLine(r.topLeft(), r.bottomLeft() - QPoint(0, 1));
        p.setPen(dark);
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
        p.setPen(QColor(0x80, 0x80, 0x80));
        p.drawLine(r.bottomLeft() + QPoint(1, -1), r.bottomRight() - QPoint(1, 1));
        p.drawLine(r.topRight() + QPoint(-1, 1), r.bottomRight() - QPoint(1, 1));
        // The cross, two pixels thick.
        const QPoint shift = down ? QPoint(1, 1) : QPoint(0, 0);
        p.setPen(QPen(Qt::black, 1));
        // Two diagonals drawn at dx 0 and 1. The cross covers x 4–11 and y 3–9 of the 16 × 14 box.
        for (int dx = 0; dx < 2; ++dx) {
            p.drawLine(QPoint(4 + dx, 3) + shift, QPoint(10 + dx, 9) + shift);
            p.drawLine(QPoint(10 + dx, 3) + shift, QPoint(4 + dx, 9) + shift);
        }
    }
};

} // namespace

ClassicCaption::ClassicCaption(QWidget* window) : QWidget(window), m_closeBox(new CloseBox(this)) {
    setFixedHeight(kHeight);
    connect(m_closeBox, &QPushButton::clicked, this, &ClassicCaption::closeClicked);
}

void ClassicCaption::setCloseBoxVisible(bool visible) {
    m_closeBox->setVisible(visible);
}

// isHidden reflects an explicit hide, so the answer doesn't depend on whether the caption itself
// is shown yet.
bool ClassicCaption::closeBoxVisible() const {
    return !m_closeBox->isHidden();
}

void ClassicCaption::resizeEvent(QResizeEvent*) {
    // The box sits 2 px from the right and is centred vertically. For example, a caption 18 high
    // would put it at y (18 − 14) / 2 = 2.
    m_closeBox->move(width() - m_closeBox->width() - 2, (height() - m_closeBox->height()) / 2);
}

void ClassicCaption::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const bool active = window()->isActiveWindow();
    QLinearGradient gradient(0, 0, width(), 0);
    gradient.setColorAt(0, active ? QColor(0x00, 0x00, 0x80) : QColor(0x80, 0x80, 0x80));
    gradient.setColorAt(1, active ? QColor(0x10, 0x84, 0xd0) : QColor(0xc0, 0xc0, 0xc0));
    p.fillRect(rect(), gradient);

    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    p.setPen(active ? Qt::white : QColor(0xc0, 0xc0, 0xc0));
    // The title stops 4 px left of the close box and is elided with an ellipsis. For example, a
    // width of 200 puts the box at x 182, so the text rectangle runs from x 4 with width 174.
    const int textRight = closeBoxVisible() ? m_closeBox->x() - 4 : width() - 4;
    const QRect textRect(4, 0, textRight - 4, height());
    p.drawText(
        textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
        p.fontMetrics().elidedText(window()->windowTitle(), Qt::ElideRight, textRect.width()));
}

void ClassicCaption::mousePressEvent(QMouseEvent* event) {
    // Any button activates the window, but only the left one starts a drag.
    window()->activateWindow();
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        // The cursor's offset from the window's corner is kept so the window doesn't jump to the
        // cursor when it moves.
        m_dragOffset = event->globalPosition().toPoint() - window()->pos();
    }
}

void ClassicCaption::mouseMoveEvent(QMouseEvent* event) {
    // The caption keeps receiving these moves after the cursor leaves it, as long as the button
    // stays down. The window therefore follows fast drags.
    if (m_dragging)
        window()->move(event->globalPosition().toPoint() - m_dragOffset);
}

void ClassicCaption::mouseReleaseEvent(QMouseEvent*) {
    // Any release ends the drag, even one by another button.
    m_dragging = false;
}
