#pragma once

#include <QIcon>
#include <QPixmap>

// Icon resources by number. Each program compiles its SVG artwork in as
// ":/<program>/icons/<number>.svg" (":/game/icons/128.svg", ":/checker/icons/128.svg").
namespace IconResources {

// Chooses the program whose artwork the numbers name. Needed only in a binary that links the
// artwork of more than one program; otherwise the one program found is used.
void setProgram(const QString& program);

QString path(int number);
bool exists(int number);
QIcon icon(int number);
QPixmap pixmap(int number, int size = 32);

} // namespace IconResources
