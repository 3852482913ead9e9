#pragma once

#include <QString>

#include <optional>

// The title of a web page: the text of its first "title" element, exactly as written, when it
// holds more than white space.
class HtmlTitleReader
{
public:
    static std::optional<QString> titleOf(const QString& html);
};
