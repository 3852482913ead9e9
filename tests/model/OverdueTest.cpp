/*
 * Pins down when a due date counts as overdue: once its local calendar day lies before the day of
 * now, so a time earlier today does not count. The same rule is checked on bare dates, then on
 * items and projects created through the fixture's document.
 */
#include "DocumentFixture.h"
#include "model/Overdue.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"

namespace {

class OverdueTest : public DocumentFixture
{
};

QDateTime local(int day, int hour, int minute)
{
    return QDateTime(QDate(2018, 3, day), QTime(hour, minute));
}

TEST_F(OverdueTest, DueDaysBeforeTodayAreOverdue)
{
    const QDateTime now = local(10, 9, 30);
    struct Case
    {
        const char* name;
        QDateTime date;
        bool overdue;
    };
    // Local midnight is the boundary: 23:59 on the 9th is overdue, 0:00 on the 10th is not, and
    // the UTC forms must give the same answers.
    const Case cases[] = {
        {"no date", QDateTime(), false},
        {"midnight today", local(10, 0, 0), false},
        {"earlier today", local(10, 0, 5), false},
        {"earlier today, as the store gives it in UTC", local(10, 0, 5).toUTC(), false},
        {"23:59 yesterday, in UTC", local(9, 23, 59).toUTC(), true},
        {"later today", local(10, 23, 0), false},
        {"23:59 yesterday", local(9, 23, 59), true},
        {"last week", local(3, 12, 0), true},
        {"tomorrow", local(11, 0, 0), false},
    };
    const OverdueCutoff cutoff(now);
    for (const Case& c : cases) {
        EXPECT_EQ(isDateOverdue(c.date, now), c.overdue) << c.name;
        EXPECT_EQ(cutoff.isOverdue(c.date), c.overdue) << c.name;
    }
    EXPECT_FALSE(isDateOverdue(local(3, 12, 0), QDateTime())) << "without a now nothing is overdue";
}

TEST_F(OverdueTest, ItemsAndProjectsWhateverTheirState)
{
    const QDateTime now = local(10, 9, 30);
    TODOList* project = document->newProject();
    TODOItem* undated = document->newItemForProject(project);
    EXPECT_FALSE(isItemOverdue(*undated, now));
    EXPECT_FALSE(isProjectOverdue(*project, now));

    TODOItem* completed = document->newItemForProject(project);
    // Completion does not exempt an item, and this one makes the project overdue despite its
    // undated neighbour.
    completed->setDueDate(local(9, 12, 0));
    completed->setState(1);
    EXPECT_TRUE(isItemOverdue(*completed, now));
    EXPECT_TRUE(isProjectOverdue(*project, now));
    EXPECT_FALSE(isProjectOverdue(*document->newProject(), now));
}

} // namespace
