#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <ostream>

// Readable failure messages for the texts and dates the item editor tests compare.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList& texts, std::ostream* out)
{
    *out << '{' << texts.join(QStringLiteral(" | ")).toStdString() << '}';
}

inline void PrintTo(const QDateTime& date, std::ostream* out)
{
    *out << date.toLocalTime().toString(Qt::ISODate).toStdString();
}
