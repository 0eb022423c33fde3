#pragma once

#include <QString>

#include <functional>
#include <vector>

class QWidget;

// Data exchange between a dialog's members and its controls, in the order the bindings were
// made. Loading pushes the members into the controls; saving reads the controls back with
// validation and stops at the first field that fails: its message is shown, the focus goes to
// that field, and its member keeps the value it had.
class DataExchange {
public:
    using Lookup = std::function<QWidget*(int id)>;
    explicit DataExchange(Lookup lookup) : m_lookup(std::move(lookup)) {}

    // Any control's text (edit contents, static text, caption).
    void bindText(int id, QString* member);
    // A whole number in an edit field, within [min, max], read by the rule of WholeNumber.
    void bindInt(int id, int* member, int min, int max);
    // The index of the checked button of a radio group whose first button is `firstId`
    // (ids consecutive); -1 when none is checked.
    void bindRadioGroup(int firstId, int count, int* member);

    // Returns true when every field was exchanged; false when a field failed validation.
    bool update(bool save);
    // The control id of the field that failed the last save, or 0.
    int failedControl() const { return m_failedControl; }

    static QString notWholeNumberMessage();
    static QString rangeMessage(int min, int max);

private:
    struct Binding {
        int id;
        std::function<void()> load;
        std::function<bool(QWidget*)> save; // false: failed, message already shown
    };
    QWidget* control(int id) const { return m_lookup(id); }
    bool fail(QWidget* field, const QString& message);

    Lookup m_lookup;
    std::vector<Binding> m_bindings;
    int m_failedControl = 0;
};
