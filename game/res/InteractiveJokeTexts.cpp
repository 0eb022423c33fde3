/*
 * Holds the text data that the interactive joke dialogs act on: the eleven trap kinds, the crash
 * report's Debug captions and dump, and the challenge's countdown. Each table is a function-local
 * static built on first call and returned by reference. Callers therefore hold pointers into it,
 * as findTrapJokeKind does. The ids must match the controls in InteractiveJokeTemplates.
 */
#include "game/res/InteractiveJokeTexts.h"

const std::vector<TrapJokeKind>& trapJokeKinds() {
    // Shared by the kinds that reuse the same taunt and title.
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

// A linear scan over the eleven kinds. The pointer points into the static vector and never
// dangles.
const TrapJokeKind* findTrapJokeKind(int templateId) {
    for (const TrapJokeKind& kind : trapJokeKinds())
        if (kind.templateId == templateId)
            return &kind;
    return nullptr;
}

namespace CrashReport {

// Six captions. The first equals the template's initial Debug caption, so the cycle starts where
// the dialog does.
const QStringList& debugCaptions() {
    static const QStringList captions = {
        QStringLiteral("デバッグ(&B)"), QStringLiteral("修正(&S)"),
        QStringLiteral("バグ取り(&B)"), QStringLiteral("直す(&N)"),
        QStringLiteral("修繕する(&S)"), QStringLiteral("繕う(&T)"),
    };
    return captions;
}

const QString& dump() {
    // Fixed text. Nothing in it is computed, and its eleven lines each end in CR LF.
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
    // Each step's next equals the following step's caption, which makes a chain from 5 down to 1.
    // For example, the first press turns the button into "あと 4 回" and the message into "まだまだ". The
    // last step's empty next marks the press that erases the dialog.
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
