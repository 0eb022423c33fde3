// The score checker's gallery: its templates, then its window and About box as it shows them.

#include "CheckerDialog.h"
#include "CheckerTemplates.h"
#include "GalleryWriter.h"

#include <QApplication>

#include <functional>
#include <vector>

namespace {

// Every template of the checker: one line each.
const std::vector<std::pair<const char*, std::function<const tpl::Dialog&()>>> kTemplates = {
    {"checker", &checkerDialogTemplate},
    {"about", &checkerAboutTemplate},
};

} // namespace

int main(int argc, char** argv) {
    GalleryWriter::prepareEnvironment();
    QApplication app(argc, argv);
    GalleryWriter gallery(argc > 1 ? QString::fromLocal8Bit(argv[1])
                                   : QStringLiteral("gallery-checker"));
    gallery.shootIcons({128}, QStringLiteral("icons"));
    for (const auto& [name, get] : kTemplates) {
        const tpl::Dialog& t = get();
        gallery.shootTemplate(t,
                              QStringLiteral("template-%1-%2").arg(t.id).arg(QLatin1String(name)));
    }
    CheckerDialog checker;
    gallery.shoot(&checker, QStringLiteral("window-checker"));
    CPixieDlg about(checkerAboutTemplate(), kCheckerAboutLinks, kCheckerAboutLinkCount);
    gallery.shoot(&about, QStringLiteral("window-about"));
    return gallery.finish(QStringLiteral("SinkwinCheck gallery")) == 0 ? 0 : 1;
}
