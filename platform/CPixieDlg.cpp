/*
 * Builds a template dialog and, from the constructor, makes each table entry's static a link that
 * deletes itself with its label.
 */
#include "platform/CPixieDlg.h"

#include "platform/CStaticLink.h"

CPixieDlg::CPixieDlg(const tpl::Dialog& dialogTemplate, const LinkEntry* links, unsigned count)
    : TemplateDialog(dialogTemplate), m_pLinks(links), m_nLinks(count) {
    OnInitDialog();
}

void CPixieDlg::OnInitDialog() {
    for (unsigned i = 0; i < m_nLinks; ++i) {
        auto* link = new CStaticLink(QString::fromUtf8(m_pLinks[i].url), true);
        // On success the label owns the link; on failure nothing else holds it.
        if (!link->SubclassDlgItem(m_pLinks[i].id, this))
            delete link; // no such static: nothing to watch
    }
    UpdateData(false);
}
