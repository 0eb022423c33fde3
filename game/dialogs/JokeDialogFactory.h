#pragma once

#include "model/JokeKind.h"

class SinkingDialog;

// Makes the window of a kind of the catalogue (model/JokeCatalogue): a new dialog of the kind's
// class, with no parent, not yet launched; nullptr for a template id no class has.
SinkingDialog* makeJokeDialog(const JokeKind& kind);
