/*
 * Exposes the joke catalogue's entries unchanged as the game's catalogue.
 */
#include "GameCatalogue.h"

#include "JokeCatalogue.h"

std::span<const JokeKind> GameCatalogue() { return jokeCatalogue(); }
