// The project tag filter: the choice that follows the project list's tag field, the popover with
// the archived count, removing tags from every project, and the empty-project predicate.
#include "ItemEditorFixture.h"

#include "model/ListTag.h"
#include "model/TagManager.h"
#include "platform/NotificationCenter.h"
#include "platform/widgets/Popover.h"
#include "platform/widgets/TokenField.h"
#include "ui/item/EmptyProjectPredicate.h"
#include "ui/item/ProjectTagFilterViewController.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Turns each call into one string of comma-joined names, so a test can check both how many reports
// came and which tags each held. An empty choice still adds an entry, as an empty string.
class RecordingDelegate : public ProjectTagFilterDelegate
{
public:
    void filterAnyTags(const QList<ListTag*>& tags) override
    {
        QStringList names;
        for (const ListTag* tag : tags)
            names.append(tag->name());
        reports.append(names.join(QLatin1Char(',')));
    }
    QStringList reports;
};

class ProjectTagFilterTest : public ItemEditorFixture
{
protected:
    void SetUp() override
    {
        // The base goes first because the filter is built on its context and alerts.
        ItemEditorFixture::SetUp();
        filter = std::make_unique<ProjectTagFilterViewController>(context, alerts);
        filter->setDelegate(&delegate);
        // Each notice adds one bool, so the list's size counts the notices and its last entry
        // holds the newest archived state.
        NotificationCenter::defaultCenter().addObserver(&observer, ProjectTagFilterViewController::kArchivedTagNotification,
                                                        [this](const Notification& notice) {
                                                            archivedNotices.append(notice.userInfo.value(
                                                                ProjectTagFilterViewController::kArchivedKey).toBool());
                                                        });
    }

    void TearDown() override
    {
        // The filter works on the base fixture's context and alerts, so it has to go before the
        // base is torn down.
        filter.reset();
        ItemEditorFixture::TearDown();
    }

    // Tags are looked up by name in the shared manager instead of being built here, so projects
    // given the same name can be counted together. An empty list of names makes a project without
    // tags, which the predicate test relies on.
    TODOList* taggedProject(const QString& name, const QStringList& tagNames)
    {
        TODOList* tagged = document->newProject();
        tagged->setName(name);
        tagged->setState(0);
        for (const QString& tag : tagNames)
            tagged->addTagsObject(TagManager::sharedInstance().getListTagForName(tag, context));
        settle();
        return tagged;
    }

    ListTag* tag(const QString& name) { return TagManager::sharedInstance().getListTagForName(name, context); }

    std::unique_ptr<ProjectTagFilterViewController> filter;
    RecordingDelegate delegate;
    QObject observer;
    QList<bool> archivedNotices;
};

