/*
 * Each bind call appends a load closure, which writes a member into its control, and a save
 * closure, which reads and validates the control back into the member. update runs them in bind
 * order. Controls are looked up only when an exchange runs, so bindings may be made before the
 * controls exist.
 */
#include "platform/DataExchange.h"

#include "platform/ControlText.h"
#include "platform/MessageBox.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QLineEdit>
#include <QWidget>

#include <limits>

void DataExchange::bindText(int id, QString* member) {
    m_bindings.push_back({id, [this, id, member] { ControlText::set(control(id), *member); },
                          [member](QWidget* field) {
                              *member = ControlText::get(field);
                              // Text never fails. Whatever the control holds is stored, including
                              // the empty string from a control ControlText cannot read.
                              return true;
                          }});
}

void DataExchange::bindInt(int id, int* member, int min, int max) {
    m_bindings.push_back(
        {id, [this, id, member] { ControlText::set(control(id), QString::number(*member)); },
         [this, member, min, max](QWidget* field) {
             int value = 0;
             // Both failures leave the member untouched, and fail's false becomes the save
             // closure's result.
             if (!parseInt(ControlText::get(field), &value))
                 return fail(field, notWholeNumberMessage());
             if (value < min || value > max)
                 return fail(field, rangeMessage(min, max));
             *member = value;
             return true;
         }});
}

void DataExchange::bindRadioGroup(int firstId, int count, int* member) {
    m_bindings.push_back({firstId,
                          [this, firstId, count, member] {
                              for (int i = 0; i < count; ++i)
                                  if (auto* b = qobject_cast<QAbstractButton*>(control(firstId + i)))
                                      b->setChecked(i == *member);
                          },
                          [this, firstId, count, member](QWidget*) {
                              *member = -1;
                              // The last checked button wins. Ids that do not resolve to a button
                              // are skipped.
                              for (int i = 0; i < count; ++i) {
                                  auto* b = qobject_cast<QAbstractButton*>(control(firstId + i));
                                  if (b && b->isChecked())
                                      *member = i;
                              }
                              return true;
                          }});
}

bool DataExchange::update(bool save) {
    // Cleared on every call, so a load or a successful save reports 0.
    m_failedControl = 0;
    for (const Binding& binding : m_bindings) {
        if (!save) {
            binding.load();
            continue;
        }
        // Bindings before the failing one have already written their members, and those after it
        // are not read.
        if (!binding.save(control(binding.id))) {
            m_failedControl = binding.id;
            return false;
        }
    }
    return true;
}

bool DataExchange::fail(QWidget* field, const QString& message) {
    MessageBox::show(field ? field->window() : nullptr, QGuiApplication::applicationDisplayName(),
                     message, QMessageBox::Warning);
    if (field) {
        field->setFocus(Qt::OtherFocusReason);
        if (auto* edit = qobject_cast<QLineEdit*>(field))
            edit->selectAll();
    }
    return false;
}

QString DataExchange::notWholeNumberMessage() {
    return QStringLiteral("整数を入力してください。");
}

QString DataExchange::rangeMessage(int min, int max) {
    return QStringLiteral("%1 から %2 までの整数を入力してください。").arg(min).arg(max);
}

// Accepts surrounding whitespace, one optional sign and at least one ASCII digit. For example, "
// -12 " gives -12, while "", "+" and "1e3" are rejected.
bool DataExchange::parseInt(const QString& text, int* value) {
    const QString trimmed = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < trimmed.size() && (trimmed[i] == u'-' || trimmed[i] == u'+'))
        negative = trimmed[i++] == u'-';
    if (i == trimmed.size())
        return false;
    long long magnitude = 0;
    for (; i < trimmed.size(); ++i) {
        const QChar c = trimmed[i];
        if (c < u'0' || c > u'9')
            return false;
        magnitude = magnitude * 10 + (c.unicode() - u'0');
        // Capping the magnitude at INT_MAX + 1 keeps the long long from overflowing on long digit
        // strings and still lets "-2147483648" through. The range check below then rejects
        // "2147483648".
        if (magnitude > 1LL + std::numeric_limits<int>::max())
            return false;
    }
    const long long signedValue = negative ? -magnitude : magnitude;
    if (signedValue < std::numeric_limits<int>::min() || signedValue > std::numeric_limits<int>::max())
        return false;
    *value = static_cast<int>(signedValue);
    return true;
}
