#pragma once

class QWidget;

// Moving a top-level window on X11 costs Qt far more than the move itself: the X server answers
// every move with a ConfigureNotify, and Qt handles each one with a synchronous round trip to the
// server (to learn the position it already set) and a geometry change. For windows that nobody
// but the program moves (the joke dialogs bypass the window manager), those echoes carry nothing
// new. The filter drops a ConfigureNotify of a watched window when it reports the geometry Qt
// has for the window, or one of the few geometries the program gave it just before (an echo
// that arrives after the next move); anything else (a move by another client) still reaches Qt.
//
// Does nothing on other platforms than xcb.
namespace MoveEchoFilter {

// Starts dropping the echoes of `window`'s moves; call once it has its native window (shown).
void watch(QWidget* window);
// Stops it (hidden or destroyed).
void forget(QWidget* window);
// Notes the geometry the program has just given a watched window.
void moved(const QWidget* window);

// Echoes dropped and echoes let through for watched windows in this process (diagnostics and
// benchmarks).
long droppedCount();
long passedCount();

} // namespace MoveEchoFilter
