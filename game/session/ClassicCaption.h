#pragma once

#include <QWidget>

class QPushButton;

// The caption of a window that the window manager does not decorate, drawn in the classic
// look: a blue gradient bar (grey while the window is inactive) with the title in bold white
// and a close box at the right. Dragging the bar moves the window.
class ClassicCaption : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 18;

    explicit ClassicCaption(QWidget* window);

    void setCloseBoxVisible(bool visible);
    bool closeBoxVisible() const;
    QPushButton* closeBox() const { return m_closeBox; }

signals:
    void closeClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPushButton* m_closeBox;
    QPoint m_dragOffset;
    bool m_dragging = false;
};
