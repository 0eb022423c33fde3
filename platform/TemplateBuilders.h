#pragma once

#include "platform/DialogTemplate.h"

#include <utility>

// The one way to write a template as data: a control is one call, its id first. Templates are
// written with these and nothing else.
namespace tpl {

// Static text; most texts start a group.
inline Control text(int id, const QString& caption, QRect rect, unsigned style = Group) {
    return {id, Kind::Text, caption, rect, style, 0};
}

// An icon static showing icon resource `number`; joke dialogs keep theirs at the top left.
inline Control icon(int id, int number, QRect rect = QRect(5, 5, 20, 20)) {
    return {id, Kind::Icon, {}, rect, None, number};
}

inline Control button(int id, const QString& caption, QRect rect, unsigned style = None) {
    return {id, Kind::Button, caption, rect, style, 0};
}

inline Control edit(int id, QRect rect, unsigned style) {
    return {id, Kind::Edit, {}, rect, style, 0};
}

inline Control radio(int id, const QString& caption, QRect rect, unsigned style = None) {
    return {id, Kind::Radio, caption, rect, style, 0};
}

inline Control groupBox(const QString& caption, QRect rect) {
    return {IDC_STATIC, Kind::GroupBox, caption, rect, None, 0};
}

inline Control etchedLine(QRect rect, unsigned style = None) {
    return {IDC_STATIC, Kind::EtchedLine, {}, rect, style, 0};
}

inline Dialog dialog(int id, const QString& title, QSize size, std::vector<Control> controls,
                     unsigned style = Caption | SystemMenu | ModalFrame) {
    Dialog d;
    d.id = id;
    d.title = title;
    d.size = size;
    d.style = style;
    d.controls = std::move(controls);
    return d;
}

} // namespace tpl
