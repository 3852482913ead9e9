/*
 * Turns a method and a path glob into a test for requests; the glob is compiled once, in the
 * constructor.
 */
#include "tests/fakeserver/RequestPattern.h"

namespace fakeserver {

namespace {

// "project/?/" becomes "/api/v1/project/./" and, being anchored at both ends, matches
// "/api/v1/project/7/" but not "/api/v1/project/12/". Other characters are escaped, so a dot in a
// glob is a plain dot.
QRegularExpression globToExpression(QString glob)
{
    if (!glob.startsWith(QLatin1Char('/')))
        glob.prepend(QStringLiteral("/api/v1/"));
    QString expression;
    for (const QChar c : glob) {
        if (c == QLatin1Char('*'))
            expression += QStringLiteral(".*");
        else if (c == QLatin1Char('?'))
            expression += QLatin1Char('.');
        else
            expression += QRegularExpression::escape(QString(c));
    }
    return QRegularExpression(QRegularExpression::anchoredPattern(expression));
}

} // namespace

// "*" is stored as an empty method, the one form matches() treats as any.
RequestPattern::RequestPattern(const QByteArray& method, const QString& pathGlob)
    : m_method(method == "*" ? QByteArray() : method.toUpper()), m_path(globToExpression(pathGlob))
{
}

bool RequestPattern::matches(const QByteArray& method, const QString& path) const
{
    if (!m_method.isEmpty() && m_method != method.toUpper())
        return false;
    return m_path.match(path).hasMatch();
}

} // namespace fakeserver
