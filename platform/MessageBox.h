#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

// Every message box of the programs goes through here, so tests can see what would be shown
// instead of blocking in a modal loop.
namespace MessageBox {

struct Shown {
    QWidget* owner;
    QString caption;
    QString text;
    QMessageBox::Icon icon;
};
using Handler = std::function<void(const Shown&)>;

// Shows a modal message box with one OK button, owned by `owner`.
void show(QWidget* owner, const QString& caption, const QString& text, QMessageBox::Icon icon);

// Replaces the display; an empty handler restores real message boxes.
void setHandler(Handler handler);

} // namespace MessageBox
