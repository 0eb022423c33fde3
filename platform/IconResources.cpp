#include "IconResources.h"

#include <QFile>

namespace IconResources {

QString path(int number) { return QStringLiteral(":/icons/%1.svg").arg(number); }

bool exists(int number) { return QFile::exists(path(number)); }

QIcon icon(int number) { return exists(number) ? QIcon(path(number)) : QIcon(); }

QPixmap pixmap(int number, int size) { return icon(number).pixmap(size, size); }

} // namespace IconResources
