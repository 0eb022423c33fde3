#pragma once

#include "game/core/JokeKind.h"

#include <span>

// Every joke dialog kind of the game: category 0 the plain kinds, category 1 the interactive
// kinds, category 2 the challenge; indexes count from 1 within a category.
std::span<const JokeKind> jokeCatalogue();
