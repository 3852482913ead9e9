/*
 * Escapes text for HTML and, in the other direction, removes tags and decodes entities. One table
 * feeds two hashes, each built on first use: character to entity for makeValidHTML, name to
 * character for decodeEntities, so a new entry works both ways. Where both are wanted, stripTags
 * has to run before decodeEntities, or a decoded "<" could be taken for the start of a tag.
 */
#include "exchange/HtmlText.h"

#include <QHash>
#include <QRegularExpression>

#include <array>
#include <utility>

namespace {

struct NamedEntity
{
    // One UTF-16 unit, so the table can only hold characters up to U+FFFF.
    char16_t character;
    const char* name;
};

// The five markup characters and the special characters of HTML 4.01.
constexpr std::array<NamedEntity, 33> kEscapedCharacters = {{
    {u'"', "quot"},      {u'&', "amp"},       {u'\'', "apos"},     {u'<', "lt"},        {u'>', "gt"},
    {u'\u0152', "OElig"}, {u'\u0153', "oelig"}, {u'\u0160', "Scaron"}, {u'\u0161', "scaron"},
    {u'\u0178', "Yuml"},  {u'\u02C6', "circ"},  {u'\u02DC', "tilde"},  {u'\u2002', "ensp"},
    {u'\u2003', "emsp"},  {u'\u2009', "thinsp"}, {u'\u200C', "zwnj"},  {u'\u200D', "zwj"},
    {u'\u200E', "lrm"},   {u'\u200F', "rlm"},   {u'\u2013', "ndash"},  {u'\u2014', "mdash"},
    {u'\u2018', "lsquo"}, {u'\u2019', "rsquo"}, {u'\u201A', "sbquo"},  {u'\u201C', "ldquo"},
    {u'\u201D', "rdquo"}, {u'\u201E', "bdquo"}, {u'\u2020', "dagger"}, {u'\u2021', "Dagger"},
    {u'\u2030', "permil"}, {u'\u2039', "lsaquo"}, {u'\u203A', "rsaquo"}, {u'\u20AC', "euro"},
}};

const QHash<char16_t, QString>& entityByCharacter()
{
    static const QHash<char16_t, QString> table = [] {
        QHash<char16_t, QString> result;
        for (const NamedEntity& entity : kEscapedCharacters)
            result.insert(entity.character, QLatin1Char('&') + QLatin1String(entity.name) + QLatin1Char(';'));
        return result;
    }();
    return table;
}

const QHash<QString, QChar>& characterByEntityName()
{
    // Lookups are case-sensitive, as they must be: "dagger" and "Dagger" are different characters.
    static const QHash<QString, QChar> table = [] {
        QHash<QString, QChar> result;
        for (const NamedEntity& entity : kEscapedCharacters)
            result.insert(QLatin1String(entity.name), QChar(entity.character));
        // Decoded only: it is not in the shared table, so makeValidHTML leaves a no-break space as
        // it is.
        result.insert(QStringLiteral("nbsp"), QChar(0x00A0));
        return result;
    }();
    return table;
}

} // namespace

// Apply it once per text: a second pass turns "&lt;" into "&amp;lt;". A null text stays null.
QString HtmlText::makeValidHTML(const QString& text)
{
    if (text.isNull())
        return text;
    const QHash<char16_t, QString>& table = entityByCharacter();
    QString result;
    result.reserve(text.size());
    for (const QChar character : text) {
        const auto entity = table.constFind(character.unicode());
        if (entity != table.constEnd())
            result += *entity;
        else
            result += character;
    }
    return result;
}

QString HtmlText::stripTags(const QString& text)
{
    if (!text.contains(QLatin1Char('<')))
        return text;
    // Inline tags vanish without a gap, so "<em>im</em>possible" gives "impossible", while other
    // tags become a space and "a<br>b" gives "a b". This replacement must come first, since anyTag
    // matches these tags too. The \b keeps "<abbr>" from counting as "<a>".
    static const QRegularExpression vanishingTags(QStringLiteral("</?(a|span|strong|em)\\b[^>]*>"),
                                                  QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression anyTag(QStringLiteral("<[^>]*>"));
    QString result = text;
    result.replace(vanishingTags, QString());
    result.replace(anyTag, QStringLiteral(" "));
    // Also folds line breaks and runs of spaces, but only in text that contained a "<"; other text
    // was returned unchanged above.
    return result.simplified();
}

QString HtmlText::decodeEntities(const QString& text)
{
    if (!text.contains(QLatin1Char('&')))
        return text;
    // The digit limits still cover the highest code point, 1114111 or 10FFFF, and keep toUInt from
    // overflowing.
    static const QRegularExpression entity(QStringLiteral("&(#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|[A-Za-z]{2,8});"));
    const QHash<QString, QChar>& names = characterByEntityName();
    QString result;
    qsizetype last = 0;
    auto matches = entity.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const QString body = match.captured(1);
        QString decoded;
        if (body.startsWith(QLatin1Char('#'))) {
            const bool hex = body.size() > 1 && (body.at(1) == QLatin1Char('x') || body.at(1) == QLatin1Char('X'));
            bool ok = false;
            const uint code = hex ? body.mid(2).toUInt(&ok, 16) : body.mid(1).toUInt(&ok, 10);
            // Zero, surrogates and numbers above the Unicode range are not decoded. "&#65;" and
            // "&#x41;" both give "A".
            if (ok && code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)) {
                const char32_t codePoint = code;
                decoded = QString::fromUcs4(&codePoint, 1);
            }
        } else {
            const auto found = names.constFind(body);
            if (found != names.constEnd())
                decoded = *found;
        }
        // `last` stays put, so an unknown entity is copied as written with the next piece of text.
        // Output is not scanned again: "&amp;lt;" gives "&lt;", not "<".
        if (decoded.isNull())
            continue;
        result += QStringView(text).mid(last, match.capturedStart() - last);
        result += decoded;
        last = match.capturedEnd();
    }
    result += QStringView(text).mid(last);
    return result;
}
