/*
 * Puts one link on the clipboard in two formats, records the copy and words the status message.
 */
#include "ui/main/LinkClipboard.h"

#include "platform/Analytics.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

QString copyLinkToClipboard(const QUrl& link, bool webLink, const QString& kind)
{
    // Not deleted here: setMimeData() hands the object over to the clipboard.
    auto* data = new QMimeData;
    data->setUrls({link});
    data->setText(link.toString());
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setMimeData(data);
    // With webLink true and the kind "Item", the event's Kind reads "Web Link Item".
    Analytics::recordEvent(QStringLiteral("Copy"),
                           {{QStringLiteral("Kind"), (webLink ? QStringLiteral("Web Link ") : QStringLiteral("Link ")) + kind}});
    return (webLink ? QStringLiteral("Copied web link to the pasteboard: %1") : QStringLiteral("Copied URL to the pasteboard: %1"))
        .arg(link.toString());
}
