#pragma once

#include <QDateTime>

class TODOItem;
class TODOList;

// The overdue tests of views and counters. They compare calendar days: a due date earlier today is
// not overdue, one at 23:59 yesterday is.
bool isDateOverdue(const QDateTime& date, const QDateTime& now = QDateTime::currentDateTime());
// The item's due date, whatever the item's state.
bool isItemOverdue(const TODOItem& item, const QDateTime& now = QDateTime::currentDateTime());
// Any item of the project, whatever its state.
bool isProjectOverdue(const TODOList& project, const QDateTime& now = QDateTime::currentDateTime());
