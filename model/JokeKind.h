#pragma once

// One kind of joke dialog, as the game's rules see it: the session draws a category, then an
// index within it, and spawns the kind of that row.
struct JokeKind {
    int category;          // 0 plain, 1 interactive, 2 the challenge
    int templateId;        // the kind's dialog template
    const char* className; // e.g. "CAllOkDialog"
    int widthUnits;        // the template's client area in dialog units, which with the
    int heightUnits;       // font's size decide the window's size in pixels
};
