#pragma once

#include <QDateTime>

class TODOItem;
class TODOList;

// The overdue tests of views and counters. They compare calendar days: a due date earlier today is
// not overdue, one at 23:59 yesterday is.
//
// The test for many dates against one `now`: the start of that local day is worked out once, so each
// date is one comparison instead of a conversion to local time.
class OverdueCutoff
{
public:
    explicit OverdueCutoff(const QDateTime& now = QDateTime::currentDateTime());
    bool isOverdue(const QDateTime& date) const { return date.isValid() && date.toMSecsSinceEpoch() < m_startOfToday; }
    bool isOverdue(const TODOItem& item) const;

private:
    qint64 m_startOfToday;
};

bool isDateOverdue(const QDateTime& date, const QDateTime& now = QDateTime::currentDateTime());
// The item's due date, whatever the item's state.
bool isItemOverdue(const TODOItem& item, const QDateTime& now = QDateTime::currentDateTime());
// Any item of the project, whatever its state.
bool isProjectOverdue(const TODOList& project, const QDateTime& now = QDateTime::currentDateTime());
