#pragma once

#include <string>

// Whether the checker's window can start: Qt ends a program that has no display with an abort,
// so the checker asks first. Qt's platform comes from QT_QPA_PLATFORM (the checker takes no
// arguments in its window mode); in a Wayland session the window runs on XWayland, as the
// game's do.
namespace CheckerDisplay {

// Empty when the window can start; otherwise the one line that says why not.
std::string problem();

} // namespace CheckerDisplay
