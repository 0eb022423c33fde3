#pragma once

#include "platform/DialogTemplate.h"

// The game-over report (template 169): level name, score, erased count and score code in
// read-only edit fields.
const tpl::Dialog& resultTemplate();

// Control ids of the report's fields.
namespace ResultIds {
inline constexpr int kScore = 1069;
inline constexpr int kCode = 1072;
inline constexpr int kLevel = 1073;
inline constexpr int kErased = 1083;
} // namespace ResultIds
