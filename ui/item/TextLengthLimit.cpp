/*
 * Cuts watched documents back to kMaximumLength in two steps: contentsChanged only queues a check,
 * and enforce() measures again, alerts if the overflowing item is a new one, and removes the tail.
 */
#include "ui/item/TextLengthLimit.h"

#include "model/TODOItem.h"
#include "platform/widgets/AlertPresenter.h"

#include <QMetaObject>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// The document's length in characters, without the end of its last paragraph.
int textLength(const QTextDocument& document)
{
    return document.characterCount() - 1;
}

} // namespace

TextLengthLimit::TextLengthLimit(AlertPresenter& alerts, std::function<TODOItem*()> shownItem, QObject* parent)
    : QObject(parent), m_alerts(alerts), m_shownItem(std::move(shownItem))
{
}

void TextLengthLimit::watch(QTextDocument* document)
{
    connect(document, &QTextDocument::contentsChanged, this, [this, document] {
        if (textLength(*document) <= kMaximumLength)
            return;
        // The document may be destroyed before the queued call runs, hence the QPointer.
        QMetaObject::invokeMethod(this, [this, document = QPointer<QTextDocument>(document)] {
            if (document)
                enforce(document);
        }, Qt::QueuedConnection);
    });
}

void TextLengthLimit::enforce(QTextDocument* document)
{
    // Several changes can queue several calls; the first one cuts and the rest return here.
    if (textLength(*document) <= kMaximumLength)
        return;
    TODOItem* shown = m_shownItem ? m_shownItem() : nullptr;
    if (shown != m_lastOverflowedItem.get()) {
        // Stored before the alert runs, so a further call meanwhile finds the same item and stays
        // quiet.
        m_lastOverflowedItem = shown;
        Alert alert;
        alert.style = Alert::Style::Warning;
        alert.message = QStringLiteral("Notes are too long");
        alert.informativeText = QStringLiteral("For now we are truncating your notes to %1 characters").arg(kMaximumLength);
        alert.buttons = {QStringLiteral("Ok")};
        m_alerts.runModal(alert);
    }
    // A character of two UTF-16 units is never cut in half.
    const bool splitsPair = document->characterAt(kMaximumLength - 1).isHighSurrogate();
    QTextCursor cursor(document);
    // When the character at 19,999 is the first half of a pair, the cut starts there and 19,999
    // characters remain.
    cursor.setPosition(splitsPair ? kMaximumLength - 1 : kMaximumLength);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}
