#pragma once

#include <QStringList>

// The tag lists' texts: names in the order the lists show them, and counts in the alerts.

// Sorts names without regard to case, keeping each name's own case.
void sortCaseInsensitively(QStringList& names);
// The names in lower case, in that order.
QStringList lowerCaseSorted(QStringList names);
// "" below two, "s" from two on: "1 project", "2 projects".
QString pluralSuffix(qsizetype count);
