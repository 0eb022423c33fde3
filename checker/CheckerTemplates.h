#pragma once

#include "common/GameRules.h"
#include "platform/CPixieDlg.h"
#include "platform/DialogTemplate.h"

#include <QString>

// The checker's resources: its window (template 102), its About box (template 100) with the
// link table, and the text of the About menu item (string 101).
const tpl::Dialog& checkerDialogTemplate();
const tpl::Dialog& checkerAboutTemplate();

inline constexpr unsigned kCheckerAboutLinkCount = 2;
extern const LinkEntry kCheckerAboutLinks[kCheckerAboutLinkCount];

QString aboutMenuText();

// Control ids of template 102.
namespace CheckerIds {
inline constexpr int Score = 1001;
inline constexpr int Password = 1002;
inline constexpr int FirstLevel = 1006; // 1006 to 1010: the levels in order
inline constexpr int LevelCount = GameRules::kLevelCount;
inline constexpr int Exit = 1013;
inline constexpr int Erased = 1014;
} // namespace CheckerIds
