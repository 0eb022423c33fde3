/*
 * Builds, on first use, the templates of the plain jokes: fake message boxes with one icon, one
 * line and one button. It also builds the dial-up and printing dialogs, which are written out in
 * full. The messageBox helper fixes the height at 49 and the control order at icon, text, button.
 * The three templates that differ in layout or order call dialog directly.
 */
#include "game/res/PlainJokeTemplates.h"

#include "platform/TemplateBuilders.h"

namespace {

using namespace tpl;

// A fake message box: icon, one line of text, one button.
Dialog messageBox(int id, const char* title, int width, int iconNumber, const char* caption,
                  QRect textRect, int buttonId, const char* buttonCaption, QRect buttonRect) {
    // The icon takes its default position, since no rectangle is passed. Only the button has a
    // real id, so it is the one control the dialog can react to.
    return dialog(id, title, QSize(width, 49),
                  {icon(IDC_STATIC, iconNumber), text(IDC_STATIC, caption, textRect),
                   button(buttonId, buttonCaption, buttonRect)});
}

std::vector<Dialog> build() {
    std::vector<Dialog> t;
    // Buttons are roughly centred: (width − button width) / 2. For example, (103 − 45) / 2 ≈ 29
    // here, (144 − 45) / 2 ≈ 49 for template 139, and (119 − 45) / 2 = 37 for template 146.
    t.push_back(messageBox(135, "よかよか", 103, 131, "万事ＯＫ (^^)V", {30, 10, 66, 10}, 1013,
                           "ＯＫ", {29, 30, 44, 15}));
    t.push_back(messageBox(136, "致命的なエラー", 103, 133, "メモリ不足です", {30, 10, 66, 10},
                           1014, "確認", {29, 30, 44, 15}));
    t.push_back(messageBox(139, "致命的なエラー", 144, 133, "ファイルの読み込みに失敗しました",
                           {30, 10, 110, 10}, 1016, "確認", {49, 30, 45, 15}));
    t.push_back(messageBox(140, "言い訳大魔人", 103, 131, "それは仕様です", {30, 10, 66, 10}, 1006,
                           "ＯＫ", {28, 30, 45, 15}));
    t.push_back(messageBox(141, "Mirubon の迷言集", 103, 131, "ひま人ひまなし", {30, 10, 65, 10},
                           1017, "ＯＫ", {29, 30, 45, 15}));
    // The only plain template whose text comes before its icon.
    t.push_back(dialog(142, "これで安心 (*^^*)", QSize(103, 49),
                       {text(IDC_STATIC, "2000 年問題対応済み", {25, 10, 75, 10}),
                        icon(IDC_STATIC, 131), button(1018, "ＯＫ", {29, 30, 45, 15})}));
    // The same layout as messageBox. Only the order of controls differs.
    t.push_back(messageBox(143, "再起動の確認", 103, 132, "再起動します", {30, 10, 65, 10}, 1019,
                           "確認", {29, 30, 45, 15}));
    t.push_back(messageBox(144, "気楽にいこうよ", 103, 131, "明日は明日の風が吹く",
                           {25, 10, 75, 10}, 1020, "ＯＫ", {29, 30, 45, 15}));
    t.push_back(messageBox(146, "催眠術", 119, 132, "あなたはだんだん眠くなる～", {25, 10, 90, 10},
                           1022, "寝る", {37, 30, 45, 15}));
    t.push_back(messageBox(148, "修行", 103, 132, "念じて消せ！！", {30, 10, 55, 10}, 1026, "念",
                           {29, 30, 45, 15}));
    t.push_back(messageBox(149, "修行", 103, 132, "気合いで消せ！！", {30, 10, 60, 10}, 1027,
                           "気合い", {29, 30, 45, 15}));
    t.push_back(messageBox(150, "修行？", 103, 132, "鼻息で消せ！！", {30, 10, 60, 10}, 1028,
                           "鼻息", {29, 30, 45, 15}));
    t.push_back(messageBox(151, "頭も使おう", 109, 132, "頭脳プレーで消せ！！", {30, 10, 75, 10},
                           1029, "頭脳プレー", {32, 30, 45, 15}));
    t.push_back(messageBox(157, "緊急事態発生！！", 109, 132, "は、鼻血がぁああ (;O;)",
                           {30, 10, 75, 10}, 1038, "ティッシュ", {32, 30, 45, 15}));
    t.push_back(messageBox(163, "こんなのあり！？", 103, 132, "珍プレーで消せ！！",
                           {30, 10, 70, 10}, 1068, "珍プレー", {29, 30, 45, 15}));
    // A wider dialog with the button at the top right. Unlike the message boxes, its status text
    // has its own id, 1081.
    t.push_back(
        dialog(171, "新しい接続 に接続中", QSize(209, 49),
               {icon(IDC_STATIC, 172), text(1081, "状態：  ダイヤル中 ...", {30, 10, 105, 10}),
                button(1076, "キャンセル", {160, 5, 45, 15})}));
    // Taller than the others (69). The cancel button comes first and sits below two centred lines
    // that span the 114-unit inner width.
    t.push_back(dialog(174, "印刷中", QSize(123, 69),
                       {button(1076, "キャンセル", {39, 50, 45, 15}),
                        text(IDC_STATIC, "1 ページ目 / 全 1000000 ページを", {5, 10, 114, 10},
                             Group | AlignCenter),
                        text(IDC_STATIC, "印刷中", {5, 30, 114, 10}, Group | AlignCenter)}));
    // Ordered by id. Lookups scan every entry, so adding a template only means pushing it here.
    return t;
}

} // namespace

const std::vector<tpl::Dialog>& plainJokeTemplates() {
    static const std::vector<tpl::Dialog> templates = build();
    return templates;
}
