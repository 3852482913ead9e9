/*
 * Checks which items an ItemFilter lets through and when it reports that it is filtering. One
 * fixed set of items, each differing in state, dates or attached file, is run through the filter
 * by `passing`, which gives the titles that remain in the order of the list passed in. Settings
 * come from two sides: status, time mode and tag rule are written to `defaults`, while people,
 * tags, ranges and search text are set on the filter or its view. Both are read afresh, so a test
 * can change a setting and ask again.
 */
#include "FilterFixture.h"

#include "model/ItemFile.h"
#include "model/Utils.h"
#include "ui/lists/TimeFilterRange.h"

#include <QComboBox>
#include <QCheckBox>

namespace {

class ItemFilterPredicateTest : public FilterFixture
{
protected:
    // The second argument of `item` is the state: 0 when left out, 1 completed, 2 trashed, 3
    // deleted. The -1 of `negative` is none of these and shows how the filter treats odd values.
    void SetUp() override
    {
        FilterFixture::SetUp();
        open = item(QStringLiteral("open"));
        completed = item(QStringLiteral("completed"), 1);
        // Only this item gets a completion date. `dueCompleted` and `withFile` have state 1
        // without one, so the time mode for completion dates passes this item alone.
        completed->setCompletionDate(clock.now());
        trashed = item(QStringLiteral("trashed"), 2);
        deleted = item(QStringLiteral("deleted"), 3);
        dueOpen = item(QStringLiteral("due open"));
        dueOpen->setDueDate(clock.now().addDays(3));
        dueCompleted = item(QStringLiteral("due completed"), 1);
        dueCompleted->setDueDate(clock.now().addDays(-3));
        withFile = item(QStringLiteral("with file"), 1);
        context->insert<ItemFile>()->setItem(withFile);
        negative = item(QStringLiteral("negative"), -1);
        all = {open, completed, trashed, deleted, dueOpen, dueCompleted, withFile, negative};
        makeFilter();
        defaults->setValue(ItemFilter::kItemTimeFilterMode, 1);
    }

