/*
 * Builds the checker's two dialog templates, each once in a function-local static, and hands them
 * out by reference. Helpers keep the number fields and the level buttons uniform. Each level
 * button derives its id, caption and row from the level number, so the ids run from
 * CheckerIds::FirstLevel in level order, matching the radio group that CheckerDialog binds.
 */
#include "checker/CheckerTemplates.h"

#include "common/GameRules.h"
#include "common/LevelNames.h"
#include "common/MakerInfo.h"
#include "platform/TemplateBuilders.h"

using namespace tpl;

namespace {

// A number field: digits only, right aligned.
Control numberEdit(int id, QRect rect) {
    return edit(id, rect, Border | TabStop | Digits | AlignRight);
}

// The button of one level in the レベル box, captioned with the level's name; the buttons stand
// one under the other, the first level at the top.
Control levelRadio(int level, unsigned style = None) {
    // Worked rows: level 1 gives index 0, id 1006 and y 20; level 5 gives index 4, id 1010 and y
    // 80. Both fit inside the レベル group box, which spans y 5 to 100.
    const int index = level - GameRules::kMinLevel;
    return radio(CheckerIds::FirstLevel + index, LevelNames::name(level),
                 QRect(125, 20 + 15 * index, 65, 10), style);
}
// The template below lists exactly five levelRadio calls, so a change to the level count has to
// change that list as well.
static_assert(CheckerIds::LevelCount == 5, "the レベル box holds five buttons");

} // namespace

// Pairs control ids of the About template with the address they open: 1005 is the text that shows
// the web page and 1004 is the icon.
const LinkEntry kCheckerAboutLinks[kCheckerAboutLinkCount] = {
    {1005, MakerInfo::kWebPage},
    {1004, MakerInfo::kWebPage},
};

const tpl::Dialog& checkerDialogTemplate() {
    // Built on the first call and shared after that; the returned reference stays valid for the
    // rest of the program.
    static const Dialog checker = dialog(
        102, QStringLiteral("シンクウィン (@o@) スコアチェッカ"), QSize(199, 129),
        {
            text(IDC_STATIC, QStringLiteral("得点："), QRect(5, 10, 35, 10), None),
            numberEdit(CheckerIds::Score, QRect(50, 5, 50, 15)),
            text(IDC_STATIC, QStringLiteral("消したダイアログ："), QRect(5, 30, 60, 10), None),
            numberEdit(CheckerIds::Erased, QRect(70, 25, 30, 15)),
            text(IDC_STATIC, QStringLiteral("パスワード："), QRect(5, 50, 40, 10), None),
            edit(CheckerIds::Password, QRect(50, 45, 50, 15), Border | TabStop),
            text(IDC_STATIC, QStringLiteral("点"), QRect(105, 10, 15, 10), None),
            text(IDC_STATIC, QStringLiteral("個"), QRect(105, 30, 10, 10), None),
            icon(IDC_STATIC, 128, QRect(10, 70, 20, 20)),
            text(IDC_STATIC,
                 QStringLiteral(
                     "高得点がとれましたか？\nＣＨＥＣＫボタンを押すと\nチェックします。"),
                 QRect(35, 70, 80, 30), Sunken),
            groupBox(QStringLiteral("レベル"), QRect(120, 5, 75, 95)),
            levelRadio(1, Group | TabStop),
            levelRadio(2),
            levelRadio(3),
            levelRadio(4),
            levelRadio(5),
            etchedLine(QRect(5, 105, 185, 1), Group),
            button(IDOK, QStringLiteral("ＣＨＥＣＫ"), QRect(45, 110, 50, 15),
                   DefaultButton | TabStop),
            button(CheckerIds::Exit, QStringLiteral("終了"), QRect(105, 110, 50, 15), TabStop),
        },
        Visible | Caption | SystemMenu | MinimizeBox | ModalFrame | AppWindow);
    return checker;
}

// Built once on the first call, like the main window's template. Its control ids 1004 and 1005 are
// the ones kCheckerAboutLinks refers to.
const tpl::Dialog& checkerAboutTemplate() {
    static const Dialog about =
        dialog(100, QStringLiteral("バージョン情報"), QSize(154, 79),
               {
                   icon(1004, 128),
                   text(IDC_STATIC, QStringLiteral("シンクウィン (@o@) スコアチェッカ"),
                        QRect(30, 10, 120, 8)),
                   text(IDC_STATIC, QString::fromUtf8(MakerInfo::kCopyright), QRect(30, 25, 92, 8)),
                   button(IDOK, QStringLiteral("ＯＫ"), QRect(52, 60, 50, 15),
                          Group | TabStop | DefaultButton),
                   text(IDC_STATIC, QStringLiteral("Ver. 1.0"), QRect(125, 65, 25, 10)),
                   text(1005, QString::fromUtf8(MakerInfo::kWebPage), QRect(30, 40, 120, 10)),
               });
    return about;
}

QString aboutMenuText() {
    // The & marks A as the menu item's keyboard accelerator.
    return QStringLiteral("バージョン情報(&A)...");
}
