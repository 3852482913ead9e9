#include "ui/item/TagNames.h"

#include <algorithm>

void sortCaseInsensitively(QStringList& names)
{
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return QString::localeAwareCompare(a.toLower(), b.toLower()) < 0;
    });
}

QStringList lowerCaseSorted(QStringList names)
{
    for (QString& name : names)
        name = name.toLower();
    sortCaseInsensitively(names);
    return names;
}

QString pluralSuffix(qsizetype count)
{
    return count < 2 ? QString() : QStringLiteral("s");
}
