#pragma once

class SinkingDialog;

// One row of the catalogue of joke dialog kinds: the session draws a category and an index and
// spawns the kind of that row.
struct JokeKind {
    int category;             // 0 plain, 1 interactive, 2 the challenge
    int index;                // 1-based within the category
    int templateId;           // the kind's dialog template
    const char* className;    // e.g. "CAllOkDialog"
    SinkingDialog* (*create)(); // a new, not yet launched dialog of the kind
};
