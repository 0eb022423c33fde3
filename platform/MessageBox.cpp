#include "platform/MessageBox.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QSpacerItem>

namespace MessageBox {
namespace {

constexpr int kTitleButtonsWidth = 110; // icon, minimise, maximise and close of a window frame

Handler& handler() {
    static Handler current;
    return current;
}

} // namespace

void show(QWidget* owner, const QString& caption, const QString& text, QMessageBox::Icon icon) {
    if (handler()) {
        handler()({owner, caption, text, icon});
        return;
    }
    QMessageBox box(icon, caption, text, QMessageBox::Ok, owner);
    // Wide enough for the whole caption next to the title bar's buttons, as a message box of the
    // window system would be; Qt sizes the box by its text alone.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        const int width =
            QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(caption) +
            kTitleButtonsWidth;
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Expanding),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    box.exec();
}

void setHandler(Handler replacement) {
    handler() = std::move(replacement);
}

} // namespace MessageBox
