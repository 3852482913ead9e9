/*
 * Splits the filter's search text into tokens, reads them back as a search phrase or as tag names,
 * and builds such text from names. tokenize comes first; textPart and tagNames work on its result
 * and tell the tokens apart with isTagToken, whose lower-case prefix relies on the lowering done
 * there.
 */
#include "ui/item/FilterSearchText.h"

namespace {

const QString kTagPrefix = QStringLiteral("tag:");
const QChar kSingleQuote = QLatin1Char('\'');
const QChar kDoubleQuote = QLatin1Char('"');

bool isSeparator(QChar c)
{
    return c.isSpace();
}

} // namespace

bool FilterSearchText::isTagToken(const QString& token)
{
    // Five characters are the prefix and at least one more, so a bare "tag:" counts as an ordinary
    // search word.
    return token.size() >= 5 && token.startsWith(kTagPrefix);
}

QStringList FilterSearchText::tokenize(const QString& text)
{
    const QString lowered = text.toLower().trimmed();
    QStringList words;
    QString word;
    for (const QChar c : lowered) {
        if (isSeparator(c)) {
            words.append(word);
            word.clear();
        } else {
            word.append(c);
        }
    }
    // Runs for empty text too, so blank input gives one empty token rather than none.
    words.append(word);

    QStringList tokens;
    QString run;
    QChar closing; // the quote that ends the open run; null outside a run
    for (const QString& current : std::as_const(words)) {
        if (closing.isNull()) {
            if (current.contains(kSingleQuote))
                closing = kSingleQuote;
            else if (current.contains(kDoubleQuote))
                closing = kDoubleQuote;
            if (closing.isNull())
                tokens.append(current);
            else
                run = current;
            continue;
        }
        // The words tag:"my and list" become the single token tag:"my list" again, with one space
        // whatever separator stood there.
        run += QLatin1Char(' ') + current;
        if (current.contains(closing)) {
            tokens.append(run);
            closing = QChar();
        }
    }
    // A quote that is never closed keeps the rest of the text as one token instead of losing it.
    if (!closing.isNull())
        tokens.append(run);
    return tokens;
}

QString FilterSearchText::textPart(const QStringList& tokens)
{
    QStringList words;
    for (const QString& token : tokens) {
        const QString trimmed = token.trimmed();
        if (!isTagToken(trimmed))
            words.append(trimmed);
    }
    return words.join(QLatin1Char(' '));
}

QStringList FilterSearchText::tagNames(const QStringList& tokens)
{
    QStringList names;
    for (const QString& token : tokens) {
        if (!isTagToken(token))
            continue;
        QString value = token.mid(kTagPrefix.size());
        // Only a matching pair around at least one character is cut off, so "home' keeps both its
        // quotes.
        if (value.size() > 2 && (value.front() == kSingleQuote || value.front() == kDoubleQuote)
            && value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        if (!value.trimmed().isEmpty())
            names.append(value);
    }
    return names;
}

QString FilterSearchText::withTags(const QString& textPart, const QStringList& tagNames)
{
    QString text = textPart;
    for (const QString& name : tagNames) {
        const QString token = name.contains(QLatin1Char(' ')) ? QStringLiteral("tag:\"%1\"").arg(name) : kTagPrefix + name;
        if (!text.contains(token))
            text += QLatin1Char(' ') + token;
    }
    return text;
}
