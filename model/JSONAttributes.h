#pragma once

#include "platform/AttributeMapping.h"

// Attribute mappings of the model's JSON forms that need the protocol's date text.
class JSONAttributes
{
public:
    JSONAttributes() = delete;

    // The protocol date text (`Utils::dateFormatter`) for the date converter.
    static const DateTextFormat& protocolDateFormat();
    // Read from seconds since 1970 or the protocol date text; written as seconds (a number) or as text.
    static AttributeMapping date(const QString& property, const QString& keyPath, bool writeAsNumber);
};
