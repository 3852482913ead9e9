#pragma once

#include <QString>

// Removing a known prefix or suffix from a text (the panel repairs stored icon names with them).
// An empty prefix or suffix, or one the text does not have, leaves the text as it is.
class SubstringManipulation
{
public:
    SubstringManipulation() = delete;

    static QString stringByRemovingPrefix(const QString& text, const QString& prefix);
    static QString stringByRemovingSuffix(const QString& text, const QString& suffix);
};
