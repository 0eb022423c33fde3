#pragma once

#include "game/dialogs/PlainJokeDialog.h"

// The plain joke kinds: each is its template and the one button that erases it. create() makes
// a kind with no parent, not yet launched (launch it with its kTemplateId).

// An all-is-well notice.
class CAllOkDialog : public PlainJokeDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 135;
    static constexpr int kEraseButtonId = 1013;
    explicit CAllOkDialog(QWidget* parent = nullptr)
        : PlainJokeDialog(kTemplateId, kEraseButtonId, parent) {}
    static SinkingDialog* create() { return new CAllOkDialog; }
};

// A fatal out-of-memory error.
class COutOfMemoryDialog : public PlainJokeDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 136;
    static constexpr int kEraseButtonId = 1014;
    explicit COutOfMemoryDialog(QWidget* parent = nullptr)
        : PlainJokeDialog(kTemplateId, kEraseButtonId, parent) {}
    static SinkingDialog* create() { return new COutOfMemoryDialog; }
};

// A fatal file read error.
class CFileReadErrorDialog : public PlainJokeDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 139;
    static constexpr int kEraseButtonId = 1016;
    explicit CFileReadErrorDialog(QWidget* parent = nullptr)
        : PlainJokeDialog(kTemplateId, kEraseButtonId, parent) {}
    static SinkingDialog* create() { return new CFileReadErrorDialog; }
};

// The programmer's excuse: it works as designed.
class CByDesignDialog : public PlainJokeDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 140;
    static constexpr int kEraseButtonId = 1006;
    explicit CByDesignDialog(QWidget* parent = nullptr)
        : PlainJokeDialog(kTemplateId, kEraseButtonId, parent) {}
    static SinkingDialog* create() { return new CByDesignDialog; }
};

// A silly saying of the maker.
class CSayingDialog : public PlainJokeDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 141;
    static constexpr int kEraseButtonId = 1017;
    explicit CSayingDialog(QWidget* parent = nullptr)
        : PlainJokeDialog(kTemplateId, kEraseButtonId, parent) {}
    static SinkingDialog* create() { return new CSayingDialog; }
};

// A year-2000-ready notice.
class CY2kReadyDialog : public PlainJokeDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 142;
    static constexpr int kEraseButtonId = 1018;
    explicit CY2kReadyDialog(QWidget* parent = nullptr)
        : PlainJokeDialog(kTemplateId, kEraseButtonId, parent) {}
    static SinkingDialog* create() { return new CY2kReadyDialog; }
};

// A restart notice.
class CRestartDialog : public PlainJokeDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 143;
    static constexpr int kEraseButtonId = 1019;
    explicit CRestartDialog(QWidget* parent = nullptr)
        : PlainJokeDialog(kTemplateId, kEraseButtonId, parent) {}
    static SinkingDialog* create() { return new CRestartDialog; }
};

// A proverb: tomorrow is another day.
class CTakeItEasyDialog : public PlainJokeDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 144;
    static constexpr int kEraseButtonId = 1020;
    explicit CTakeItEasyDialog(QWidget* parent = nullptr)
        : PlainJokeDialog(kTemplateId, kEraseButtonId, parent) {}
    static SinkingDialog* create() { return new CTakeItEasyDialog; }
};

// A hypnotist.
class CHypnosisDialog : public PlainJokeDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 146;
    static constexpr int kEraseButtonId = 1022;
    explicit CHypnosisDialog(QWidget* parent = nullptr)
        : PlainJokeDialog(kTemplateId, kEraseButtonId, parent) {}
    static SinkingDialog* create() { return new CHypnosisDialog; }
};

// A dare: erase it by willpower.
class CWillpowerDialog : public PlainJokeDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 148;
    static constexpr int kEraseButtonId = 1026;
    explicit CWillpowerDialog(QWidget* parent = nullptr)
        : PlainJokeDialog(kTemplateId, kEraseButtonId, parent) {}
    static SinkingDialog* create() { return new CWillpowerDialog; }
};

// A dare: erase it with fighting spirit.
class CFightingSpiritDialog : public PlainJokeDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 149;
    static constexpr int kEraseButtonId = 1027;
    explicit CFightingSpiritDialog(QWidget* parent = nullptr)
        : PlainJokeDialog(kTemplateId, kEraseButtonId, parent) {}
    static SinkingDialog* create() { return new CFightingSpiritDialog; }
};

// A dare: erase it with a snort.
class CSnortDialog : public PlainJokeDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 150;
    static constexpr int kEraseButtonId = 1028;
    explicit CSnortDialog(QWidget* parent = nullptr)
        : PlainJokeDialog(kTemplateId, kEraseButtonId, parent) {}
    static SinkingDialog* create() { return new CSnortDialog; }
};

// A dare: erase it with a clever move.
class CBrainPlayDialog : public PlainJokeDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 151;
    static constexpr int kEraseButtonId = 1029;
    explicit CBrainPlayDialog(QWidget* parent = nullptr)
        : PlainJokeDialog(kTemplateId, kEraseButtonId, parent) {}
    static SinkingDialog* create() { return new CBrainPlayDialog; }
};

// An emergency: a nosebleed.
class CNosebleedDialog : public PlainJokeDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 157;
    static constexpr int kEraseButtonId = 1038;
    explicit CNosebleedDialog(QWidget* parent = nullptr)
        : PlainJokeDialog(kTemplateId, kEraseButtonId, parent) {}
    static SinkingDialog* create() { return new CNosebleedDialog; }
};

// A dare: erase it with a blooper.
class CBlooperPlayDialog : public PlainJokeDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 163;
    static constexpr int kEraseButtonId = 1068;
    explicit CBlooperPlayDialog(QWidget* parent = nullptr)
        : PlainJokeDialog(kTemplateId, kEraseButtonId, parent) {}
    static SinkingDialog* create() { return new CBlooperPlayDialog; }
};

// A print job of a million pages.
class CPrintingDialog : public PlainJokeDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 174;
    static constexpr int kEraseButtonId = 1076;
    explicit CPrintingDialog(QWidget* parent = nullptr)
        : PlainJokeDialog(kTemplateId, kEraseButtonId, parent) {}
    static SinkingDialog* create() { return new CPrintingDialog; }
};
