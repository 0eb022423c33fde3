#pragma once

// The checker program in its window: sets the application up and runs the checker dialog until
// it is closed. The dialog's result is not looked at.
class CSinkwinCheckApp {
public:
    static constexpr char kVersion[] = "1.0.0.19";

    // Needs the QApplication. Returns false: the program ends when the dialog closes.
    bool InitInstance();
};
