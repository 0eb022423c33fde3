#pragma once

#include <QIcon>
#include <QPixmap>

// Icon resources by number. Each program compiles its SVG artwork in as ":/icons/<number>.svg".
namespace IconResources {

QString path(int number);
bool exists(int number);
QIcon icon(int number);
QPixmap pixmap(int number, int size = 32);

} // namespace IconResources
