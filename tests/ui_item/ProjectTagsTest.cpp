/*
 * Drives the project tag editor and the tag picker with key strokes, clicks and direct calls, then
 * checks what reaches the projects, the items, the alerts and the opened addresses. The editor
 * gets scripted alerts and recording callbacks, and two projects share the tag "home", so a change
 * meant for several projects can be seen on one that is not shown. For a menu command the tests
 * set the project, the token whose menu is open and the scripted answers before the call. The
 * picker tests extend the same fixture: ticks are announced at once, but the objects are written
 * when the picker hides.
 */
#include "FilterFixture.h"

#include "model/ListTag.h"
#include "model/TODOList.h"
#include "sync/QXRestManager.h"
#include "ui/item/ProjectTagController.h"
#include "ui/item/TagSelectionViewController.h"
#include "ui/main/TokenCollectionView.h"

#include <QLabel>
#include <QMenu>

namespace {

// The project tag editor in a window, on a fresh store, with the tag picker beside it.
class ProjectTagsTest : public FilterFixture
{
protected:
    void SetUp() override
    {
        FilterFixture::SetUp();
        rest = std::make_unique<QXRestManager>(clock);
        // Both defaults are in place before the editor is built. The domain becomes the part after
        // the @ in the e-mail addresses, and the flag makes the editor ask before it sends.
        defaults->setValue(ProjectTagController::kEmailInDomain, QStringLiteral("in.example.org"));
        defaults->setValue(ProjectTagController::kShowEmailToTagDialog, true);
        ProjectTagController::Services services;
        services.context = context;
        // Services gets plain pointers here, so the fixture keeps ownership and has to outlive the
        // editor's use of them.
        services.rest = rest.get();
        services.alerts = alerts.get();
        services.defaults = defaults.get();
        // This callback keeps just the latest list of tags, while the next one appends, so the
        // addresses opened can also be counted.
        services.filterProjectsByTags = [this](const QList<ListTag*>& tags) { filteredBy = tags; };
        services.openUrl = [this](const QUrl& url) { opened.append(url); };
        editor = std::make_unique<ProjectTagController>(services);
        window.layout()->addWidget(editor->tokenWidget());
        // "Home" here and "home" on the next line end up as one tag, shown in lower case. The
        // counts of affected projects below depend on that.
        garden = project(QStringLiteral("Garden"), {QStringLiteral("Home"), QStringLiteral("outdoor")});
        kitchen = project(QStringLiteral("Kitchen"), {QStringLiteral("home")});
    }

    void TearDown() override
    {
        // The order is the reverse of SetUp(): the editor holds a pointer to rest, and both were
        // built from what the base fixture owns.
        editor.reset();
        rest.reset();
        FilterFixture::TearDown();
    }

    TODOList* project(const QString& name, const QStringList& tags)
    {
        TODOList* made = document->newProject();
        made->setName(name);
        made->setState(0);
        for (const QString& tag : tags)
            TagManager::sharedInstance().addTagName(tag, made);
        // Pending changes are processed before the project is returned, so a test starts from a
        // settled store and not from half-announced tags.
        context->processPendingChanges();
        return made;
    }

    // There is no null check, so this can be called only after SetUp() has built the editor.
    TokenField& field() const { return *editor->tokenField(); }

