#include "GameCatalogue.h"

std::span<const JokeKind> GameCatalogue() {
    return {};
}
