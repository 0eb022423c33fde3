#pragma once

// The size the joke dialogs sink across: the primary screen's available area, read once (on
// first use, after the application object exists) and never refreshed.
namespace ScreenSize {

int width();
int height();

// Sets the size instead of reading the screen (tests).
void set(int width, int height);

} // namespace ScreenSize
