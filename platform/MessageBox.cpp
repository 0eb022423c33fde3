#include "MessageBox.h"

namespace MessageBox {
namespace {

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
    box.exec();
}

void setHandler(Handler replacement) { handler() = std::move(replacement); }

} // namespace MessageBox
