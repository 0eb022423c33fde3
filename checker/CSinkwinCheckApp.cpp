#include "checker/CSinkwinCheckApp.h"

#include "checker/CheckerDialog.h"
#include "platform/DialogTemplate.h"
#include "platform/Fonts.h"
#include "platform/IconResources.h"

#include <QApplication>

bool CSinkwinCheckApp::InitInstance() {
    // The program's name is also the caption of the validation messages. No display name: Qt
    // would append it to the About box's title.
    QCoreApplication::setApplicationName(QStringLiteral("SinkwinCheck"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(kVersion));
    QGuiApplication::setWindowIcon(IconResources::icon(128));
    // Message boxes speak Japanese in the same face as the dialogs.
    Fonts::installSubstitutions();
    QApplication::setFont(Fonts::templateFont(tpl::kTemplateFontFamily, tpl::kTemplateFontPoints));

    CheckerDialog dialog;
    dialog.exec();
    return false;
}
