/*
 * Reads one group of a desktop entry file into a key list, writes whole entries, and converts
 * between argument lists and Exec values. An Exec value passes through two layers: quoteArgument
 * quotes each argument, then text() escapes the whole value. Reading undoes them in reverse,
 * read() unescaping and splitExec() unquoting. For example, the argument a$b becomes "a\$b" from
 * execLine and "a\\$b" in the file.
 */
#include "shell/DesktopEntry.h"

#include <QFile>
#include <QSaveFile>

namespace {

// Characters that make an Exec argument need quotes.
const QString kReserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");

QString unescapeValue(const QString& value)
{
    QString result;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            result += c;
            continue;
        }
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case 's': result += QLatin1Char(' '); break;
        case 'n': result += QLatin1Char('\n'); break;
        case 't': result += QLatin1Char('\t'); break;
        case 'r': result += QLatin1Char('\r'); break;
        // Covers the doubled backslash, which becomes one; any other escaped character loses its
        // backslash too.
        default: result += next; break;
        }
    }
    return result;
}

QString escapeValue(const QString& value)
{
    QString result = value;
    // Backslashes go first: done later, this would double the ones added for newlines, tabs and
    // carriage returns.
    result.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('\n'), QLatin1String("\\n"))
        .replace(QLatin1Char('\t'), QLatin1String("\\t"))
        .replace(QLatin1Char('\r'), QLatin1String("\\r"));
    return result;
}

QString quoteArgument(const QString& argument)
{
    QString text = argument;
    // A lone percent sign introduces a field code in Exec, so a literal one is doubled; splitExec
    // turns the pair back into one.
    text.replace(QLatin1Char('%'), QLatin1String("%%"));
    // An empty argument must become "" or it would vanish between the separating spaces.
    const bool needsQuotes =
        text.isEmpty() || std::any_of(text.begin(), text.end(), [](QChar c) { return kReserved.contains(c); });
    if (!needsQuotes)
        return text;
    QString quoted = QStringLiteral("\"");
    for (const QChar c : text) {
        // Only these four need a backslash inside double quotes; the other reserved characters are
        // covered by the quotes themselves.
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    return quoted + QLatin1Char('"');
}

} // namespace

bool DesktopEntry::read(const QString& path, const QString& action)
{
    const QString wanted = action.isEmpty() ? QStringLiteral("[Desktop Entry]") : QStringLiteral("[Desktop Action %1]").arg(action);
    // Emptied before the file is opened, so after a failed read value() finds nothing from an
    // earlier file. A readable file without the wanted group gives true and no keys.
    m_keys.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    bool inWantedGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // Any other group header ends the wanted group, so keys of different groups never mix.
            inWantedGroup = line == wanted;
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Above 0 rather than at least 0: a line that starts with the equals sign has no key and
        // is dropped.
        if (inWantedGroup && equals > 0)
            m_keys.append({line.left(equals).trimmed(), unescapeValue(line.mid(equals + 1).trimmed())});
    }
    return true;
}

// The first of duplicate keys wins; a missing key gives a null string, which also compares equal
// to an empty value.
QString DesktopEntry::value(const QString& key) const
{
    for (const auto& entry : m_keys) {
        if (entry.first == key)
            return entry.second;
    }
    return {};
}

QByteArray DesktopEntry::text(const Keys& keys, const Actions& actions)
{
    QString text = QStringLiteral("[Desktop Entry]\n");
    for (const auto& entry : keys)
        text += entry.first + QLatin1Char('=') + escapeValue(entry.second) + QLatin1Char('\n');
    for (const auto& action : actions) {
        text += QStringLiteral("\n[Desktop Action %1]\n").arg(action.first);
        for (const auto& entry : action.second)
            text += entry.first + QLatin1Char('=') + escapeValue(entry.second) + QLatin1Char('\n');
    }
    return text.toUtf8();
}

bool DesktopEntry::write(const QString& path, const Keys& keys, const Actions& actions)
{
    const QByteArray content = text(keys, actions);
    QFile existing(path);
    // Leaves an identical file alone, including its timestamp and its permissions. A file that
    // cannot be opened counts as different and is written.
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == content)
        return true;
    // QSaveFile writes to a temporary file and replaces the target only in commit(), which also
    // returns false if an earlier write failed.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(content);
    return file.commit();
}

QString DesktopEntry::execLine(const QStringList& arguments, const QString& fieldCodes)
{
    QStringList parts;
    for (const QString& argument : arguments)
        parts.append(quoteArgument(argument));
    // Kept away from quoteArgument, which would turn %u into the literal text %%u.
    if (!fieldCodes.isEmpty())
        parts.append(fieldCodes);
    return parts.join(QLatin1Char(' '));
}

QStringList DesktopEntry::splitExec(const QString& exec)
{
    QStringList arguments;
    QString current;
    bool inArgument = false;
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        // Tested before the quote handling, so a pair collapses both inside and outside quotes. A
        // single percent sign is kept, so %u comes out as an argument of its own.
        const bool doublePercent = c == QLatin1Char('%') && i + 1 < exec.size() && exec.at(i + 1) == QLatin1Char('%');
        if (doublePercent) {
            current += c;
            inArgument = true;
            ++i;
        } else if (quoted) {
            if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
                current += exec.at(++i);
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                current += c;
            }
        } else if (c == QLatin1Char('"')) {
            // Marking the argument as begun here lets "" yield an empty argument, and a"b c"d
            // yields the single argument ab cd.
            quoted = inArgument = true;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            // Runs of blanks, and blanks at the start, add no empty arguments.
            if (inArgument)
                arguments.append(current);
            current.clear();
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    // The last argument has no blank after it to end it; text after an unclosed quote is also
    // taken here.
    if (inArgument)
        arguments.append(current);
    return arguments;
}