TEST_F(ProjectTagFilterTest, TheChoiceFollowsCompletedTokensNotLettersTyped)
{
    // The capital in "Hobby" matters: the completions below are expected to offer it as "hobby".
    taggedProject(QStringLiteral("Garden"), {QStringLiteral("home"), QStringLiteral("Hobby")});
    taggedProject(QStringLiteral("Office"), {QStringLiteral("work")});
    auto* field = new TokenField(&window);
    (new QVBoxLayout(&window))->addWidget(field);
    filter->setTokenField(field);
    showWindow();
    field->setFocus();

    QTest::keyClicks(field->editor(), QStringLiteral("ho"));
    // Typing alone completes no token, so the delegate has heard nothing yet.
    EXPECT_TRUE(delegate.reports.isEmpty());
    // The order is alphabetical, not that of creation: "home" was made before "hobby".
    EXPECT_EQ(filter->completionsForSubstring(QStringLiteral("ho")), (QStringList{"hobby", "home"}));
    QTest::keyClicks(field->editor(), QStringLiteral("me"));
    // The completion offered is chosen from its list.
    QAbstractItemView* completions = field->completer()->popup();
    // The keys below go to the popup itself, so the test stops here if it did not open.
    ASSERT_TRUE(completions->isVisible());
    QTest::keyClick(completions, Qt::Key_Down);
    QTest::keyClick(completions, Qt::Key_Return);
    EXPECT_EQ(delegate.reports, QStringList{"home"});
    EXPECT_EQ(filter->completionsForSubstring(QStringLiteral("ho")), QStringList{"hobby"}) << "chosen tags are not offered";
    // "Home" is dropped because it matches the chosen "home" despite its capital, while "work" is
    // not chosen yet and passes.
    EXPECT_EQ(filter->shouldAddObjects({QStringLiteral("Home"), QStringLiteral("work")}), QStringList{"work"});

    // A name that is no project tag becomes one, carried by no project.
    QTest::keyClicks(field->editor(), QStringLiteral("nowhere"));
    QTest::keyClick(field->editor(), Qt::Key_Return);
    EXPECT_EQ(delegate.reports.last(), QStringLiteral("home,nowhere"));
    EXPECT_TRUE(TagManager::sharedInstance().existsListTagForName(QStringLiteral("nowhere"), context));

    QTest::keyClick(field->editor(), Qt::Key_Backspace);
    // The second press goes to whichever widget has the focus after the first, which need not be
    // the editor.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    EXPECT_EQ(delegate.reports.last(), QStringLiteral("home"));
    EXPECT_EQ(filter->tokenCount(), 1);

    // The same choice again: no report, but the archived notice is posted again.
    const int notices = int(archivedNotices.size());
    filter->setSelectedTags({tag(QStringLiteral("home"))});
    // The three reports are "home", "home,nowhere" and "home" again. Setting the choice that is
    // already in force adds no fourth.
    EXPECT_EQ(delegate.reports.size(), 3);
    EXPECT_EQ(archivedNotices.size(), notices + 1);
    EXPECT_FALSE(archivedNotices.last());
}

TEST_F(ProjectTagFilterTest, TheArchivedCountAndButtonFollowTheArchivedTag)
{
    EXPECT_EQ(filter->archivedCountLabel()->text(), QStringLiteral("0 archived projects"));
    EXPECT_FALSE(filter->toggleArchivedButton()->isEnabled());
    EXPECT_EQ(filter->toggleArchivedButton()->text(), QStringLiteral("Show archived"));

    // Any choice, even the empty one, makes the tag; from then on it is counted.
    filter->setSelectedTags({});
    // The label is read after a reload here and after each project added below, so the checks do
    // not depend on it updating by itself.
    filter->reloadTags();
    EXPECT_EQ(filter->archivedCountLabel()->text(), QStringLiteral("0 archived project"));
    EXPECT_TRUE(filter->toggleArchivedButton()->isEnabled());

    taggedProject(QStringLiteral("Old"), {QStringLiteral("archived")});
    filter->reloadTags();
    EXPECT_EQ(filter->archivedCountLabel()->text(), QStringLiteral("1 archived project"));
    taggedProject(QStringLiteral("Older"), {QStringLiteral("archived")});
    filter->reloadTags();
    EXPECT_EQ(filter->archivedCountLabel()->text(), QStringLiteral("2 archived project"));

    // Recording starts after the earlier setSelectedTags() call, so the list checked below covers
    // the two toggles.
    startRecordingEvents();
    QTest::mouseClick(filter->toggleArchivedButton(), Qt::LeftButton);
    EXPECT_EQ(delegate.reports.last(), QStringLiteral("archived"));
    EXPECT_TRUE(archivedNotices.last());
    EXPECT_EQ(filter->toggleArchivedButton()->text(), QStringLiteral("Hide archived"));
    // The direct call undoes what the click did: the archived tag leaves the choice, which is then
    // empty. Both directions record the same event name.
    filter->toggleArchived();
    EXPECT_TRUE(filter->getSelectedTags().isEmpty());
    EXPECT_EQ(recordedEvents(), (QStringList{"Toggle Archive Project", "Toggle Archive Project"}));

    auto* button = new QToolButton(&window);
    showWindow();
    filter->showTagFilterViewController(button);
    EXPECT_TRUE(filter->tagsPopover()->isShown());
    saveGrab(filter->tagsPopover(), QStringLiteral("project-tag-filter-popover"));
    // The same call opens the popover and, when it is already shown, closes it.
    filter->showTagFilterViewController(button);
    EXPECT_FALSE(filter->tagsPopover()->isShown());
}

