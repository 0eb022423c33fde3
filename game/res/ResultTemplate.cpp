/*
 * Builds, once, the game-over report: four read-only value fields for level, score, erased dialogs
 * and score code, each with a label, plus a separator line and the OK button. The values are
 * written in later by control id through ResultIds.
 */
#include "game/res/ResultTemplate.h"

#include "platform/TemplateBuilders.h"

const tpl::Dialog& resultTemplate() {
    using namespace tpl;
    // Values sit in borderless read-only edits, so they can be selected and copied.
    constexpr unsigned value = ReadOnly | TabStop;
    static const Dialog result = dialog(
        169, QStringLiteral("ゲームオーバー (>_<)"), QSize(135, 115),
        {
            button(IDOK, QStringLiteral("ＯＫ"), QRect(45, 95, 45, 15), TabStop | DefaultButton),
            text(IDC_STATIC, QStringLiteral("得点："), QRect(30, 25, 20, 10)),
            edit(ResultIds::kScore, QRect(65, 25, 50, 10), value | AlignRight),
            text(IDC_STATIC, QStringLiteral("点"), QRect(120, 25, 10, 10)),
            text(IDC_STATIC, QStringLiteral("パスワード："), QRect(30, 65, 40, 10)),
            edit(ResultIds::kCode, QRect(70, 65, 45, 10), value | AlignRight),
            icon(IDC_STATIC, 128),
            text(IDC_STATIC, QStringLiteral("Ver. 1.0"), QRect(105, 100, 25, 10)),
            text(IDC_STATIC, QStringLiteral("レベル："), QRect(30, 5, 25, 10)),
            edit(ResultIds::kLevel, QRect(60, 5, 55, 10), value),
            etchedLine(QRect(5, 85, 123, 1)),
            text(IDC_STATIC, QStringLiteral("消したダイアログ："), QRect(30, 45, 60, 10)),
            edit(ResultIds::kErased, QRect(95, 45, 20, 10), value | AlignRight),
            text(IDC_STATIC, QStringLiteral("個"), QRect(120, 45, 10, 10)),
        });
    return result;
}
