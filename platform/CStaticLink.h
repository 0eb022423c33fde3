#pragma once

#include <QColor>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QUrl;
class TemplateDialog;

// A static control of a dialog that acts as a hyperlink. Over it the pointer is a pointing hand;
// a left click opens the URL (or, when the link has none, the control's own text) with the
// desktop's URL handler. A text link is drawn underlined in blue and turns purple once a page
// has been opened; an icon link keeps its look. When the page cannot be opened the program beeps
// and the link stays as it was.
//
// The link watches an existing label of the dialog. With autoDelete it belongs to that label and
// goes away with it; otherwise its creator deletes it.
class CStaticLink : public QObject {
    Q_OBJECT
public:
    // Opens a URL; false when it could not be opened.
    using Opener = std::function<bool(const QUrl&)>;
    using Beep = std::function<void()>;

    static const QColor s_crUnvisited; // blue
    static const QColor s_crVisited;   // purple

    explicit CStaticLink(const QString& url = {}, bool autoDelete = false);
    ~CStaticLink() override;

    // Turns control `id` of `dialog` into this link. False when the dialog has no such label.
    bool SubclassDlgItem(int id, TemplateDialog* dialog);
    // Turns `label` into this link; `textLink` says whether it is a text (not an icon) static.
    bool Attach(QLabel* label, bool textLink);

    QLabel* control() const { return qobject_cast<QLabel*>(m_label.data()); }
    const QString& url() const { return m_strUrl; }
    // Points the link elsewhere (empty: at its own text).
    void setUrl(const QString& url) { m_strUrl = url; }
    QColor textColor() const { return m_crText; }
    bool isTextLink() const { return m_bTextLink; }

    // The click: opens the page, then turns purple or beeps.
    void OnLButtonDown();

    // Opens `url` with the current opener; false for an empty text or a failed open.
    static bool OpenLink(const QString& url);

    // Replace how pages are opened and how the failure beep sounds (tests); an empty function
    // restores the desktop's URL handler and the system beep.
    static void setOpener(Opener opener);
    static void setBeep(Beep beep);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyLook();

    QPointer<QObject> m_label; // the label, seen as a QObject so it is safe while it goes away
    QString m_strUrl;
    QColor m_crText = s_crUnvisited;
    bool m_bAutoDelete;
    bool m_bTextLink = false;
};
