#pragma once

#include <QRect>
#include <QSize>
#include <QString>

#include <vector>

// A dialog template: the window and its controls, measured in dialog units, kept as data.
// Texts are UTF-8. The order of `controls` is the creation order and also the tab order.

namespace tpl {

// Control ids shared with the buttons that end a dialog.
constexpr int IDC_STATIC = -1;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

enum class Kind {
    Text,       // static text (left aligned unless AlignCenter/AlignRight)
    Icon,       // icon static; `icon` names the icon resource
    Edit,       // one-line edit field
    Button,     // push button
    Radio,      // automatic radio button
    CheckBox,   // automatic check box
    GroupBox,   // frame with a title
    EtchedLine, // etched horizontal line
};

// Control styles, OR-ed together.
enum Style : unsigned {
    None = 0,
    TabStop = 1u << 0,     // reachable with Tab
    Group = 1u << 1,       // starts a group (ends the radio group before it)
    Disabled = 1u << 2,    // created greyed out
    Hidden = 1u << 3,      // created invisible
    DefaultButton = 1u << 4,
    AlignCenter = 1u << 5,
    AlignRight = 1u << 6,
    Sunken = 1u << 7,      // static with a sunken edge
    Digits = 1u << 8,      // edit accepting digits only
    Border = 1u << 9,      // edit with a border
    ReadOnly = 1u << 10,   // edit that can be selected and copied but not changed
    Multiline = 1u << 11,  // edit with several lines
    AlignVCenter = 1u << 12, // static text centred vertically
};

struct Control {
    int id = IDC_STATIC;
    Kind kind = Kind::Text;
    QString caption;      // text; for Kind::Icon unused
    QRect rect;           // x, y, width, height in dialog units
    unsigned style = None;
    int icon = 0;         // icon resource number of a Kind::Icon
};

// Window styles of a dialog template.
enum WindowStyle : unsigned {
    Caption = 1u << 0,
    SystemMenu = 1u << 1,
    MinimizeBox = 1u << 2,
    ModalFrame = 1u << 3,
    Visible = 1u << 4,
    AppWindow = 1u << 5, // has a taskbar entry
};

// The font every template uses: 9 pt "ＭＳ Ｐゴシック", substituted by the IPA font.
inline const QString kTemplateFontFamily = QStringLiteral("ＭＳ Ｐゴシック");
constexpr int kTemplateFontPoints = 9;

struct Dialog {
    int id = 0;
    QString title;
    QSize size; // client area in dialog units
    unsigned style = Caption | SystemMenu | ModalFrame;
    QString fontFamily = kTemplateFontFamily;
    int fontPoints = kTemplateFontPoints;
    std::vector<Control> controls;

    const Control* find(int controlId) const {
        for (const Control& c : controls)
            if (c.id == controlId)
                return &c;
        return nullptr;
    }
};

} // namespace tpl
