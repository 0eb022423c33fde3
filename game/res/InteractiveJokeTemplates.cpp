/*
 * Lists, in one vector built on first use, the dialog templates for the interactive jokes: the
 * eleven trap questions, the crash report and the challenge. Control ids in each template must
 * agree with the records in InteractiveJokeTexts, which say which button is right, which springs
 * the trap and which static carries the message. The crash report and challenge ids come from the
 * constants in that header, so both sides share them. The trap kinds use bare numbers, which have
 * to be kept in step by hand.
 */
#include "game/res/InteractiveJokeTemplates.h"

#include "game/res/InteractiveJokeTexts.h" // the template and control ids
#include "platform/TemplateBuilders.h"

// The templates of the trap kinds, the crash report and the challenge.

namespace {

using namespace tpl;

// Templates are listed by ascending id, but lookups scan the whole vector, so the order only
// matters for readability.
std::vector<tpl::Dialog> makeTemplates() {
    return {
        dialog(130, QStringLiteral("仕事せーよ"), QSize(103, 49),
               {text(1045, QStringLiteral("仕事してる？"), QRect(30, 10, 70, 10)),
                button(1003, QStringLiteral("はい"), QRect(5, 30, 45, 15)),
                button(1004, QStringLiteral("いいえ"), QRect(55, 30, 45, 15)), icon(1046, 159)}),
        dialog(137, QStringLiteral("終了の確認"), QSize(119, 49),
               {icon(1048, 131),
                text(1047, QStringLiteral("アプリケーションを終了します"), QRect(25, 10, 90, 10)),
                button(1015, QStringLiteral("ＯＫ"), QRect(10, 30, 45, 15)),
                button(1010, QStringLiteral("キャンセル"), QRect(60, 30, 45, 15))}),
        dialog(145, QStringLiteral("お願い (^人^)"), QSize(119, 49),
               {icon(1002, 132),
                text(1051, QStringLiteral("1000 円貸して？"), QRect(30, 10, 76, 10)),
                button(1021, QStringLiteral("貸す"), QRect(10, 30, 45, 15)),
                button(1050, QStringLiteral("貸さない"), QRect(60, 30, 45, 15))}),
        dialog(
            CrashReport::kTemplateId, QStringLiteral("Sinkwin"), QSize(263, 58),
            {text(tpl::IDC_STATIC,
                  QStringLiteral("このプログラムは不正な処理を行ったので強制終了されます。\n\n"
                                 "終了しない場合は、プログラムの製造元に連絡してください。"),
                  QRect(25, 5, 170, 40)),
             button(CrashReport::kCloseId, QStringLiteral("閉じる(&C)"), QRect(205, 4, 50, 15)),
             button(CrashReport::kDebugId, QStringLiteral("デバッグ(&B)"), QRect(205, 22, 50, 15)),
             button(CrashReport::kDetailsId, QStringLiteral("詳細(&D)>>"), QRect(205, 40, 50, 15)),
             icon(tpl::IDC_STATIC, 133),
             edit(CrashReport::kDumpId, QRect(5, 60, 250, 85),
                  tpl::Multiline | tpl::ReadOnly | tpl::Border | tpl::TabStop)}),
        dialog(152, QStringLiteral("正直に答えなさい"), QSize(103, 49),
               {icon(1002, 159), text(1051, QStringLiteral("今何してる？"), QRect(30, 10, 65, 10)),
                button(1030, QStringLiteral("勉強"), QRect(55, 30, 45, 15)),
                button(1031, QStringLiteral("ゲーム"), QRect(5, 30, 45, 15))}),
        dialog(153, QStringLiteral("後生じゃけん m(_ _)m"), QSize(114, 49),
               {icon(1054, 132),
                text(1053, QStringLiteral("待って！消さないで！！"), QRect(30, 10, 80, 10)),
                button(1032, QStringLiteral("消す"), QRect(10, 30, 45, 15)),
                button(1052, QStringLiteral("残す"), QRect(60, 30, 45, 15))}),
        dialog(154, QStringLiteral("最近どう？"), QSize(103, 49),
               {icon(1058, 159),
                text(1057, QStringLiteral("最近恋してる？"), QRect(30, 10, 65, 10)),
                button(1033, QStringLiteral("ぜ～んぜん"), QRect(55, 30, 45, 15)),
                button(1034, QStringLiteral("ラブラブ♪"), QRect(5, 30, 45, 15))}),
        dialog(155, QStringLiteral("危険な香り♪"), QSize(103, 49),
               {icon(1060, 159),
                text(1059, QStringLiteral("今晩どう？ウフ！"), QRect(30, 10, 70, 10)),
                button(1035, QStringLiteral("ＯＫ"), QRect(5, 30, 45, 15)),
                button(1036, QStringLiteral("やめとく"), QRect(55, 30, 45, 15))}),
        dialog(Challenge::kTemplateId, QStringLiteral("挑戦状"), QSize(124, 49),
               {icon(tpl::IDC_STATIC, 132),
                text(Challenge::kMessageId, QStringLiteral("消せるものなら消してみな！"),
                     QRect(30, 10, 90, 10)),
                button(Challenge::kCountId, QStringLiteral("あと 5 回"), QRect(39, 30, 45, 15))}),
        dialog(158, QStringLiteral("Game is over."), QSize(103, 49),
               {icon(1063, 133),
                text(1062, QStringLiteral("ゲームオーバー"), QRect(30, 10, 66, 10)),
                button(1039, QStringLiteral("やめる"), QRect(55, 30, 45, 15)),
                button(1040, QStringLiteral("リプレイ"), QRect(5, 30, 45, 15))}),
        dialog(
            160, QStringLiteral("突然ですがクイズです"), QSize(134, 49),
            {icon(1065, 159),
             text(1064, QStringLiteral("地名「放出」。さて、読み方は？"), QRect(30, 10, 100, 10)),
             button(1041, QStringLiteral("はなてん"), QRect(20, 30, 45, 15)),
             button(1042, QStringLiteral("ほうさき"), QRect(70, 30, 45, 15))}),
        dialog(161, QStringLiteral("クイズは突然やってくる"), QSize(115, 49),
               {icon(1067, 159),
                text(1066, QStringLiteral("「きさきい」を逆さに読むと？"), QRect(25, 10, 90, 10)),
                button(1043, QStringLiteral("行き先"), QRect(60, 30, 45, 15)),
                button(1044, QStringLiteral("裂きイカ"), QRect(10, 30, 45, 15))}),
        dialog(173, QStringLiteral("警告！！"), QSize(119, 49),
               {icon(1080, 133),
                text(1079, QStringLiteral("ウィルスが検出されました"), QRect(30, 10, 85, 10)),
                button(1077, QStringLiteral("駆除する"), QRect(10, 30, 45, 15)),
                button(1078, QStringLiteral("あとで駆除"), QRect(60, 30, 45, 15))}),
    };
}

} // namespace

// Initialised once, even if the first calls come at the same time, and the returned reference
// stays valid for the process.
const std::vector<tpl::Dialog>& interactiveJokeTemplates() {
    static const std::vector<tpl::Dialog> templates = makeTemplates();
    return templates;
}
