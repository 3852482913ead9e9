/*
 * Checks what choosing a premade filter does to the settings, the filter's controls, its signals
 * and the items it lets through. The tests first narrow the filter by hand or by an earlier
 * choice, then call premadeFilterChangedWithState() and compare the result. Part of the filter
 * lives in the defaults and outlasts the filter object, while the chosen people do not, which
 * decides what a restarted filter can bring back. State 1 stands apart as the custom filter: it
 * marks that the settings no longer match a preset.
 */
#include "FilterFixture.h"

#include "model/Utils.h"
#include "ui/lists/TimeFilterRange.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListView>

namespace {

class PremadeFiltersTest : public FilterFixture
{
protected:
    void SetUp() override
    {
        FilterFixture::SetUp();
        // The tag is made before the filter, so it is among the filter's tags from the start.
        home = tag(QStringLiteral("home"), {item(QStringLiteral("chores"))});
        makeFilter();
    }

    // A filter narrowed every way the premade filters undo.
    void narrowEverything()
    {
        // None of these values for item state, time mode or the in-filter appears among the
        // expected results, so a preset that forgot to write one of them would be noticed.
        defaults->setValue(ItemFilter::kItemFilterState, 4);
        defaults->setValue(ItemFilter::kItemInFilterState, 1);
        defaults->setValue(ItemFilter::kItemTimeFilterMode, 9);
        defaults->setValue(ItemFilter::kItemTagFilterState, 2);
        filter->timeRange().selectCustom(10);
        searchField->setText(QStringLiteral("milk"));
        selectTags({home});
        filter->setCreatedBy(ann);
        filter->setCompletedBy(bob);
        filter->view().notOwner()->click();
    }

