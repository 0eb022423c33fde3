#pragma once

#include "platform/TemplateDialog.h"

// One entry of a dialog's link table: the static control that becomes a link, and the page it
// opens (empty: the control's own text).
struct LinkEntry {
    int id;
    const char* url;
};

// A dialog (the About boxes) whose statics named in a link table act as hyperlinks. The table is
// constant data of the program and is not copied. OK, Esc and the close box behave as in any
// dialog.
class CPixieDlg : public TemplateDialog {
    Q_OBJECT
public:
    CPixieDlg(const tpl::Dialog& dialogTemplate, const LinkEntry* links, unsigned count);

protected:
    // Turns every control of the table into a link, in table order.
    void OnInitDialog();

    const LinkEntry* m_pLinks;
    unsigned m_nLinks;
};
