/*
 * Maps a page to its Qt resource paths and, as a separate step, turns one such path into text.
 * Choosing the paths opens nothing, so a wrong path shows up only when it is read.
 */
#include "webapps/pages/WebPageFiles.h"

#include <QFile>

WebPageFiles WebPageFiles::of(WebPage page)
{
    switch (page) {
    case WebPage::Calendar:
        return {QStringLiteral(":/webapps/calendar.local.html"), {QStringLiteral(":/webapps/qxcalendar.full.js")}};
    case WebPage::Reports:
        // The list order matters: the vendor bundle is evaluated before the page's own bundle.
        return {QStringLiteral(":/webapps/reports_resources/reporting_dashboard.local.html"),
                {QStringLiteral(":/webapps/reports_resources/vendor.bundle.js"),
                 QStringLiteral(":/webapps/reports_resources/dashboard.bundle.js")}};
    case WebPage::ProjectAnalytics:
        return {QStringLiteral(":/webapps/reports_resources/project_analytics.local.html"),
                {QStringLiteral(":/webapps/reports_resources/vendor.bundle.js"),
                 QStringLiteral(":/webapps/reports_resources/projectanalytics.bundle.js")}};
    case WebPage::Gantt:
        // The chart's script is part of its page.
        return {QStringLiteral(":/webapps/gantt.local.html"), {}};
    case WebPage::Conversation:
        return {QStringLiteral(":/webapps/chat.local.html"),
                {QStringLiteral(":/webapps/vendor.bundle.js"), QStringLiteral(":/webapps/chat.bundle.js")}};
    case WebPage::Feed:
        return {QStringLiteral(":/webapps/feed.local.html"),
                {QStringLiteral(":/webapps/vendor.bundle.js"), QStringLiteral(":/webapps/feed.bundle.js")}};
    }
    // Reached only by a value outside the enumerators; html and scripts are then both empty.
    return {};
}

QString WebPageFiles::read(const QString& resourcePath)
{
    QFile file(resourcePath);
    // A failed open returns the same empty text as an empty resource, so isEmpty() cannot tell
    // them apart.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}
