#pragma once

#include "platform/DialogTemplate.h"

// The dialog that hands a finished game in to the ranking (template 200): the result, the
// player's name, a status line the player can select and copy, a link to the board, and the
// buttons 送る and 閉じる.
const tpl::Dialog& sendResultTemplate();

// Control ids of the send dialog.
namespace SendResultIds {
inline constexpr int kSummary = 2001; // level, score and erased count of the game
inline constexpr int kName = 2002;
inline constexpr int kStatus = 2003;
inline constexpr int kBoard = 2004; // the link to the ranking's board
inline constexpr int kSend = 2005;
} // namespace SendResultIds
