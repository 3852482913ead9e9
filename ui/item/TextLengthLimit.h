#pragma once

#include "platform/ObjectHandle.h"

#include <QObject>
#include <QPointer>

#include <functional>

class AlertPresenter;
class QTextDocument;
class TODOItem;

// The longest text the item panel's text views take (the title and the notes among them): a change
// that would make a text longer than 20,000 characters leaves exactly its first 20,000 characters,
// and "Notes are too long" tells so once per item, as long as the same item keeps overflowing. One
// limit serves every text view of the panel, so the alert is not repeated view by view.
class TextLengthLimit : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaximumLength = 20000;

    TextLengthLimit(AlertPresenter& alerts, std::function<TODOItem*()> shownItem, QObject* parent = nullptr);

    void watch(QTextDocument* document);

private:
    // Cut after the change that overflowed has been applied: no alert runs inside a text change.
    void enforce(QTextDocument* document);

    AlertPresenter& m_alerts;
    std::function<TODOItem*()> m_shownItem;
    ObjectHandle<TODOItem> m_lastOverflowedItem;
};
