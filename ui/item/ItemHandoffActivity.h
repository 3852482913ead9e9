#pragma once

#include <QUrl>

// The "Viewing Item" activity that lets another of the user's devices pick up the shown item. The
// Linux desktop has no such hand-over between devices, so becoming current and being invalidated
// change nothing here; the panel still says when either happens.
class ItemHandoffActivity
{
public:
    static inline const QString kTitle = QStringLiteral("Viewing Item");

    void becomeCurrent(const QUrl& itemWebUrl) { m_webUrl = itemWebUrl; }
    void invalidate() { m_webUrl = QUrl(); }
    // The web address of the item the activity is about; empty when there is none.
    QUrl webUrl() const { return m_webUrl; }

private:
    QUrl m_webUrl;
};
