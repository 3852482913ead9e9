#pragma once

#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <optional>

// Renders print data through a Mustache template among the program's resources
// (":/quexel/print/<name>.mustache"). Double braces escape a value for HTML, triple braces insert
// it as it is; only values that are already escaped may be put in with triple braces.
class PrintTemplate
{
public:
    PrintTemplate() = delete;

    // The HTML, or nothing with the reason in `error` (no such template, a template or render error).
    static std::optional<QString> render(const QString& templateName, const QVariantMap& data,
                                         QString* error = nullptr);
    // The folder of the print resources, for resolving a template's style sheets and images.
    static QUrl resourceFolder();
};
