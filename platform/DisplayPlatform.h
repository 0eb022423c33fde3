#pragma once

#include <QString>

// Chooses the window-system platform before the application object exists, for both programs.
// The joke dialogs place themselves on the screen, which a Wayland compositor does not allow, so
// in a Wayland session the programs run on XWayland (the xcb platform) unless the user chose a
// platform. Qt ends a program that has no display with an abort, so the programs ask first.
namespace DisplayPlatform {

// Who asks, for the one line that says why a window cannot start: "<program>: no X server
// (...); <what> needs X11, or XWayland in a Wayland session<aside>".
struct Asker {
    const char* program; // "sinkwin"
    const char* what;    // "the game"
    const char* aside;   // appended to the reason, may be ""
};

// Sets up the platform (Qt's -platform and -display options in argv count); returns an empty
// text when the program can go on, otherwise the one line that tells why it cannot.
QString prepare(int argc, const char* const* argv, const Asker& asker);

} // namespace DisplayPlatform
