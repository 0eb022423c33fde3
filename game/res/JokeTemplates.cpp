/*
 * Searches the plain templates first, then the interactive ones, and returns the first dialog with
 * the id, or nullptr.
 */
#include "game/res/JokeTemplates.h"

const tpl::Dialog* findJokeTemplate(int id) {
    for (const auto* table : {&plainJokeTemplates(), &interactiveJokeTemplates()})
        for (const tpl::Dialog& d : *table)
            if (d.id == id)
                return &d;
    return nullptr;
}
