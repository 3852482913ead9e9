#pragma once

#include <QLabel>
#include <QPointer>
#include <QTextEdit>

// The comment input: a text view with a placeholder line centred in it, which reads "Enter a comment
// (Ctrl+R)" while online and "Offline..." while offline. Offline, the view takes no keyboard focus,
// so that nobody types a comment that cannot be sent.
class ResponderTextView : public QTextEdit
{
    Q_OBJECT
public:
    explicit ResponderTextView(QWidget* parent = nullptr);

    QLabel* placeholder() const { return m_placeholder; }
    // Shows the label inside the view, in the view's font; the view takes it over.
    void setPlaceholder(QLabel* placeholder);

    // Whatever object the owner wants to keep with the view; the view never calls it.
    QObject* responderDelegate() const { return m_responderDelegate; }
    void setResponderDelegate(QObject* delegate) { m_responderDelegate = delegate; }

    bool isOnline() const { return m_online; }

public Q_SLOTS:
    // Follows the sync client's online state.
    void setOnline(bool online);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutPlaceholder();

    QPointer<QLabel> m_placeholder;
    QPointer<QObject> m_responderDelegate;
    bool m_online = false;
};
