/*
 * Checks how the sorting mode and the star flag in the defaults turn into an order of items, and
 * how a change of either is announced. The ordering tests write both values to the defaults, read
 * the filter's sort descriptors and let an ArrayController arrange the items, so the whole path
 * from setting to visible order is covered. Other tests watch the filter's signals, or compare
 * descriptor lists directly without items. The filter is made once in the set-up, and later writes
 * to the defaults have to reach that same filter.
 */
#include "FilterFixture.h"

#include "platform/CrashReporter.h"
#include "platform/widgets/ArrayController.h"
#include "ui/item/ItemSortOrder.h"

#include <algorithm>

namespace {

class ItemSortOrderTest : public FilterFixture
{
protected:
    void SetUp() override
    {
        FilterFixture::SetUp();
        makeFilter();
    }

    // The index and creation date are set explicitly so that a test decides its own ties. With
    // secondsAfter at 60 the item is one minute newer than one made with 0, whatever the real time
    // between the two calls.
    TODOItem* made(const QString& name, int state, int index, int secondsAfter)
    {
        TODOItem* made = item(name, state);
        made->setIndex(index);
        made->setCreationDate(clock.now().addSecs(secondsAfter));
        return made;
    }

    // The names in the order of the filter's sort descriptors under the mode.
    QStringList ordered(int mode, const QList<TODOItem*>& items, bool starredOnTop = false)
    {
        // Both settings are written on every call, so a star flag left by an earlier call in the
        // same test cannot change the next order. The descriptors are read after both writes.
        defaults->setValue(ItemFilter::kItemSortingState, mode);
        defaults->setValue(ItemFilter::kIsStarredItemsOnTop, starredOnTop);
        ArrayController list;
        list.setContent(QList<ManagedObject*>(items.cbegin(), items.cend()));
        list.setSortDescriptors(filter->sortDescriptors());
        QStringList names;
        for (ManagedObject* object : list.arrangedObjects())
            names.append(object->value(QStringLiteral("name")).toString());
        return names;
    }
};

TEST_F(ItemSortOrderTest, TheManualOrderPutsOpenItemsFirstThenHigherIndexesThenNewerItems)
{
    // "done high" has the highest index, 9000, and must still come last because the state is
    // compared before the index. The two items at 300 differ by 60 seconds, which puts the newer
    // one first.
    const QList<TODOItem*> items{made("done high", 1, 9000, 0), made("low", 0, 100, 0), made("high", 0, 5000, 0),
                                 made("tie older", 0, 300, 0), made("tie newer", 0, 300, 60)};
    EXPECT_EQ(ordered(0, items, true), (QStringList{"high", "tie newer", "tie older", "low", "done high"}));
    EXPECT_TRUE(filter->sortModeIsManual());
}

TEST_F(ItemSortOrderTest, StarredItemsComeFirstInComputedModesOnly)
{
    TODOItem* zeta = made("Zeta", 0, 100, 0);
    TODOItem* alpha = made("Alpha", 0, 200, 0);
    TODOItem* doneStarred = made("Beta", 1, 300, 0);
    tag(QStringLiteral("starred"), {zeta, doneStarred});
    const QList<TODOItem*> items{alpha, zeta, doneStarred};
    // The manual mode ignores the star flag: Alpha leads with index 200 against Zeta's 100,
    // although Zeta is starred.
    EXPECT_EQ(ordered(0, items, true), (QStringList{"Alpha", "Zeta", "Beta"}));
    EXPECT_EQ(ordered(1, items, false), (QStringList{"Alpha", "Zeta", "Beta"}));
    // The star ranks between state and name. Zeta passes Alpha because it is starred, while the
    // starred Beta stays last because it is done.
    EXPECT_EQ(ordered(1, items, true), (QStringList{"Zeta", "Alpha", "Beta"}));
    EXPECT_FALSE(filter->sortModeIsManual());
}

TEST_F(ItemSortOrderTest, DueDateModesTakeAllDayItemsAtMidnightAndBreakTiesByCompletion)
{
    const QDate today = clock.now().toLocalTime().date();
    TODOItem* allDay = made("all day", 0, 0, 0);
    // The time is 17:00 on purpose. The item sorts ahead of the one due at 9:00 only if the
    // all-day flag makes the order count it from midnight.
    allDay->setDueDate(QDateTime(today, QTime(17, 0)));
    allDay->setAllDay(true);
    TODOItem* nine = made("nine", 0, 0, 0);
    nine->setDueDate(QDateTime(today, QTime(9, 0)));
    TODOItem* halfDone = made("nine half done", 0, 0, 0);
    halfDone->setDueDate(QDateTime(today, QTime(9, 0, 30)));
    halfDone->setCompletionPercentage(50);
    TODOItem* undated = made("undated", 0, 0, 0);
    const QList<TODOItem*> items{undated, halfDone, nine, allDay};
    EXPECT_EQ(ordered(3, items), (QStringList{"all day", "nine", "nine half done", "undated"}));
    // For these four items mode 4 is the exact reverse of mode 3, so the undated item moves from
    // the end to the front.
    EXPECT_EQ(ordered(4, items), (QStringList{"undated", "nine half done", "nine", "all day"}));
}

TEST_F(ItemSortOrderTest, OwnerNamesSortLiterally)
{
    TODOItem* lower = made("lower", 0, 0, 0);
    lower->setOwnerUsername(QStringLiteral("anna@example.com"));
    TODOItem* upper = made("upper", 0, 0, 0);
    upper->setOwnerUsername(QStringLiteral("Zoe@example.com"));
    TODOItem* nobody = made("nobody", 0, 0, 0);
    // Comparing by character code puts "Z" (90) before "a" (97), so Zoe precedes anna; an order
    // that ignored case would swap them. The item without an owner comes first.
    EXPECT_EQ(ordered(16, {lower, upper, nobody}), (QStringList{"nobody", "upper", "lower"}));
}

TEST_F(ItemSortOrderTest, AModeOutsideTheTableGivesNoOrderAndABreadcrumb)
{
    QSignalSpy changed(filter.get(), &ItemFilter::sortDescriptorsChanged);
    defaults->setValue(ItemFilter::kItemSortingState, 17);
    // The change is announced even though the new mode has no order, so listeners drop the old
    // one. The breadcrumb is there before the test itself asks for descriptors.
    EXPECT_EQ(changed.size(), 1);
    EXPECT_TRUE(CrashReporter::recentBreadcrumbs().last().endsWith(ItemSortOrder::kErrorBreadcrumb));
    const qsizetype before = CrashReporter::recentBreadcrumbs().size();
    // Each request for descriptors under a bad mode leaves one more breadcrumb. The filter hands
    // out an empty list, while the table itself answers nullopt.
    EXPECT_TRUE(filter->sortDescriptors().isEmpty());
    EXPECT_EQ(CrashReporter::recentBreadcrumbs().size(), before + 1);
    EXPECT_EQ(ItemSortOrder::descriptors(-1, false), std::nullopt);
}

TEST_F(ItemSortOrderTest, EveryWriterOfTheModeOrTheStarFlagIsAnnouncedOnce)
{
    QSignalSpy changed(filter.get(), &ItemFilter::sortDescriptorsChanged);
    QSignalSpy filters(filter.get(), &ItemFilter::filtersChanged);
    defaults->setValue(ItemFilter::kItemSortingState, 5);
    defaults->setValue(ItemFilter::kIsStarredItemsOnTop, true);
    // Writing 5 a second time changes nothing and stays silent, so three writes give two signals.
    // Neither setting may raise filtersChanged, which would announce a new predicate when just the
    // order moved.
    defaults->setValue(ItemFilter::kItemSortingState, 5);
    EXPECT_EQ(changed.size(), 2);
    EXPECT_EQ(filters.size(), 0);
}

// The lists keep their arrangements when the window sets its order again unchanged, which they can
// tell only when the same mode and star flag give orders they find the same.
TEST_F(ItemSortOrderTest, TheSameModeAndStarFlagGiveTheSameOrderAndAnyOtherADifferentOne)
{
    const auto same = [](const QList<SortDescriptor>& a, const QList<SortDescriptor>& b) {
        // The form of std::equal with both end iterators also compares the lengths, so a list that
        // is merely the start of another does not count as the same.
        return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(),
                          [](const SortDescriptor& x, const SortDescriptor& y) { return x.sameOrderAs(y); });
    };
    // Pairs each mode and flag with each other combination, itself included. Two modes that gave
    // equal orders would fail here, as would one mode whose descriptors differ between two calls.
    for (qint64 mode = ItemSortOrder::kManualMode; mode <= ItemSortOrder::kLastMode; ++mode)
        for (const bool starred : {false, true})
            for (qint64 otherMode = ItemSortOrder::kManualMode; otherMode <= ItemSortOrder::kLastMode; ++otherMode)
                for (const bool otherStarred : {false, true}) {
                    // The manual order has no place for the star.
                    const bool expected = mode == otherMode && (starred == otherStarred || mode == ItemSortOrder::kManualMode);
                    // The dereferences rely on every mode from kManualMode to kLastMode having
                    // descriptors.
                    EXPECT_EQ(same(*ItemSortOrder::descriptors(mode, starred), *ItemSortOrder::descriptors(otherMode, otherStarred)),
                              expected)
                        << "mode " << mode << (starred ? " starred" : "") << " against mode " << otherMode
                        << (otherStarred ? " starred" : "");
                }
}

} // namespace
