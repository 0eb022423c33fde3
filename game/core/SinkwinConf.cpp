#include "game/core/SinkwinConf.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>

namespace {

// `text` as a quoted INI value that QSettings reads back as exactly `text`.
QString quoted(const QString& text) {
    QString out = QStringLiteral("\"");
    // A leading '@' marks a typed value for QSettings; "@@" stands for a plain '@'.
    if (text.startsWith(u'@'))
        out += u'@';
    for (const QChar c : text) {
        if (c == u'"' || c == u'\\')
            out += u'\\';
        out += c;
    }
    return out + u'"';
}

// The key of an INI line ("key=value", spaces around the key allowed), or an empty string.
QString keyOf(const QString& line) {
    const QString trimmed = line.trimmed();
    if (trimmed.startsWith(u';') || trimmed.startsWith(u'#') || trimmed.startsWith(u'['))
        return {};
    const qsizetype equals = trimmed.indexOf(u'=');
    return equals < 0 ? QString() : trimmed.left(equals).trimmed();
}

// The section a line opens ("[General]" gives "general", lower case), or a null string.
QString sectionOf(const QString& line) {
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(u'[') || !trimmed.endsWith(u']'))
        return {};
    return trimmed.mid(1, trimmed.size() - 2).trimmed().toLower();
}

// The value of `key` in the general section, as the writer below quotes it: "..." with \" and
// \\ escapes (and "@@" for a leading '@'), or the line's text as it stands, trimmed. The file is
// read afresh each time (QSettings would keep a copy it trusts as long as the file's size and
// time look the same, and the player may save it twice in one moment).
QString value(const char* key) {
    QFile in(SinkwinConf::path());
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    bool general = true;
    QString found;
    for (const QString& line : QString::fromUtf8(in.readAll()).split(u'\n')) {
        if (const QString section = sectionOf(line); !section.isNull()) {
            general = section == QLatin1String("general");
            continue;
        }
        if (!general || keyOf(line) != QLatin1String(key))
            continue;
        const QString text = line.mid(line.indexOf(u'=') + 1).trimmed();
        if (!text.startsWith(u'"')) {
            found = text;
            continue;
        }
        QString unquoted;
        for (qsizetype i = 1; i < text.size() && text[i] != u'"'; ++i) {
            if (text[i] == u'\\' && i + 1 < text.size())
                ++i;
            unquoted += text[i];
        }
        found = unquoted.startsWith(QStringLiteral("@@")) ? unquoted.mid(1) : unquoted;
    }
    return found.trimmed();
}

} // namespace

namespace SinkwinConf {

QString path() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/sinkwin/sinkwin.conf");
}

QString rankingUrl() {
    return value("ranking_url");
}

QString playerName() {
    return value("name");
}

QString setPlayerName(const QString& name) {
    const QString file = path();
    QStringList lines;
    {
        QFile in(file);
        if (in.open(QIODevice::ReadOnly | QIODevice::Text))
            lines = QString::fromUtf8(in.readAll()).split(u'\n');
        else if (in.exists())
            return QStringLiteral("cannot read %1: %2").arg(file, in.errorString());
    }
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();

    // The key belongs to the general section: the lines before any section, and [General]. A
    // new line goes where that part of the file ends: before the first other section.
    const QString line = QStringLiteral("name=") + quoted(name.trimmed());
    bool general = true;
    qsizetype found = -1;
    qsizetype otherSection = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (const QString section = sectionOf(lines[i]); !section.isNull()) {
            general = section == QLatin1String("general");
            if (!general && otherSection < 0)
                otherSection = i;
        } else if (general && keyOf(lines[i]) == QLatin1String("name")) {
            found = i;
        }
    }
    if (found >= 0) {
        lines[found] = line;
    } else {
        qsizetype at = otherSection < 0 ? lines.size() : otherSection;
        while (at > 0 && lines[at - 1].trimmed().isEmpty())
            --at;
        lines.insert(at, line);
    }

    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return QStringLiteral("cannot create the folder %1").arg(QFileInfo(file).absolutePath());
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot write %1: %2").arg(file, out.errorString());
    out.write((lines.join(u'\n') + u'\n').toUtf8());
    if (!out.commit())
        return QStringLiteral("cannot write %1: %2").arg(file, out.errorString());
    return {};
}

} // namespace SinkwinConf
