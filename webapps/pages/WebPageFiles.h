#pragma once

#include <QString>
#include <QStringList>

// The embedded pages as the program's resources hold them: each page's HTML file, loaded as text
// with the sync server's page as base address, and the scripts evaluated in the page, in order,
// once it has loaded. The files are built from webapps/pages at build time.
enum class WebPage { Calendar, Reports, ProjectAnalytics, Gantt, Conversation, Feed };

struct WebPageFiles
{
    QString html;        // resource path of the page
    QStringList scripts; // resource paths of the scripts to evaluate after the page has loaded

    static WebPageFiles of(WebPage page);
    // The UTF-8 text of a resource; empty when it is missing.
    static QString read(const QString& resourcePath);
};
