// The plain kinds are defined in their header; this file gives them their meta-object code.
#include "game/dialogs/PlainJokeKinds.h"
