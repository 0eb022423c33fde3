#pragma once

#include <QString>

// Chooses the window-system platform before the application object exists. The joke dialogs
// place themselves on the screen, which a Wayland compositor does not allow, so in a Wayland
// session the game runs on XWayland (the xcb platform) unless the user chose a platform.
namespace DisplayPlatform {

// Sets up the platform; returns an empty text when the program can go on, otherwise the one
// line that tells why it cannot (no X server to talk to).
QString prepare(int argc, const char* const* argv);

} // namespace DisplayPlatform
