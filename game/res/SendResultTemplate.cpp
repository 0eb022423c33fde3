/*
 * Builds, once, the dialog for sending a result to the ranking. The summary text starts empty, the
 * name edit is the only bordered input, and the status is a borderless read-only multiline edit.
 * Every changeable control uses an id from SendResultIds.
 */
#include "game/res/SendResultTemplate.h"

#include "platform/TemplateBuilders.h"

const tpl::Dialog& sendResultTemplate() {
    using namespace tpl;
    using namespace SendResultIds;
    static const Dialog send =
        dialog(200, QStringLiteral("ランキングに送る"), QSize(180, 122),
               {
                   icon(IDC_STATIC, 128),
                   text(kSummary, QString(), QRect(30, 7, 145, 10)),
                   text(IDC_STATIC, QStringLiteral("名前："), QRect(30, 25, 25, 10)),
                   edit(kName, QRect(55, 23, 120, 12), Border | TabStop),
                   edit(kStatus, QRect(30, 41, 145, 40), ReadOnly | Multiline),
                   text(kBoard, QStringLiteral("ランキングを見る"), QRect(30, 84, 60, 10)),
                   etchedLine(QRect(5, 99, 170, 1)),
                   button(kSend, QStringLiteral("送る"), QRect(40, 104, 45, 14),
                          Group | TabStop | DefaultButton),
                   button(IDCANCEL, QStringLiteral("閉じる"), QRect(95, 104, 45, 14), TabStop),
               });
    return send;
}