    ItemTag* home = nullptr;
};

TEST_F(PremadeFiltersTest, EachPremadeFilterWritesItsValuesAndAnnouncesOnceItself)
{
    // One row for each premade state with the values it must leave behind. For example, state 4
    // expects item filter 2, time mode 3, an untouched tag rule and time state 5. State 1 is
    // missing because it writes no such values; it has its own test.
    struct Case
    {
        unsigned state;
        int itemFilter;
        int timeMode;
        int tagRule; // 2: left as it was
        int timeState;
        bool delegatedToMe;
    };
    const Case cases[] = {
        {0, 1, 1, 0, 0, false},  {2, 0, 0, 2, 5, false},  {3, 0, 0, 2, 4, false}, {4, 2, 3, 2, 5, false},
        {5, 2, 3, 2, 4, false},  {6, 0, 1, 2, 5, false},  {7, 0, 1, 2, 4, false}, {8, 3, 2, 2, 7, false},
        {9, 3, 2, 2, 8, false},  {10, 0, 4, 2, 5, true},  {11, 0, 4, 2, 4, true}, {12, 1, 4, 0, 0, true},
    };
    for (const Case& c : cases) {
        // Narrowing again before each case stops one preset from passing on values the previous
        // one wrote. The spy is made afterwards, so the signals of the narrowing are not counted.
        narrowEverything();
        QSignalSpy announced(filter.get(), &ItemFilter::filtersChanged);
        filter->premadeFilterChangedWithState(c.state);
        const std::string name = "state " + std::to_string(c.state);
        EXPECT_EQ(defaults->integerValue(ItemFilter::kItemFilterState), c.itemFilter) << name;
        EXPECT_EQ(defaults->integerValue(ItemFilter::kItemInFilterState), 0) << name;
        EXPECT_EQ(defaults->integerValue(ItemFilter::kItemTimeFilterMode), c.timeMode) << name;
        EXPECT_EQ(defaults->integerValue(ItemFilter::kItemTagFilterState), c.tagRule) << name;
        EXPECT_EQ(defaults->integerValue(ItemFilter::kTimeFilterState), c.timeState) << name;
        EXPECT_EQ(defaults->integerValue(ItemFilter::kPremadeFilterState), c.state) << name;
        // Compares the state stored with the entry and not its position, which need not be the
        // same number.
        EXPECT_EQ(filter->view().premadeFilter()->currentData().toInt(), int(c.state)) << name;
        EXPECT_TRUE(searchField->text().isEmpty()) << name;
        EXPECT_TRUE(filter->selectedTags().isEmpty()) << name;
        EXPECT_EQ(filter->delegatedTo().has_value(), c.delegatedToMe) << name;
        // A creator is set together with the "not" flag below. Me plus "not" means created by
        // somebody else, so both have to appear together.
        EXPECT_EQ(filter->createdBy().has_value(), c.delegatedToMe) << name;
        EXPECT_FALSE(filter->completedBy().has_value()) << name;
        EXPECT_EQ(filter->notCreatedBy(), c.delegatedToMe) << name;
        EXPECT_FALSE(filter->notDelegatedTo()) << name;
        EXPECT_EQ(filter->view().notCreator()->isChecked(), c.delegatedToMe) << name;
        // Once by the filter; a preset that moved the range reports that on its own.
        EXPECT_EQ(announced.size(), c.timeState >= 2 ? 2 : 1) << name;
    }
}

TEST_F(PremadeFiltersTest, DelegatedToMeShowsWhatIOwnAndSomebodyElseCreated)
{
    TODOItem* mineByAnn = item(QStringLiteral("mine by ann"));
    mineByAnn->setOwnerUsername(me.email);
    mineByAnn->setCreatorUsername(ann.email);
    TODOItem* mineByMe = item(QStringLiteral("mine by me"));
    mineByMe->setOwnerUsername(me.email);
    mineByMe->setCreatorUsername(me.email);
    TODOItem* annsByMe = item(QStringLiteral("ann's by me"));
    annsByMe->setOwnerUsername(ann.email);
    annsByMe->setCreatorUsername(me.email);
    // The owners set beforehand do not include me, so the preset has to choose me itself.
    filter->setSelectedOwners({ann, bob});
    filter->premadeFilterChangedWithState(12);
    EXPECT_EQ(passing({mineByAnn, mineByMe, annsByMe}), QStringList{"mine by ann"});
    EXPECT_EQ(filter->view().owner()->currentText(), QStringLiteral("Me"));
    // The creator control also says "Me", since the exclusion is a separate flag and not a
    // different person.
    EXPECT_EQ(filter->view().creator()->currentText(), QStringLiteral("Me"));
}

TEST_F(PremadeFiltersTest, TheCustomStateOnlyMarksAndAnUnknownStateOnlyUnmarks)
{
    narrowEverything();
    filter->premadeFilterChangedWithState(0);
    QTest::keyClick(filter->view().itemState(), Qt::Key_Down); // from open to completed items
    ASSERT_EQ(defaults->integerValue(ItemFilter::kItemFilterState), 2);
    // Changing a control by hand after a preset turns the state into 1 on its own.
    ASSERT_EQ(filter->premadeFilterState(), 1u);
    QSignalSpy announced(filter.get(), &ItemFilter::filtersChanged);
    // Choosing the custom state announces once but writes no filter values, so the completed items
    // stay chosen.
    filter->premadeFilterChangedWithState(1);
    EXPECT_EQ(defaults->integerValue(ItemFilter::kItemFilterState), 2);
    EXPECT_EQ(announced.size(), 1);

    // An unknown state is not announced and leaves the pop-up on the custom entry. It does remove
    // the internal mark, which is why the next call announces again and the one after it does not.
    filter->premadeFilterChangedWithState(13);
    EXPECT_EQ(announced.size(), 1);
    EXPECT_EQ(filter->view().premadeFilter()->currentData().toInt(), 1);
    filter->enableCustomFilter(); // no longer marked: marks again
    EXPECT_EQ(announced.size(), 2);
    filter->enableCustomFilter();
    EXPECT_EQ(announced.size(), 2);
}

TEST_F(PremadeFiltersTest, APremadeFilterOfTheLastRunComesBackAsCustom)
{
    filter->premadeFilterChangedWithState(10);
    const qint64 timeMode = defaults->integerValue(ItemFilter::kItemTimeFilterMode);
    // The old filter is destroyed before the new one is made on the same defaults, as in a restart
    // of the program.
    filter.reset();
    makeFilter();
    // The time mode comes back from the defaults but the chosen person does not. The restored
    // settings are therefore no longer the full preset 10, and the state becomes 1.
    EXPECT_EQ(filter->premadeFilterState(), 1u);
    EXPECT_EQ(defaults->integerValue(ItemFilter::kPremadeFilterState), 1);
    EXPECT_EQ(defaults->integerValue(ItemFilter::kItemTimeFilterMode), timeMode);
    EXPECT_FALSE(filter->delegatedTo().has_value());
    EXPECT_EQ(filter->view().premadeFilter()->currentText(), QStringLiteral("Custom Filter"));
    QSignalSpy announced(filter.get(), &ItemFilter::filtersChanged);
    filter->enableCustomFilter();
    // The restored filter is already marked as custom, so marking it again is silent.
    EXPECT_EQ(announced.size(), 0);
}

// The premade filter clears the tags while it does not watch them; picking the same tag again
// afterwards is still a change of the filter.
TEST_F(PremadeFiltersTest, ATagPickedAgainAfterAPremadeFilterIsApplied)
{
    selectTags({home});
    ASSERT_EQ(searchField->text(), QStringLiteral(" tag:home"));
    filter->premadeFilterChangedWithState(0);
    QSignalSpy announced(filter.get(), &ItemFilter::filtersChanged);
    QListView* tags = filter->view().tags();
    // Selects through the view's selection model, as a click would. Row 0 is the home tag, the one
    // tag this fixture makes.
    tags->selectionModel()->select(tags->model()->index(0, 0), QItemSelectionModel::Select);
    EXPECT_EQ(filter->selectedTags(), QList<ItemTag*>{home});
    EXPECT_EQ(searchField->text(), QStringLiteral(" tag:home"));
    // Requires at least one signal without fixing the number. A filter that still remembered the
    // old tag would see no change and announce nothing.
    EXPECT_GE(announced.size(), 1);
    EXPECT_EQ(filter->premadeFilterState(), 1u);
}

} // namespace
