#include "InteractiveJokeTexts.h"
#include "JokeTemplates.h"

// The templates and texts of the trap kinds, the crash report and the challenge.

namespace {

tpl::Control icon(int id, int number) {
    return {id, tpl::Kind::Icon, QString(), QRect(5, 5, 20, 20), tpl::None, number};
}

tpl::Control text(int id, const QString& caption, QRect rect) {
    return {id, tpl::Kind::Text, caption, rect, tpl::Group, 0};
}

tpl::Control button(int id, const QString& caption, QRect rect) {
    return {id, tpl::Kind::Button, caption, rect, tpl::None, 0};
}

tpl::Dialog dialog(int id, const QString& title, QSize size, std::vector<tpl::Control> controls) {
    tpl::Dialog d;
    d.id = id;
    d.title = title;
    d.size = size;
    d.controls = std::move(controls);
    return d;
}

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
             {CrashReport::kDumpId, tpl::Kind::Edit, QString(), QRect(5, 60, 250, 85),
              tpl::Multiline | tpl::ReadOnly | tpl::Border | tpl::TabStop, 0}}),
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

const std::vector<tpl::Dialog>& interactiveJokeTemplates() {
    static const std::vector<tpl::Dialog> templates = makeTemplates();
    return templates;
}

const std::vector<TrapJokeKind>& trapJokeKinds() {
    static const QString lies = QStringLiteral("うそばっかり :p");
    static const QString liesTitle = QStringLiteral("うそはいかんよ");
    static const QString wrong = QStringLiteral("はずれです (;_;)");
    static const QString wrongTitle = QStringLiteral("次は頑張ってね");
    // template, icon static, buttons 1 and 2, message static, message,
    // right, wrong, taunt, new title, trap icon
    static const std::vector<TrapJokeKind> kinds = {
        {130, 1046, 1003, 1004, 1045, QStringLiteral("仕事してる？"), 1004, 1003, lies, liesTitle,
         133},
        {137, 1048, 1010, 1015, 1047, QStringLiteral("アプリケーションを終了します"), 1010, 1015,
         QStringLiteral("終了に失敗しました"), QStringLiteral("ごめんなさい m(_ _)m"), 132},
        // The dialog's own message ends with an ASCII question mark, unlike its template's.
        {145, 1002, 1050, 1021, 1051, QStringLiteral("1000 円貸して?"), 1021, 1050,
         QStringLiteral("そ、そんなぁ～ (;_;)"), QStringLiteral("じょおぉ (;_;)"), 133},
        {152, 1002, 1030, 1031, 1051, QStringLiteral("今何してる？"), 1031, 1030, lies, liesTitle,
         133},
        {153, 1054, 1052, 1032, 1053, QStringLiteral("待って！消さないで！！"), 1032, 1052,
         QStringLiteral("ありがとう (_ _)"), QStringLiteral("ええ人じゃ"), 131},
        {154, 1058, 1034, 1033, 1057, QStringLiteral("最近恋してる？"), 1033, 1034,
         QStringLiteral("い～な～ (-o-)"), QStringLiteral("うらやましかぁ"), 131},
        {155, 1060, 1036, 1035, 1059, QStringLiteral("今晩どう？ウフ！"), 1036, 1035,
         QStringLiteral("ぎゃ～○×★＃□"), QStringLiteral("ご愁傷様"), 133},
        {158, 1063, 1040, 1039, 1062, QStringLiteral("ゲームオーバー"), 1040, 1039,
         QStringLiteral("まだまだ！"), QStringLiteral("軟弱者！"), 133},
        {160, 1065, 1042, 1041, 1064, QStringLiteral("地名「放出」。さて、読み方は？"), 1041, 1042,
         wrong, wrongTitle, 133},
        {161, 1067, 1044, 1043, 1066, QStringLiteral("「きさきい」を逆さに読むと？"), 1043, 1044,
         wrong, wrongTitle, 133},
        {173, 1080, 1077, 1078, 1079, QStringLiteral("ウィルスが検出されました"), 1077, 1078,
         QStringLiteral("ウィルスが発症しました！"), QStringLiteral("あ～あ"), 133},
    };
    return kinds;
}

const TrapJokeKind* findTrapJokeKind(int templateId) {
    for (const TrapJokeKind& kind : trapJokeKinds())
        if (kind.templateId == templateId)
            return &kind;
    return nullptr;
}

namespace CrashReport {

const QStringList& debugCaptions() {
    static const QStringList captions = {
        QStringLiteral("デバッグ(&B)"), QStringLiteral("修正(&S)"),
        QStringLiteral("バグ取り(&B)"), QStringLiteral("直す(&N)"),
        QStringLiteral("修繕する(&S)"), QStringLiteral("繕う(&T)"),
    };
    return captions;
}

const QString& dump() {
    static const QString text = QStringLiteral(
        "SINKWIN のページ違反です。\r\n"
        "モジュール : SINKWIN.EXE、アドレス : 015f:00403c20\r\n"
        "Registers:\r\n"
        "EAX=00000000 CS=015f EIP=00403c20 EFLGS=00010246\r\n"
        "EBX=00000001 SS=0167 ESP=0063f6bc EBP=0063f6c8\r\n"
        "ECX=00760030 DS=0167 ESI=00406cf8 FS=54df\r\n"
        "EDX=00000000 ES=0167 EDI=00760030 GS=443f\r\n"
        "Bytes at CS:EIP:\r\n"
        "c7 05 20 00 00 00 00 00 00 00 c3 90 90 90 90 90\r\n"
        "Stack dump:\r\n"
        "5f40228d 00406cf8 00000111 0063f6f8 5f4021e6 00760030 00000401 00000000 00403c20 "
        "00000000 0000000c 00000000 00000000 00760030 00000401 0063f71c\r\n");
    return text;
}

} // namespace CrashReport

namespace Challenge {

QString initialMessage() {
    return QStringLiteral("消せるものなら消してみな！");
}

const std::vector<Step>& steps() {
    static const std::vector<Step> table = {
        {QStringLiteral("あと 5 回"), QStringLiteral("あと 4 回"), QStringLiteral("まだまだ")},
        {QStringLiteral("あと 4 回"), QStringLiteral("あと 3 回"),
         QStringLiteral("気合いを入れて！")},
        {QStringLiteral("あと 3 回"), QStringLiteral("あと 2 回"), QStringLiteral("むむっ")},
        {QStringLiteral("あと 2 回"), QStringLiteral("あと 1 回"),
         QStringLiteral("なかなかやるやん")},
        {QStringLiteral("あと 1 回"), QString(), QString()},
    };
    return table;
}

} // namespace Challenge
