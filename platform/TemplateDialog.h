#pragma once

#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"
#include "platform/DialogUnits.h"

#include <QDialog>
#include <QHash>

// A dialog built from a template: the window gets the template's title, font and size, and
// every control is created at its rectangle (converted from dialog units with the template
// font's base units), in template order, which is also the tab order. Controls are found by id.
//
// Push button 1 (OK) goes to accept() and button 2 (Cancel) to reject(); every push button
// click is also announced by buttonClicked(id). Enter presses the default button, if any.
class TemplateDialog : public QDialog {
    Q_OBJECT
public:
    explicit TemplateDialog(const tpl::Dialog& dialogTemplate, QWidget* parent = nullptr,
                            Qt::WindowFlags flags = {});

    const tpl::Dialog& dialogTemplate() const { return m_template; }
    const DialogUnits& units() const { return m_units; }

    // The control with this id (the first one, if ids repeat), or nullptr.
    QWidget* control(int id) const { return m_controls.value(id, nullptr); }
    template <class T> T* control(int id) const { return qobject_cast<T*>(control(id)); }

    QString controlText(int id) const;
    void setControlText(int id, const QString& text);

    // The widget that holds the controls, exactly the template's client size.
    QWidget* client() const { return m_client; }
    QSize clientPixelSize() const { return m_units.toPixels(m_template.size); }

    // Exchanges the bound members with the controls: true loads the controls into the
    // members with validation, false pushes the members into the controls.
    bool UpdateData(bool saveAndValidate = true) { return m_exchange.update(saveAndValidate); }
    int failedControl() const { return m_exchange.failedControl(); }

    // The window flags a template's style asks for, for a managed window.
    static Qt::WindowFlags flagsFor(const tpl::Dialog& dialogTemplate);

signals:
    void buttonClicked(int id);

protected:
    DataExchange& exchange() { return m_exchange; }
    // Leaves room around the controls (for a frame and caption drawn by the dialog itself);
    // the window grows by the margins.
    void setClientMargins(const QMargins& margins);

private:
    QWidget* createControl(const tpl::Control& control);

    tpl::Dialog m_template;
    DialogUnits m_units;
    QWidget* m_client;
    QHash<int, QWidget*> m_controls;
    DataExchange m_exchange;
};
