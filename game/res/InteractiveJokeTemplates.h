#pragma once

#include "platform/DialogTemplate.h"

#include <vector>

// The templates of the trap kinds, the crash report and the challenge.
const std::vector<tpl::Dialog>& interactiveJokeTemplates();
