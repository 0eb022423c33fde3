#include "AboutTemplate.h"

#include "MakerInfo.h"

const LinkEntry kGameAboutLinks[kGameAboutLinkCount] = {
    {1001, MakerInfo::kWebPage},
    {1002, MakerInfo::kWebPage},
};

const tpl::Dialog& gameAboutTemplate() {
    using tpl::Control;
    using tpl::Kind;
    static const tpl::Dialog about = [] {
        tpl::Dialog d;
        d.id = 100;
        d.title = QStringLiteral("バージョン情報");
        d.size = QSize(159, 105);
        d.controls = {
            Control{1002, Kind::Icon, {}, QRect(11, 17, 20, 20), tpl::None, 128},
            Control{tpl::IDC_STATIC, Kind::Text, QStringLiteral("シンクウィン (@o@)"),
                    QRect(40, 10, 110, 8), tpl::Group},
            Control{tpl::IDC_STATIC, Kind::Text, QString::fromUtf8(MakerInfo::kCopyright),
                    QRect(40, 25, 110, 8), tpl::Group},
            Control{tpl::IDOK, Kind::Button, QStringLiteral("ＯＫ"), QRect(54, 85, 50, 15),
                    tpl::Group | tpl::TabStop | tpl::DefaultButton},
            Control{tpl::IDC_STATIC, Kind::Text, QStringLiteral("Ver. 1.0"), QRect(130, 90, 25, 10),
                    tpl::Group},
            Control{1001, Kind::Text, QString::fromUtf8(MakerInfo::kWebPage),
                    QRect(40, 40, 115, 10), tpl::Group},
            Control{tpl::IDC_STATIC, Kind::Text,
                    QStringLiteral("インターネットランキング実施中！！"), QRect(16, 60, 125, 15),
                    tpl::Group | tpl::AlignCenter | tpl::AlignVCenter | tpl::Sunken},
        };
        return d;
    }();
    return about;
}
