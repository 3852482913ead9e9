#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

// Reads comma-separated text as spreadsheet programs export it (RFC 4180 quoting, so a quoted
// field may hold commas, quotes and line breaks). Blank lines give no row.
class CsvReader
{
public:
    // The rows of the bytes, each a list of field texts. The character set is found from the
    // bytes themselves (byte-order mark, else UTF-8, else Windows-1252).
    static QList<QStringList> readRows(const QByteArray& bytes);
};