    std::unique_ptr<QXRestManager> rest;
    std::unique_ptr<ProjectTagController> editor;
    TODOList* garden = nullptr;
    TODOList* kitchen = nullptr;
    QList<ListTag*> filteredBy;
    QList<QUrl> opened;
};

TEST_F(ProjectTagsTest, ShowsTheProjectsTagsAndIsDisabledWithoutAProject)
{
    EXPECT_TRUE(field().tokens().isEmpty());
    EXPECT_FALSE(field().isEnabled());
    editor->setProject(garden);
    EXPECT_EQ(field().tokens(), QStringList({QStringLiteral("home"), QStringLiteral("outdoor")}));
    EXPECT_TRUE(field().isEnabled());
}

TEST_F(ProjectTagsTest, TypedTagsAreTrimmedCheckedAndWrittenWhenEditingEnds)
{
    editor->setProject(kitchen);
    showWindow();
    field().editor()->setFocus();
    // The trailing blank is part of the test: the project must get "tools" without it.
    QTest::keyClicks(field().editor(), QStringLiteral("tools "));
    EXPECT_TRUE(rest->isObjectBeingEditing(kitchen)) << "held from the first change";
    QTest::keyClick(field().editor(), Qt::Key_Return);
    // Return ends the editing, which releases the hold on the project and writes the tags.
    EXPECT_FALSE(rest->isObjectBeingEditing(kitchen));
    EXPECT_EQ(kitchen->getTagNames(), QStringList({QStringLiteral("home"), QStringLiteral("tools")}));

    // A name with a letter outside ASCII is refused, as typed, and adds nothing.
    field().editor()->setFocus();
    // The whole word is sent as the text of one key event, so no key code is needed for its
    // accented letter.
    QTest::sendKeyEvent(QTest::KeyAction::Click, field().editor(), Qt::Key_unknown, QStringLiteral("caf\u00e9"), Qt::NoModifier);
    QTest::keyClick(field().editor(), Qt::Key_Return);
    // An assertion that stops the test, because the next line reads the first alert by index.
    ASSERT_EQ(alerts->messages(), QStringList{QStringLiteral("Tag name 'caf\u00e9' is not valid")});
    EXPECT_EQ(alerts->shown[0].informativeText, QStringLiteral("Please use just letters and numbers."));
    EXPECT_EQ(kitchen->getTagNames(), QStringList({QStringLiteral("home"), QStringLiteral("tools")}));
}

// The project's tags changed elsewhere (the project list's menu unarchives it): the field shows
// them, and the project handed to it again keeps them instead of getting the field's old ones.
// Tags being typed stay in the field, and the project gets them when the typing ends.
TEST_F(ProjectTagsTest, TagsChangedElsewhereReachTheFieldUnlessTheUserIsTyping)
{
    editor->setProject(garden);
    showWindow();
    // The tag is removed through the manager, past the editor, and the field learns of it once the
    // pending changes are processed.
    TagManager::sharedInstance().removeTagName(QStringLiteral("outdoor"), garden);
    context->processPendingChanges();
    EXPECT_EQ(field().tokens(), QStringList{QStringLiteral("home")});
    editor->setProject(garden);
    editor->refreshTokens();
    EXPECT_EQ(garden->getTagNames(), QStringList{QStringLiteral("home")});

    field().editor()->setFocus();
    // The comma completes the token as Return would, but the editing goes on. That is the state in
    // which a change from elsewhere must not replace the field's tokens.
    QTest::keyClicks(field().editor(), QStringLiteral("tools,"));
    TagManager::sharedInstance().addTagName(QStringLiteral("shed"), garden);
    context->processPendingChanges();
    // "shed" is missing here although the project already carries it: the field keeps what the
    // user is typing.
    EXPECT_EQ(field().tokens(), QStringList({QStringLiteral("home"), QStringLiteral("tools")}));
    QTest::keyClick(field().editor(), Qt::Key_Return);
    EXPECT_TRUE(garden->getTagNames().contains(QStringLiteral("tools"))) << garden->getTagNames().join(", ").toStdString();
}

TEST_F(ProjectTagsTest, RenamingATagReachesEveryProjectThatCarriesIt)
{
    struct Case
    {
        const char* name;
        QString tag;
        QString newName;
        QString message;
        QStringList gardenAfter;
    };
    // The cases run in order on one store and build on each other: the second starts from the
    // "yard" that the first one made, and the third still finds it. The blanks around " yard " are
    // trimmed. The name in the second case is refused for its letter outside ASCII, after the
    // question with the project count has been shown.
    const Case cases[] = {
        {"one project", QStringLiteral("outdoor"), QStringLiteral(" yard "),
         QStringLiteral("Renaming tag 'outdoor' will affect 1 project."), {QStringLiteral("home"), QStringLiteral("yard")}},
        {"an invalid new name changes nothing", QStringLiteral("yard"), QStringLiteral("h\u00f6f"),
         QStringLiteral("Renaming tag 'yard' will affect 1 project."), {QStringLiteral("home"), QStringLiteral("yard")}},
        {"three projects", QStringLiteral("home"), QStringLiteral("house"),
         QStringLiteral("Renaming tag 'home' will affect 3 projects."), {QStringLiteral("house"), QStringLiteral("yard")}},
    };
    // The third project carrying "home", next to Garden and Kitchen, which gives the count of 3 in
    // the last case.
    project(QStringLiteral("Attic"), {QStringLiteral("home")});
    editor->setProject(garden);
    for (const Case& c : cases) {
        alerts->shown.clear();
        // The second button accepts the renaming, and the accessory answer below stands for the
        // text typed into the alert's field.
        alerts->answers = {AlertPresenter::kSecondButton};
        alerts->accessoryAnswers = {c.newName};
        editor->setShowingMenuForTag(c.tag);
        editor->renameTagForAllProjects();
        ASSERT_FALSE(alerts->shown.isEmpty()) << c.name;
        // Just the first alert is compared, since a refused name may bring up another one after
        // the question.
        EXPECT_EQ(alerts->shown[0].message, c.message) << c.name;
        EXPECT_EQ(alerts->shown[0].accessoryText, c.tag) << c.name;
        EXPECT_EQ(garden->getTagNames(), c.gardenAfter) << c.name;
        EXPECT_EQ(field().tokens(), c.gardenAfter) << c.name;
    }
    // Kitchen was never shown in the editor, so its new tag proves that the renaming goes beyond
    // the current project.
    EXPECT_EQ(kitchen->getTagNames(), QStringList{QStringLiteral("house")});
}

TEST_F(ProjectTagsTest, DeletingAndFilteringActOnTheTokenWhoseMenuWasOpened)
{
    editor->setProject(garden);
    // A name that no project carries. The question is still asked, but without a line about
    // affected projects.
    editor->setShowingMenuForTag(QStringLiteral("nowhere"));
    alerts->answers = {AlertPresenter::kSecondButton};
    editor->deleteTagForAllProjects();
    EXPECT_EQ(alerts->shown.last().message, QStringLiteral("Do you want to remove tag 'nowhere'?"));
    // A null QString equals an empty one in Qt, so this holds for either.
    EXPECT_EQ(alerts->shown.last().informativeText, QString()) << "no project carries it";

    editor->setShowingMenuForTag(QStringLiteral("home"));
    // The first button is the one that cancels here, so the count is shown but Kitchen keeps its
    // tag.
    alerts->answers = {AlertPresenter::kFirstButton};
    editor->deleteTagForAllProjects();
    EXPECT_EQ(alerts->shown.last().informativeText, QStringLiteral("This operation will affect 2 projects"));
    EXPECT_EQ(kitchen->getTagNames(), QStringList{QStringLiteral("home")}) << "Cancel";

    editor->setShowingMenuForTag(QStringLiteral("home"));
    alerts->answers = {AlertPresenter::kSecondButton};
    editor->deleteTagForAllProjects();
    EXPECT_TRUE(kitchen->getTagNames().isEmpty());
    // Garden loses "home" as well, and the field follows because Garden is the project shown.
    EXPECT_EQ(field().tokens(), QStringList{QStringLiteral("outdoor")});

    editor->setShowingMenuForTag(QStringLiteral("outdoor"));
    editor->filterByThisTag();
    // The filter callback must have received one tag before the next line reads it by index.
    ASSERT_EQ(filteredBy.size(), 1);
    EXPECT_EQ(filteredBy[0]->name(), QStringLiteral("outdoor"));
    EXPECT_EQ(editor->showingMenuForTag(), QString()) << "the remembered token is used up";
}

TEST_F(ProjectTagsTest, EmailingATagChecksTheNameAndAsksUntilYesAlways)
{
    editor->setProject(garden);
    // A blank and a plus sign are both refused. The plus also separates the parts of the address
    // built below, as in "p+tag-".
    for (const QString& bad : {QStringLiteral("two words"), QStringLiteral("a+b")}) {
        editor->setShowingMenuForTag(bad);
        editor->emailToTag(3);
        EXPECT_EQ(alerts->shown.last().message, QStringLiteral("Error: you cannot email this tag")) << qPrintable(bad);
    }
    EXPECT_TRUE(opened.isEmpty());

    editor->setShowingMenuForTag(QStringLiteral("my-tag.2"));
    // In this alert the third button declines and the second one agrees for good. The archive
    // alert has a different order, so a constant cannot be carried over from one to the other.
    alerts->answers = {AlertPresenter::kThirdButton}; // "No"
    editor->emailToTag(3);
    EXPECT_EQ(alerts->shown.last().message, QStringLiteral("Do you want to send an email to tag 'my-tag.2' on quadrant 3?"));
    EXPECT_TRUE(opened.isEmpty());

    alerts->answers = {AlertPresenter::kSecondButton}; // "Yes, always"
    // The token is not set again: the name remembered before the refusal is still there, and the
    // calls below use it too.
    editor->emailToTag(3);
    ASSERT_EQ(opened.size(), 1);
    // The address is put together from the tag name, the quadrant number after "q" and the domain
    // from the defaults. Dash, dot and digit go through unchanged.
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("mailto:p+tag-my-tag.2-q3@in.example.org")));
    // The count is taken after "Yes, always", so a further question from the next call would show
    // as a difference.
    const qsizetype asked = alerts->shown.size();
    editor->emailToTag(1);
    EXPECT_EQ(alerts->shown.size(), asked) << "no more questions";
    EXPECT_EQ(opened.last(), QUrl(QStringLiteral("mailto:p+tag-my-tag.2-q1@in.example.org")));

    // The menu's e-mail entries end with the quadrant's digit.
    QStringList titles;
    for (const QAction* action : editor->menuForTags()->actions())
        titles.append(action->text());
    EXPECT_TRUE(titles.contains(QStringLiteral("Email to Tag in Quadrant 4")));
}

