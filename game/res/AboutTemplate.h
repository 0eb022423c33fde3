#pragma once

#include "platform/CPixieDlg.h"
#include "platform/DialogTemplate.h"

// The game's About box (template 100) and its link table: the address text 1001 and the
// program icon 1002 both open the maker's web page.
const tpl::Dialog& gameAboutTemplate();

inline constexpr unsigned kGameAboutLinkCount = 2;
extern const LinkEntry kGameAboutLinks[kGameAboutLinkCount];
