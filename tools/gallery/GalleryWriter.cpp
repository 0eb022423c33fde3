/*
 * Each shoot shows a widget, lets pending events run, grabs it into <name>.png in the folder and
 * keeps an HTML figure for it. shootIcons and shootTemplate build a temporary widget and pass it
 * to shoot. finish writes index.html from the figures in the order they were shot and returns the
 * failure count, so it is called last.
 */
#include "tools/gallery/GalleryWriter.h"

#include "platform/IconResources.h"
#include "platform/TemplateDialog.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTextStream>
#include <QWidget>

#include <cstdio>

void GalleryWriter::prepareEnvironment() {
    // Each variable is set only when it is unset, so a value the caller exported still wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QPA_FONTDIR"))
        qputenv("QT_QPA_FONTDIR", "/usr/share/fonts");
}

GalleryWriter::GalleryWriter(const QString& folder) : m_dir(folder) {
    // A folder that cannot be made is only reported; every later save then fails and counts as a
    // failure.
    if (!m_dir.mkpath(QStringLiteral(".")))
        std::fprintf(stderr, "gallery: cannot create %s\n", qPrintable(folder));
}

bool GalleryWriter::shoot(QWidget* window, const QString& name, const QString& caption) {
    window->show();
    window->activateWindow();
    // Events run once so that show and activation take effect before the grab.
    QApplication::processEvents();
    const QPixmap picture = window->grab();
    const QString file = name + QStringLiteral(".png");
    // A failed picture adds no figure, so index.html leaves it out while finish still counts it.
    if (picture.isNull() || !picture.save(m_dir.filePath(file))) {
        std::fprintf(stderr, "gallery: could not save %s\n", qPrintable(file));
        ++m_failures;
        return false;
    }
    const QString text = caption.isEmpty() ? window->windowTitle() : caption;
    m_items << QStringLiteral("<figure><img src=\"%1\"><figcaption>%2<br>%3</figcaption></figure>")
                   .arg(file, name.toHtmlEscaped(), text.toHtmlEscaped());
    return true;
}

bool GalleryWriter::shootIcons(const std::vector<int>& numbers, const QString& name) {
    std::vector<int> present;
    for (int n : numbers)
        if (IconResources::exists(n))
            present.push_back(n);
    constexpr int kCell = 48;
    // The sheet has one 48-pixel column per present icon, over two 48-pixel rows plus 16 for the
    // number: three icons give a 144 by 112 sheet, with the 32-pixel icon at x+8 and the 16-pixel
    // one at x+16 so each is centred in its column.
    QPixmap sheet(kCell * static_cast<int>(present.size()), kCell * 2 + 16);
    sheet.fill(QColor(0xc0, 0xc0, 0xc0));
    QPainter p(&sheet);
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 7));
    for (std::size_t i = 0; i < present.size(); ++i) {
        const int x = static_cast<int>(i) * kCell;
        p.drawPixmap(x + 8, 4, IconResources::pixmap(present[i], 32));
        p.drawPixmap(x + 16, kCell + 4, IconResources::pixmap(present[i], 16));
        p.drawText(QRect(x, kCell * 2 - 8, kCell, 20), Qt::AlignCenter,
                   QString::number(present[i]));
    }
    p.end();
    QLabel label;
    label.setPixmap(sheet);
    label.setWindowTitle(QStringLiteral("icons at 32 and 16 px"));
    label.resize(sheet.size());
    return shoot(&label, name);
}

bool GalleryWriter::shootTemplate(const tpl::Dialog& dialogTemplate, const QString& name) {
    TemplateDialog dialog(dialogTemplate);
    return shoot(
        &dialog, name,
        QStringLiteral("template %1 「%2」").arg(dialogTemplate.id).arg(dialogTemplate.title));
}

int GalleryWriter::finish(const QString& title) {
    QFile index(m_dir.filePath(QStringLiteral("index.html")));
    if (!index.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "gallery: cannot write index.html\n");
        // Returning one more than the failures makes the result non-zero when the index cannot be
        // written, even if every picture saved.
        return m_failures + 1;
    }
    QTextStream out(&index);
    out << "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" << title.toHtmlEscaped()
        << "</title><style>body{background:#008080;font-family:sans-serif}"
           "figure{display:inline-block;vertical-align:top;margin:8px;color:#fff}"
           "img{display:block}</style></head><body>\n";
    for (const QString& item : m_items)
        out << item << '\n';
    out << "</body></html>\n";
    std::printf("gallery: %lld pictures in %s\n", static_cast<long long>(m_items.size()),
                qPrintable(m_dir.absolutePath()));
    return m_failures;
}