TEST_F(ProjectTagFilterTest, RemovingChosenTagsAsksTagByTag)
{
    TODOList* garden = taggedProject(QStringLiteral("Garden"), {QStringLiteral("home"), QStringLiteral("summer")});
    TODOList* house = taggedProject(QStringLiteral("House"), {QStringLiteral("home")});
    startRecordingEvents();

    filter->setSelectedTags({tag(QStringLiteral("home")), tag(QStringLiteral("summer"))});
    // The answers are used in order, one per alert: the first is for "home", the second for
    // "summer".
    alerts.answers = {AlertPresenter::kThirdButton, AlertPresenter::kSecondButton}; // "Yes", then "No to all"
    filter->deleteSelectedTags();
    ASSERT_EQ(alerts.shown.size(), 2);
    EXPECT_EQ(alerts.shown.first().buttons, (QStringList{"No", "No to all", "Yes", "Yes to all"}));
    // "home" is carried by Garden and House, hence 2 projects.
    EXPECT_EQ(alerts.shown.first().informativeText,
              QStringLiteral("Do you want to remove tag 'home'?\nThis operation will affect 2 projects"));
    // "summer" survives because its question was answered with "No to all", but the earlier "Yes"
    // for "home" is not undone.
    EXPECT_TRUE(garden->getTagNames() == QStringList{"summer"});
    EXPECT_TRUE(house->getTagNames().isEmpty());
    EXPECT_TRUE(recordedEvents().isEmpty()) << "\"No to all\" records nothing";

    alerts.shown.clear();
    filter->setSelectedTags({tag(QStringLiteral("summer"))});
    // With a single tag there are two buttons, so the second one now means "Yes". In the alert
    // with four buttons the same constant meant "No to all".
    alerts.answers = {AlertPresenter::kSecondButton};
    filter->deleteSelectedTags();
    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_EQ(alerts.shown.first().buttons, (QStringList{"No", "Yes"}));
    EXPECT_EQ(alerts.shown.first().informativeText, QStringLiteral("Do you want to remove tag 'summer'?\nThis operation will affect 1 project"));
    EXPECT_TRUE(garden->getTagNames().isEmpty());
    EXPECT_EQ(recordedEvents(), QStringList{"Remove Tag"});
    EXPECT_EQ(filter->getSelectedTags().size(), 1) << "the tag stays, and stays chosen";
}

TEST_F(ProjectTagFilterTest, EmptyProjectsGoUnlessTheirItemsAreNotDownloaded)
{
    TODOList* empty = taggedProject(QStringLiteral("Empty"), {});
    TODOList* lazy = taggedProject(QStringLiteral("Not downloaded"), {});
    // This project has no items either. The flag alone sets it apart from the empty one and lets
    // it pass.
    lazy->setLazyFetch(true);
    // The value 20 lies between the two limits used below: it passes "> 10" and fails "> 50".
    makeItem(QStringLiteral("Kept"))->setCompletionPercentage(20);
    Predicate itemFilter = Predicate::key(QStringLiteral("completionPercentage")) > 10;
    // The predicate receives a function, not a finished filter. The lambda captures itemFilter by
    // reference, so assigning a new filter later takes effect without building the predicate
    // again.
    EmptyProjectPredicate predicate(*document, [&] { return itemFilter; });

    EXPECT_TRUE(predicate.evaluateWithObject(project));
    EXPECT_FALSE(predicate.evaluateWithObject(empty));
    EXPECT_TRUE(predicate.evaluateWithObject(lazy));
    itemFilter = Predicate::key(QStringLiteral("completionPercentage")) > 50;
    // The project still has its item, but 20 is not over 50, so it now counts as empty. This check
    // and the next go through predicate(), the other way to ask the same question.
    EXPECT_FALSE(predicate.predicate().evaluate(*project)) << "the item filter is asked anew";
    EXPECT_TRUE(predicate.predicate().evaluate(*lazy));
}

} // namespace
