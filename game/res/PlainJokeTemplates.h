#pragma once

#include "platform/DialogTemplate.h"

#include <vector>

// The templates of the plain joke kinds and the dial-up dialog.
const std::vector<tpl::Dialog>& plainJokeTemplates();
