#include "ResultTemplate.h"

const tpl::Dialog& resultTemplate() {
    using tpl::Control;
    using tpl::Kind;
    static const tpl::Dialog result = [] {
        // Values sit in borderless read-only edits, so they can be selected and copied.
        constexpr unsigned value = tpl::ReadOnly | tpl::TabStop;
        tpl::Dialog d;
        d.id = 169;
        d.title = QStringLiteral("ゲームオーバー (>_<)");
        d.size = QSize(135, 115);
        d.style = tpl::Caption | tpl::SystemMenu | tpl::ModalFrame;
        d.controls = {
            Control{tpl::IDOK, Kind::Button, QStringLiteral("ＯＫ"), QRect(45, 95, 45, 15),
                    tpl::TabStop | tpl::DefaultButton},
            Control{tpl::IDC_STATIC, Kind::Text, QStringLiteral("得点："), QRect(30, 25, 20, 10),
                    tpl::Group},
            Control{
                ResultIds::kScore, Kind::Edit, {}, QRect(65, 25, 50, 10), value | tpl::AlignRight},
            Control{tpl::IDC_STATIC, Kind::Text, QStringLiteral("点"), QRect(120, 25, 10, 10),
                    tpl::Group},
            Control{tpl::IDC_STATIC, Kind::Text, QStringLiteral("パスワード："),
                    QRect(30, 65, 40, 10), tpl::Group},
            Control{
                ResultIds::kCode, Kind::Edit, {}, QRect(70, 65, 45, 10), value | tpl::AlignRight},
            Control{tpl::IDC_STATIC, Kind::Icon, {}, QRect(5, 5, 20, 20), tpl::None, 128},
            Control{tpl::IDC_STATIC, Kind::Text, QStringLiteral("Ver. 1.0"),
                    QRect(105, 100, 25, 10), tpl::Group},
            Control{tpl::IDC_STATIC, Kind::Text, QStringLiteral("レベル："), QRect(30, 5, 25, 10),
                    tpl::Group},
            Control{ResultIds::kLevel, Kind::Edit, {}, QRect(60, 5, 55, 10), value},
            Control{tpl::IDC_STATIC, Kind::EtchedLine, {}, QRect(5, 85, 123, 1)},
            Control{tpl::IDC_STATIC, Kind::Text, QStringLiteral("消したダイアログ："),
                    QRect(30, 45, 60, 10), tpl::Group},
            Control{
                ResultIds::kErased, Kind::Edit, {}, QRect(95, 45, 20, 10), value | tpl::AlignRight},
            Control{tpl::IDC_STATIC, Kind::Text, QStringLiteral("個"), QRect(120, 45, 10, 10),
                    tpl::Group},
        };
        return d;
    }();
    return result;
}