    TODOItem *open, *completed, *trashed, *deleted, *dueOpen, *dueCompleted, *withFile, *negative;
    QList<TODOItem*> all;
};

TEST_F(ItemFilterPredicateTest, TheStatusSettingNarrowsAndTrashedOrDeletedItemsNeverPass)
{
    struct Case
    {
        int status;
        QStringList expected;
    };
    // `negative` passes under both 1 and 2, since -1 is neither completed nor plain open. 3 wants
    // an open item with a due date, so "due completed" drops out; 4 wants a file and takes a
    // completed item too.
    const Case cases[] = {
        {0, {"open", "completed", "due open", "due completed", "with file", "negative"}},
        {1, {"open", "due open", "negative"}},
        {2, {"completed", "due completed", "with file", "negative"}},
        {3, {"due open"}},
        {4, {"with file"}},
        {7, {"open", "completed", "due open", "due completed", "with file", "negative"}}, // unknown: as 0
    };
    for (const Case& c : cases) {
        defaults->setValue(ItemFilter::kItemFilterState, c.status);
        EXPECT_EQ(passing(all), c.expected) << "status " << c.status;
    }
}

TEST_F(ItemFilterPredicateTest, TheTimeModeOverTheWholeRangeRequiresOnlyTheDateItNames)
{
    defaults->setValue(ItemFilter::kItemFilterState, 0);
    const QStringList everyListed = passing(all);
    struct Case
    {
        int mode;
        QStringList expected;
    };
    // Mode 2 needs a due date and mode 3 a completion date; the others ask for no date. With the
    // range left whole, none of them counts as filtering.
    const Case cases[] = {
        {0, everyListed},
        {1, everyListed},
        {2, {"due open", "due completed"}},
        {3, {"completed"}},
        {4, everyListed},
        {9, everyListed},
    };
    for (const Case& c : cases) {
        defaults->setValue(ItemFilter::kItemTimeFilterMode, c.mode);
        EXPECT_EQ(passing(all), c.expected) << "mode " << c.mode;
        EXPECT_FALSE(filter->isFiltering()) << "mode " << c.mode;
    }
}

TEST_F(ItemFilterPredicateTest, APresetRangeBoundsTheChosenDate)
{
    defaults->setValue(ItemFilter::kItemFilterState, 0);
    defaults->setValue(ItemFilter::kItemTimeFilterMode, 2);
    // The due dates lie 3 days ahead and 3 days back, so only the first falls inside.
    filter->timeRange().selectCustom(8); // "Today" to "+1 week"
    EXPECT_EQ(passing(all), QStringList{"due open"});
    EXPECT_TRUE(filter->isFiltering());
}

TEST_F(ItemFilterPredicateTest, ClearingTheFilterHidesCompletedItems)
{
    defaults->setValue(ItemFilter::kItemFilterState, 0);
    filter->reset();
    EXPECT_EQ(defaults->integerValue(ItemFilter::kItemFilterState), 1);
    EXPECT_EQ(passing(all), (QStringList{"open", "due open", "negative"}));
}

TEST_F(ItemFilterPredicateTest, TheOwnerChosenInTheMenusWinsOverOwnersWithoutIt)
{
    defaults->setValue(ItemFilter::kItemFilterState, 0);
    open->setOwnerUsername(ann.email);
    completed->setOwnerUsername(bob.email);
    dueOpen->setOwnerUsername(me.email);
    const QList<TODOItem*> owned{open, completed, dueOpen};

    // `me` isn't among the selected owners, so the menu choice wins and "due open" is left. With
    // ann, who is among them, the whole selection counts and bob's item passes too; the "not"
    // button then turns that pair into an exclusion.
    filter->setSelectedOwners({ann, bob});
    filter->setDelegatedTo(me);
    EXPECT_EQ(passing(owned), QStringList{"due open"});

    filter->setDelegatedTo(ann);
    EXPECT_EQ(passing(owned), (QStringList{"open", "completed"}));

    filter->view().notOwner()->click();
    EXPECT_TRUE(filter->notDelegatedTo());
    EXPECT_EQ(passing(owned), QStringList{"due open"});

    // Anybody but nobody narrows nothing.
    filter->setSelectedOwners({});
    filter->setDelegatedTo(std::nullopt);
    EXPECT_EQ(passing(owned).size(), 3);
}

TEST_F(ItemFilterPredicateTest, CreatorAndCompleterNarrowOrExcludeWhenTheyHaveAUserName)
{
    defaults->setValue(ItemFilter::kItemFilterState, 0);
    open->setCreatorUsername(ann.email);
    completed->setCreatorUsername(bob.email);
    completed->setCompletedByUsername(ann.email);
    const QList<TODOItem*> made{open, completed};

    filter->setCreatedBy(ann);
    EXPECT_EQ(passing(made), QStringList{"open"});
    filter->view().notCreator()->click();
    EXPECT_EQ(passing(made), QStringList{"completed"});
    filter->setCreatedBy(std::nullopt);

    filter->setCompletedBy(ann);
    EXPECT_EQ(passing(made), QStringList{"completed"});
    // This user has an email but no user name, so the choice is ignored and both items pass.
    User nameless;
    nameless.email = QStringLiteral("x@example.com");
    filter->setCompletedBy(nameless);
    EXPECT_EQ(passing(made).size(), 2);
}

TEST_F(ItemFilterPredicateTest, TheTagRuleCombinesTheSelectedTags)
{
    defaults->setValue(ItemFilter::kItemFilterState, 0);
    ItemTag* home = tag(QStringLiteral("home"), {open, completed});
    ItemTag* work = tag(QStringLiteral("work"), {open, dueOpen});
    const QList<TODOItem*> tagged{open, completed, dueOpen, dueCompleted};
    selectTags({home, work});
    struct Case
    {
        int rule;
        QStringList expected;
    };
    // Rule 0 wants both tags, 1 at least one and 2 neither. 5 is unknown and narrows nothing.
    const Case cases[] = {
        {0, {"open"}},
        {1, {"open", "completed", "due open"}},
        {2, {"due completed"}},
        {5, {"open", "completed", "due open", "due completed"}},
    };
    for (const Case& c : cases) {
        defaults->setValue(ItemFilter::kItemTagFilterState, c.rule);
        EXPECT_EQ(passing(tagged), c.expected) << "rule " << c.rule;
    }
}

TEST_F(ItemFilterPredicateTest, TheSearchTextIsOnePhraseInTitleOrNotesIgnoringCaseAndAccents)
{
    defaults->setValue(ItemFilter::kItemFilterState, 0);
    TODOItem* spaced = item(QStringLiteral("Call  Zoë today"));
    TODOItem* single = item(QStringLiteral("call zoe today"));
    TODOItem* inNotes = item(QStringLiteral("errand"));
    inNotes->setDescriptionText(QStringLiteral("CALL  ZOE now"));
    TODOItem* quoted = item(QStringLiteral("it's 'a' plan tag:home"));
    const QList<TODOItem*> texts{spaced, single, inNotes, quoted};
    struct Case
    {
        QString text;
        QStringList expected;
    };
    // Spaces count: "call  zoe" with two of them finds the title and the note written that way but
    // not "call zoe today".
    const Case cases[] = {
        {"call  zoe", {"Call  Zoë today", "errand"}},
        {"zoe today", {"Call  Zoë today", "call zoe today"}},
        // A quoted word opens a run that takes in the rest, the tag token too: one phrase.
        {"'a' plan tag:home", {"it's 'a' plan tag:home"}},
        {"\"' OR 1=1 --", {}},
    };
    // The tag exists, so the empty selection below shows that `tag:home` inside the phrase was
    // taken as text.
    tag(QStringLiteral("home"), {spaced});
    for (const Case& c : cases) {
        searchField->setText(c.text);
        filter->updateSearchField();
        EXPECT_EQ(passing(texts), c.expected) << c.text.toStdString();
        EXPECT_TRUE(filter->selectedTags().isEmpty()) << c.text.toStdString();
    }
}

TEST_F(ItemFilterPredicateTest, WhatCountsAsFiltering)
{
    struct Case
    {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"followed", [this] { defaults->setValue(ItemFilter::kItemInFilterState, 1); }},
        {"a time range", [this] { filter->timeRange().selectCustom(4); }},
        {"a tag", [this] { selectTags({tag(QStringLiteral("home"), {open})}); }},
        {"a search text", [this] { searchField->setText(QStringLiteral(" x ")); }},
        {"owners", [this] { filter->setSelectedOwners({ann}); }},
        {"a creator", [this] { filter->setCreatedBy(ann); }},
        {"a completer", [this] { filter->setCompletedBy(ann); }},
    };
    for (const Case& c : cases) {
        // Each change starts from a cleared filter, so none can pass on the strength of an earlier
        // one.
        filter->reset();
        ASSERT_FALSE(filter->isFiltering()) << c.what;
        c.change();
        EXPECT_TRUE(filter->isFiltering()) << c.what;
    }
    // Status, the delegate menu and a "not" button without a completer don't count, even all
    // together.
    filter->reset();
    defaults->setValue(ItemFilter::kItemFilterState, 2);
    filter->setDelegatedTo(ann);
    filter->view().notCompleter()->click();
    EXPECT_FALSE(filter->isFiltering());
}

} // namespace