TEST_F(ProjectTagsTest, ArchivingAsksUnlessToldNotToAndAlwaysRecordsTheEvent)
{
    editor->setProject(garden);
    // In this alert "No" comes first, as the list of buttons below confirms.
    alerts->answers = {AlertPresenter::kFirstButton}; // "No"
    editor->archivedProject(garden);
    EXPECT_FALSE(TagManager::sharedInstance().list(garden, QStringLiteral("archived")));
    EXPECT_EQ(alerts->shown.last().buttons, QStringList({QStringLiteral("No"), QStringLiteral("Yes, always"), QStringLiteral("Yes")}));

    alerts->answers = {AlertPresenter::kSecondButton}; // "Yes, always"
    editor->archivedProject(garden);
    EXPECT_TRUE(TagManager::sharedInstance().list(garden, QStringLiteral("archived")));
    // The field shows the new tag without a call to refresh it, since Garden is the project being
    // edited.
    EXPECT_TRUE(field().tokens().contains(QStringLiteral("archived")));

    editor->unArchivedProject(garden);
    EXPECT_FALSE(TagManager::sharedInstance().list(garden, QStringLiteral("archived")));
    // The count is taken after the unarchiving, so the comparison below concerns the second
    // archiving alone.
    const qsizetype asked = alerts->shown.size();
    editor->archivedProject(garden);
    EXPECT_EQ(alerts->shown.size(), asked) << "archived without asking";
    EXPECT_TRUE(TagManager::sharedInstance().list(garden, QStringLiteral("archived")));
}

