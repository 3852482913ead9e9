#pragma once

#include "support/TextPrinting.h"

#include <QDateTime>

#include <ostream>

// Readable failure messages for the dates the item editor tests compare, beside the texts'.
inline void PrintTo(const QDateTime& date, std::ostream* out)
{
    *out << date.toLocalTime().toString(Qt::ISODate).toStdString();
}
