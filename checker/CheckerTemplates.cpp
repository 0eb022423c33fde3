#include "CheckerTemplates.h"

#include "MakerInfo.h"

using tpl::Control;
using tpl::Kind;

namespace {

Control text(const QString& caption, QRect rect, unsigned style = tpl::None) {
    return {tpl::IDC_STATIC, Kind::Text, caption, rect, style, 0};
}

Control numberEdit(int id, QRect rect) {
    return {id, Kind::Edit, {}, rect, tpl::Border | tpl::TabStop | tpl::Digits | tpl::AlignRight,
            0};
}

Control radio(int id, const QString& caption, QRect rect, unsigned style = tpl::None) {
    return {id, Kind::Radio, caption, rect, style, 0};
}

} // namespace

const LinkEntry kCheckerAboutLinks[kCheckerAboutLinkCount] = {
    {1005, MakerInfo::kWebPage},
    {1004, MakerInfo::kWebPage},
};

const tpl::Dialog& checkerDialogTemplate() {
    static const tpl::Dialog checker = [] {
        tpl::Dialog d;
        d.id = 102;
        d.title = QStringLiteral("シンクウィン (@o@) スコアチェッカ");
        d.size = QSize(199, 129);
        d.style = tpl::Visible | tpl::Caption | tpl::SystemMenu | tpl::MinimizeBox |
                  tpl::ModalFrame | tpl::AppWindow;
        d.controls = {
            text(QStringLiteral("得点："), QRect(5, 10, 35, 10)),
            numberEdit(CheckerIds::Score, QRect(50, 5, 50, 15)),
            text(QStringLiteral("消したダイアログ："), QRect(5, 30, 60, 10)),
            numberEdit(CheckerIds::Erased, QRect(70, 25, 30, 15)),
            text(QStringLiteral("パスワード："), QRect(5, 50, 40, 10)),
            Control{CheckerIds::Password,
                    Kind::Edit,
                    {},
                    QRect(50, 45, 50, 15),
                    tpl::Border | tpl::TabStop,
                    0},
            text(QStringLiteral("点"), QRect(105, 10, 15, 10)),
            text(QStringLiteral("個"), QRect(105, 30, 10, 10)),
            Control{tpl::IDC_STATIC, Kind::Icon, {}, QRect(10, 70, 20, 20), tpl::None, 128},
            text(QStringLiteral(
                     "高得点がとれましたか？\nＣＨＥＣＫボタンを押すと\nチェックします。"),
                 QRect(35, 70, 80, 30), tpl::Sunken),
            Control{tpl::IDC_STATIC, Kind::GroupBox, QStringLiteral("レベル"),
                    QRect(120, 5, 75, 95), tpl::None, 0},
            radio(1006, QStringLiteral("めちゃかんたん"), QRect(125, 20, 65, 10),
                  tpl::Group | tpl::TabStop),
            radio(1007, QStringLiteral("かんたん"), QRect(125, 35, 65, 10)),
            radio(1008, QStringLiteral("ふつう"), QRect(125, 50, 65, 10)),
            radio(1009, QStringLiteral("むずい"), QRect(125, 65, 65, 10)),
            radio(1010, QStringLiteral("超人"), QRect(125, 80, 65, 10)),
            Control{tpl::IDC_STATIC, Kind::EtchedLine, {}, QRect(5, 105, 185, 1), tpl::Group, 0},
            Control{tpl::IDOK, Kind::Button, QStringLiteral("ＣＨＥＣＫ"), QRect(45, 110, 50, 15),
                    tpl::DefaultButton | tpl::TabStop, 0},
            Control{CheckerIds::Exit, Kind::Button, QStringLiteral("終了"), QRect(105, 110, 50, 15),
                    tpl::TabStop, 0},
        };
        return d;
    }();
    return checker;
}

const tpl::Dialog& checkerAboutTemplate() {
    static const tpl::Dialog about = [] {
        tpl::Dialog d;
        d.id = 100;
        d.title = QStringLiteral("バージョン情報");
        d.size = QSize(154, 79);
        d.controls = {
            Control{1004, Kind::Icon, {}, QRect(5, 5, 20, 20), tpl::None, 128},
            text(QStringLiteral("シンクウィン (@o@) スコアチェッカ"), QRect(30, 10, 120, 8),
                 tpl::Group),
            text(QString::fromUtf8(MakerInfo::kCopyright), QRect(30, 25, 92, 8), tpl::Group),
            Control{tpl::IDOK, Kind::Button, QStringLiteral("ＯＫ"), QRect(52, 60, 50, 15),
                    tpl::Group | tpl::TabStop | tpl::DefaultButton, 0},
            text(QStringLiteral("Ver. 1.0"), QRect(125, 65, 25, 10), tpl::Group),
            Control{1005, Kind::Text, QString::fromUtf8(MakerInfo::kWebPage),
                    QRect(30, 40, 120, 10), tpl::Group, 0},
        };
        return d;
    }();
    return about;
}

QString aboutMenuText() {
    return QStringLiteral("バージョン情報(&A)...");
}
