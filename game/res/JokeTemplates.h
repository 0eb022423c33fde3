#pragma once

#include "DialogTemplate.h"

#include <vector>

// The dialog templates of the joke dialog kinds.
const std::vector<tpl::Dialog>& plainJokeTemplates();       // the plain kinds and the dial-up dialog
const std::vector<tpl::Dialog>& interactiveJokeTemplates(); // the trap kinds, the crash report, the challenge

// The joke template with this id; nullptr when there is none.
const tpl::Dialog* findJokeTemplate(int id);
