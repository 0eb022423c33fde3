#pragma once

class QWidget;

// Moving a top-level window on X11 costs Qt far more than the move itself: the X server answers
// every move with a ConfigureNotify, and Qt handles each one with a synchronous round trip to the
// server (to learn the position it already set) and a geometry change event. For windows that
// nobody but the program moves (the joke dialogs bypass the window manager), those echoes carry
// nothing new. The filter drops a ConfigureNotify of a watched window when it reports exactly
// the geometry Qt already has for it; anything else still reaches Qt.
//
// Does nothing on other platforms than xcb.
namespace MoveEchoFilter {

// Starts dropping the echoes of `window`'s moves; call once it has its native window (shown).
void watch(QWidget* window);
// Stops it (hidden or destroyed).
void forget(QWidget* window);
// How many echoes were dropped in this process (diagnostics and benchmarks).
long droppedCount();

} // namespace MoveEchoFilter
