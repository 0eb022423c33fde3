#pragma once

#include "JokeKind.h"

#include <span>

// The joke dialog kinds the game's session draws from.
std::span<const JokeKind> GameCatalogue();
