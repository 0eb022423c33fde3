/*
 * Maps icon numbers to SVG paths under the chosen program's resource folder and loads them, giving
 * a null icon or pixmap when the file is missing.
 */
#include "platform/IconResources.h"

#include <QDir>
#include <QFile>

namespace IconResources {

namespace {

QString g_program;

// The chosen program, or the only one whose artwork is compiled in.
const QString& program() {
    // Detection is cached only when exactly one top-level folder has an icons subfolder. Otherwise
    // it is retried on every call, and setProgram with an empty name brings detection back.
    if (g_program.isEmpty()) {
        QStringList found;
        for (const QString& name : QDir(QStringLiteral(":/")).entryList(QDir::Dirs))
            if (QDir(QStringLiteral(":/%1/icons").arg(name)).exists())
                found << name;
        if (found.size() == 1)
            g_program = found.front();
    }
    return g_program;
}

} // namespace

void setProgram(const QString& name) {
    g_program = name;
}

QString path(int number) {
    return QStringLiteral(":/%1/icons/%2.svg").arg(program()).arg(number);
}

bool exists(int number) {
    return QFile::exists(path(number));
}

QIcon icon(int number) {
    return exists(number) ? QIcon(path(number)) : QIcon();
}

QPixmap pixmap(int number, int size) {
    return icon(number).pixmap(size, size);
}

} // namespace IconResources
