/*
 * Builds the About dialog template once and exports the link table that ties its address text 1001
 * and its icon control 1002 to the maker's web page.
 */
#include "game/res/AboutTemplate.h"

#include "common/MakerInfo.h"
#include "platform/TemplateBuilders.h"

// The ids here must match the control ids used in the template below: 1001 is the address text and
// 1002 is the icon.
const LinkEntry kGameAboutLinks[kGameAboutLinkCount] = {
    {1001, MakerInfo::kWebPage},
    {1002, MakerInfo::kWebPage},
};

const tpl::Dialog& gameAboutTemplate() {
    using namespace tpl;
    // Built on the first call and returned by reference afterwards, so callers may keep the
    // reference.
    static const Dialog about = dialog(
        100, QStringLiteral("バージョン情報"), QSize(159, 105),
        {
            icon(1002, 128, QRect(11, 17, 20, 20)),
            text(IDC_STATIC, QStringLiteral("シンクウィン (@o@)"), QRect(40, 10, 110, 8)),
            text(IDC_STATIC, QString::fromUtf8(MakerInfo::kCopyright), QRect(40, 25, 110, 8)),
            button(IDOK, QStringLiteral("ＯＫ"), QRect(54, 85, 50, 15),
                   Group | TabStop | DefaultButton),
            text(IDC_STATIC, QStringLiteral("Ver. 1.0"), QRect(130, 90, 25, 10)),
            text(1001, QString::fromUtf8(MakerInfo::kWebPage), QRect(40, 40, 115, 10)),
            text(IDC_STATIC, QStringLiteral("インターネットランキング実施中！！"),
                 QRect(16, 60, 125, 15), Group | AlignCenter | AlignVCenter | Sunken),
        });
    return about;
}
