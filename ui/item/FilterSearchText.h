#pragma once

#include <QString>
#include <QStringList>

// The grammar of the filter's search text: words to find in item titles and notes, and "tag:"
// tokens that name selected tags ("tag:home", "tag:\"my list\""). The text is cut into tokens at
// every white space; a token with a quote opens a run that takes in the following tokens up to
// the next one holding the same quote, so a quoted phrase or tag name stays one token. The text
// part (every token but the tag tokens) is searched as one phrase. All of it is plain data.
class FilterSearchText
{
public:
    // The lower-cased text cut into tokens; two separators in a row give an empty token, and
    // the quotes stay part of the tokens.
    static QStringList tokenize(const QString& text);
    // The tokens that are not tag tokens, each trimmed, joined with one space.
    static QString textPart(const QStringList& tokens);
    // The tag names the tag tokens give, without their surrounding quotes; blank names left out.
    static QStringList tagNames(const QStringList& tokens);
    // The text part followed by one tag token per name (quoted when the name holds a space),
    // each after one space and only when the text does not hold it yet.
    static QString withTags(const QString& textPart, const QStringList& tagNames);

private:
    static bool isTagToken(const QString& token);
};
