#include "SinkwinCheckApp.h"

#include "CheckerDialog.h"
#include "CheckerTemplates.h"
#include "DialogTemplate.h"
#include "Fonts.h"
#include "IconResources.h"

#include <QApplication>

bool CSinkwinCheckApp::InitInstance() {
    QCoreApplication::setApplicationName(QStringLiteral("SinkwinCheck"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(kVersion));
    // The caption of the validation messages.
    QGuiApplication::setApplicationDisplayName(checkerDialogTemplate().title);
    QGuiApplication::setWindowIcon(IconResources::icon(128));
    // Message boxes speak Japanese in the same face as the dialogs.
    Fonts::installSubstitutions();
    QApplication::setFont(Fonts::templateFont(tpl::kTemplateFontFamily, tpl::kTemplateFontPoints));

    CheckerDialog dialog;
    dialog.exec();
    return false;
}
