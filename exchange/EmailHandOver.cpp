/*
 * Passes HTML to the system clipboard, which takes ownership of the QMimeData, and mailto links to
 * the desktop's URL handler.
 */
#include "exchange/EmailHandOver.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMimeData>

void DesktopEmailHandOver::copyHtmlToClipboard(const QString& html)
{
    auto* data = new QMimeData;
    data->setHtml(html);
    QGuiApplication::clipboard()->setMimeData(data);
}

bool DesktopEmailHandOver::openMailtoLink(const QUrl& link)
{
    return QDesktopServices::openUrl(link);
}
