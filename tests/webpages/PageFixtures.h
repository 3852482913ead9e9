#pragma once

// Projects, items and people in the JSON forms the program sends to its pages.

#include "PageHarness.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

namespace webpagestest {

inline QString projectObjectID(qint64 idd)
{
    return QStringLiteral("x-store://quexel/TODOList/p%1").arg(idd);
}

inline QString itemObjectID(qint64 id)
{
    return QStringLiteral("x-store://quexel/TODOItem/p%1").arg(id);
}

inline QJsonObject project(qint64 idd, const QString& name, const QString& firstQuadrantColor = {})
{
    QJsonObject form{{"idd", idd}, {"name", name}, {"state", 0}, {"index", 0}, {"objectID", projectObjectID(idd)},
                     {"textFirstQuadrant", "Urgent and important"}, {"textSecondQuadrant", "Important"},
                     {"textThirdQuadrant", "Urgent"}, {"textFourthQuadrant", "Neither"}};
    if (!firstQuadrantColor.isEmpty())
        form.insert("colorFirstQuadrant", firstQuadrantColor);
    return form;
}

// An open item of the project (0: inbox) in the quadrant; dates are added by the test.
inline QJsonObject item(qint64 id, qint64 projectIdd, const QString& name, int quadrant = 0)
{
    QJsonObject form{{"id", id}, {"idd", id - 1000}, {"name", name}, {"quadrant", quadrant}, {"state", 0},
                     {"completionPercentage", 0}, {"allDay", 0}, {"tags", QJsonArray{}},
                     {"objectID", itemObjectID(id)}, {"owner_username", "ann@example.com"}};
    if (projectIdd != 0)
        form.insert("projects", QJsonArray{QStringLiteral("/api/v1/project/%1/").arg(projectIdd)});
    return form;
}

inline QJsonObject user(const QString& email, const QString& fullName)
{
    return {{"id", 7}, {"username", email}, {"email", email}, {"full_name", fullName}, {"teammate", true}};
}

} // namespace webpagestest
