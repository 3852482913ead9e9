#pragma once

#include <QString>

// Text to and from HTML: escaping into named entities, removing tags, decoding entities.
class HtmlText
{
public:
    HtmlText() = delete;

    // Replaces exactly 33 characters by their named entities: the five markup characters
    // (quotation mark, ampersand, apostrophe, less-than, greater-than) and the 28 special
    // characters of HTML 4.01 (OElig ... euro). Every other character stays; a null text stays null.
    static QString makeValidHTML(const QString& text);

    // A text without "<" is returned unchanged. Otherwise every tag becomes a blank (link, span,
    // strong and emphasis tags vanish), then every run of white space between words becomes one
    // blank and runs at the start and end are dropped.
    static QString stripTags(const QString& text);

    // Decodes numeric entities and the named entities makeValidHTML writes, plus "&nbsp;";
    // anything else that looks like an entity stays as it is.
    static QString decodeEntities(const QString& text);
};
