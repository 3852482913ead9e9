/*
 * Checks the figures that ProjectStatsViewController derives from a project's items: a main label
 * and indicator for the whole project and a button for each of four quadrants. A test fills the
 * project through item(), then calls show(), which picks item or effort mode in the settings and
 * hands the project over; the texts are read from the widgets afterwards. Item mode counts items,
 * effort mode weighs estimated hours by completion percentage. In both, percentages are rounded up
 * and empty totals give empty labels.
 */
#include "model/DocumentFixture.h"

#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "model/Utils.h"
#include "platform/UserDefaults.h"
#include "ui/lists/ProjectStatsViewController.h"
#include "ui/main/ProgressCircleLineButton.h"

#include <QLabel>
#include <QProgressBar>

namespace {

class ProjectStatsTest : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        defaults = std::make_unique<UserDefaults>(folder.file(QStringLiteral("defaults.ini")));
        stats = std::make_unique<ProjectStatsViewController>(*defaults);
        project = document->newProject();
    }

    TODOItem* item(int quadrant, int state, int effortMinutes = 0, int percent = 0)
    {
        TODOItem* made = document->newItemForProject(project, QStringLiteral("item"), quadrant);
        made->setState(state);
        // Zero stands for "no estimate": the setter is skipped, so the item keeps the effort it
        // was created with.
        if (effortMinutes)
            made->setEstimatedEffort(effortMinutes);
        made->setCompletionPercentage(percent);
        return made;
    }

    void show(bool effort)
    {
        // The mode is set before the project is handed over, so the figures are built in the
        // wanted mode from the start.
        defaults->setValue(ProjectStatsViewController::kShowEffortStats, effort);
        stats->setRepresentedObject(project);
    }

    QString label() const { return stats->mainLabel()->text(); }
    // Counts from 0 while the tooltips count from 1, so q(0) is the button for Q1. Pass 0 to 3;
    // the pointer is dereferenced as it comes.
    ProgressCircleLineButton& q(int quadrant) const { return *stats->quadrantButton(quadrant); }

    std::unique_ptr<UserDefaults> defaults;
    // Built on a reference to defaults, so it is declared after it and thereby destroyed first.
    std::unique_ptr<ProjectStatsViewController> stats;
    TODOList* project = nullptr;
};

TEST_F(ProjectStatsTest, ItemModeCountsOpenAndCompletedItemsOnly)
{
    item(0, 0, 0, 90); // a percentage does not count in item mode
    item(0, 0);
    item(0, 0);
    item(0, 1);
    item(0, 2);
    item(1, 3);
    item(7, 1); // outside the quadrants: the project's totals only
    show(false);
    // Quadrant 0 gives 1 completed of 4, its trashed item left out; the completed item in quadrant
    // 7 makes it 2 of 5.
    EXPECT_EQ(label(), QStringLiteral("2 / 5"));
    EXPECT_EQ(stats->mainIndicator()->toolTip(), QStringLiteral("2 out of 5 items completed"));
    EXPECT_EQ(q(0).text(), QStringLiteral("25%"));
    EXPECT_DOUBLE_EQ(q(0).progress(), 0.25);
    EXPECT_EQ(q(0).toolTip(), QStringLiteral("1 / 4 completed in Q1"));
    EXPECT_EQ(q(1).text(), QString()) << "trashed and deleted items count nowhere";
    EXPECT_EQ(q(1).toolTip(), QStringLiteral("No items in Q2"));
    EXPECT_EQ(q(0).titleColor(), Utils::systemBlueColor());
}

TEST_F(ProjectStatsTest, TheIssuesExampleReadsOneOfFour)
{
    item(0, 0);
    item(0, 0);
    item(0, 0);
    item(0, 1);
    show(false);
    EXPECT_EQ(label(), QStringLiteral("1 / 4"));
    EXPECT_EQ(q(0).text(), QStringLiteral("25%"));
}

TEST_F(ProjectStatsTest, EffortModeCountsHoursAndRoundsPercentagesUp)
{
    item(2, 0, 120, 50);
    item(2, 1, 60);
    item(3, 0, 60);
    item(3, 0, 0, 100); // no estimate: nothing to count
    show(true);
    // Half of 120 minutes plus a completed 60 is 2 of 3 hours in quadrant 2; the untouched 60 in
    // quadrant 3 makes it 2 of 4.
    EXPECT_EQ(label(), QStringLiteral("2 / 4"));
    EXPECT_EQ(stats->mainIndicator()->toolTip(), QStringLiteral("2 out of 4 effort hours completed "));
    EXPECT_EQ(q(2).text(), QStringLiteral("67%")) << "two thirds, rounded up";
    EXPECT_EQ(q(2).toolTip(), QStringLiteral("2 / 3 effort hours completed in Q3"));
    EXPECT_EQ(q(3).text(), QString()) << "no progress, no title";
    EXPECT_EQ(q(3).toolTip(), QStringLiteral("0 / 1 effort hours completed in Q4"));
}

TEST_F(ProjectStatsTest, NothingToCountShowsTheEmptyTexts)
{
    struct Case
    {
        const char* name;
        bool effort;
        bool withItems;
        QString tooltip;
    };
    const Case cases[] = {
        {"no items", false, false, QStringLiteral("No items in project")},
        {"no items, effort", true, false, QStringLiteral("No effort defined in project")},
        {"items without estimates, effort", true, true, QStringLiteral("No effort defined in project")},
    };
    for (const Case& c : cases) {
        // item() adds to whatever project points at, so a fresh one keeps the cases apart.
        project = document->newProject();
        if (c.withItems)
            item(1, 0);
        show(c.effort);
        EXPECT_EQ(label(), QString()) << c.name;
        EXPECT_EQ(stats->mainIndicator()->value(), 0) << c.name;
        EXPECT_EQ(stats->mainIndicator()->toolTip(), c.tooltip) << c.name;
        // The last case does have an item in quadrant 1, yet Q2 must still read as empty: in
        // effort mode an item without an estimate is not counted.
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(q(k).toolTip(), QStringLiteral("No items in Q%1").arg(k + 1)) << c.name;
    }
}

TEST_F(ProjectStatsTest, OneThirdShowsThirtyFourAndOneTenthTen)
{
    item(0, 1);
    item(0, 0);
    item(0, 0);
    for (int i = 0; i < 10; ++i)
        item(1, i == 0 ? 1 : 0);
    show(false);
    // 1 of 3 is 33.3 %, which rounding to the nearest would show as 33. This case tells rounding
    // up from that; two thirds gives 67 either way.
    EXPECT_EQ(q(0).text(), QStringLiteral("34%"));
    // An exact 10 % has to stay 10: a tiny floating-point excess must not be rounded up to 11.
    EXPECT_EQ(q(1).text(), QStringLiteral("10%"));
}

} // namespace
