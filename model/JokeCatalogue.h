#pragma once

#include "model/JokeKind.h"

#include <span>

// Every joke dialog kind of the game, one row each: category 0 the plain kinds, category 1 the
// interactive kinds, category 2 the challenge. A kind's index is its place among the rows of its
// category, counted from 1; the draw of each category runs from 1 to its number of rows.
namespace JokeCatalogue {

inline constexpr int kCategoryCount = 3;

std::span<const JokeKind> kinds();
// The number of kinds in `category` (0 outside 0 to 2).
int count(int category);
// The kind at `index` (from 1) of `category`; nullptr when there is none.
const JokeKind* find(int category, int index);
// The kind whose template is `templateId`; nullptr when there is none.
const JokeKind* findTemplate(int templateId);

} // namespace JokeCatalogue