// ---- The tag picker ----

class TagPickerTest : public ProjectTagsTest
{
protected:
    void SetUp() override
    {
        ProjectTagsTest::SetUp();
        picker = std::make_unique<TagSelectionViewController>(context);
        QObject::connect(picker.get(), &TagSelectionViewController::drawTags,
                         [this](const QStringList& names) { drawn.append(names); });
    }

    void TearDown() override
    {
        // The picker works on the context made by the base fixtures, so it goes before they are
        // torn down.
        picker.reset();
        ProjectTagsTest::TearDown();
    }

    // A state of 1 makes a completed item, whose tags the picker does not count when it lists what
    // to offer. The default of 0 makes an open one.
    TODOItem* tagged(const QString& name, const QStringList& tags, int state = 0)
    {
        TODOItem* made = item(name, state);
        for (const QString& tag : tags)
            TagManager::sharedInstance().addTagName(tag, made);
        context->processPendingChanges();
        return made;
    }

    // A failed assertion in this helper returns from the helper only. The test that called it goes
    // on, with the failure recorded.
    void open()
    {
        picker->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(picker.get()));
    }

    // Clicks the middle of a tag's cell, which turns its tick on or off depending on the present
    // state. The row comes from the array controller and is used as the row of the view's model,
    // so both have to keep the same order. It looks up item tags, so it does not serve project
    // mode, and the picker has to be open.
    void tick(const QString& name)
    {
        const int row = picker->tagsArrayController().indexOf(TagManager::sharedInstance().getItemTagForName(name, context));
        ASSERT_GE(row, 0) << qPrintable(name);
        TokenCollectionView& view = *picker->collectionView();
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, view.visualRect(view.model()->index(row, 0)).center());
    }

    std::unique_ptr<TagSelectionViewController> picker;
    QList<QStringList> drawn;
};

