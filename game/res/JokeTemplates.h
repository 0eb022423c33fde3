#pragma once

#include "game/res/InteractiveJokeTemplates.h"
#include "game/res/PlainJokeTemplates.h"

// The dialog templates of the joke dialog kinds.

// The joke template with this id; nullptr when there is none.
const tpl::Dialog* findJokeTemplate(int id);