TEST_F(TagPickerTest, ItemModeTicksTheUnionAndWritesTheTickedSetToEveryItem)
{
    TODOItem* first = tagged(QStringLiteral("first"), {QStringLiteral("a")});
    TODOItem* second = tagged(QStringLiteral("second"), {QStringLiteral("b")});
    TODOItem* third = tagged(QStringLiteral("third"), {QStringLiteral("c")});
    // A completed item with a tag of its own: "old" must not be offered, which keeps the count
    // below at 3.
    tagged(QStringLiteral("done"), {QStringLiteral("old")}, 1);
    picker->setRepresentedObject(QList<TODOItem*>{first, second, third});
    EXPECT_EQ(picker->sectionTitle()->text(), QStringLiteral("ITEM TAG SELECTION"));
    open();
    EXPECT_EQ(picker->tagNamesOfSelectedObjects(), QStringList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_EQ(picker->tagsArrayController().count(), 3) << "tags of open items only";

    // All three tags start ticked, so this click takes the tick off "b".
    tick(QStringLiteral("b"));
    ASSERT_FALSE(drawn.isEmpty()) << "the host hears of every tick at once";
    EXPECT_EQ(drawn.last(), QStringList({QStringLiteral("a"), QStringLiteral("c")}));
    EXPECT_EQ(second->getTagNames(), QStringList{QStringLiteral("b")}) << "nothing written before the picker closes";

    // Hiding the picker is what writes the tags. Each of the three items gets the whole ticked
    // set: the first gains "c", the third gains "a", and the second loses "b" and gains both.
    picker->hide();
    for (TODOItem* written : {first, second, third})
        EXPECT_EQ(written->getTagNames(), QStringList({QStringLiteral("a"), QStringLiteral("c")})) << qPrintable(written->name());
}

TEST_F(TagPickerTest, ProjectModeTicksAndWritesTheProjectsTags)
{
    // A project without tags, so the picker opens with nothing ticked and the click below turns a
    // tick on.
    TODOList* empty = project(QStringLiteral("Empty"), {});
    picker->setRepresentedObject(empty);
    EXPECT_EQ(picker->sectionTitle()->text(), QStringLiteral("PROJECT TAG SELECTION"));
    open();
    EXPECT_TRUE(picker->tagNamesOfSelectedObjects().isEmpty());
    const QList<ManagedObject*> offered = picker->tagsArrayController().arrangedObjects();
    // Project tags are looked up by getListTagForName(), not as item tags, so the row is searched
    // here and not through tick().
    const int row = int(offered.indexOf(TagManager::sharedInstance().getListTagForName(QStringLiteral("outdoor"), context)));
    ASSERT_GE(row, 0);
    TokenCollectionView& view = *picker->collectionView();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, view.visualRect(view.model()->index(row, 0)).center());
    EXPECT_EQ(drawn.last(), QStringList{QStringLiteral("outdoor")});
    picker->hide();
    EXPECT_EQ(empty->getTagNames(), QStringList{QStringLiteral("outdoor")});
}

TEST_F(TagPickerTest, TagsThePickerDoesNotOfferAreKept)
{
    // "archive" is carried only by a completed item: the list of open items' tags leaves it out.
    TODOItem* completed = tagged(QStringLiteral("done"), {QStringLiteral("archive"), QStringLiteral("a")}, 1);
    // This open item is the reason "a" is offered at all, as the other one carrying it is
    // completed.
    tagged(QStringLiteral("open"), {QStringLiteral("a")});
    picker->setRepresentedObject(QList<TODOItem*>{completed});
    open();
    // The completed item also has "archive", but the selection lists only what the picker can
    // show.
    EXPECT_EQ(picker->tagNamesOfSelectedObjects(), QStringList{QStringLiteral("a")});
    // With "a" unticked no offered tag is left, yet writing the empty set must not clear the item.
    tick(QStringLiteral("a"));
    picker->hide();
    EXPECT_EQ(completed->getTagNames(), QStringList{QStringLiteral("archive")}) << "what could not be unticked stays";
}

TEST_F(TagPickerTest, CompletionsFollowThePickersKind)
{
    tagged(QStringLiteral("first"), {QStringLiteral("errand")});
    picker->setRepresentedObject(QList<TODOItem*>{item(QStringLiteral("x"))});
    // The capitals show that case does not matter when matching.
    EXPECT_EQ(picker->completions(QStringLiteral("ER")), QStringList{QStringLiteral("errand")}) << "item tags in item mode";
    picker->setRepresentedObject(garden);
    EXPECT_EQ(picker->completions(QStringLiteral("ou")), QStringList{QStringLiteral("outdoor")});
    // "errand" belongs to an item and not to a project, so after the switch the same letters find
    // nothing.
    EXPECT_TRUE(picker->completions(QStringLiteral("er")).isEmpty());
}

} // namespace
