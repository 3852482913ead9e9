// The item panel's tag field against the fake sync server: the union of the selected items' tags,
// the "Multiple item tagging" question, name checks, completion and the token menu.
#include "../sync/ProjectSyncFixture.h"
#include "DatePrinting.h"
#include "tests/support/TestSupport.h"

#include "support/ScriptedAlertPresenter.h"
#include "platform/widgets/TokenField.h"
#include "ui/item/ItemTagController.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Puts a real token field and a second input into an active window, because the tests commit an
// edit by pressing Return or by moving the focus away. Edits then travel from the field through
// the controller to the items, and after settle() to the fake server.
class ItemTagEditorTest : public ProjectSyncFixture
{
protected:
    void SetUp() override
    {
        ProjectSyncFixture::SetUp();
        goOnline();
        project = addProject();
        auto* layout = new QVBoxLayout(&window);
        field = new TokenField;
        // Exists to take the focus. Leaving the token field is one of the ways an edit ends.
        elsewhere = new QLineEdit;
        layout->addWidget(field);
        layout->addWidget(elsewhere);
        editor = std::make_unique<ItemTagController>(field, *rest, alerts);
        window.resize(420, 160);
        window.show();
        QApplication::setActiveWindow(&window);
        // Focus changes and key handling depend on the window being active. A failed assertion in
        // the set-up keeps the test body from running, so no test goes on with a window that never
        // got the focus.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    void TearDown() override
    {
        // The controller was built on *rest and the field, so it is destroyed before the base
        // class takes its part down.
        editor.reset();
        ProjectSyncFixture::TearDown();
    }

    // Seeds the item on the server and pulls it, which gives it the server ID that serverTags()
    // looks up. The tags are then added locally and settled, so a post count taken afterwards
    // starts from a state without pending set-up work.
    TODOItem* syncedItem(const QString& name, const QStringList& tagNames)
    {
        TODOItem* item = pullItem(server.items().seed(serverItem(kProjectID, name)).value("id").toInteger());
        for (const QString& tag : tagNames)
            tags().addTagName(tag, item);
        settle();
        return item;
    }

    // Removes the last token with the keyboard and leaves the field, as a person would.
    void removeLastTokenAndLeave()
    {
        field->setFocus();
        QTest::keyClick(field->editor(), Qt::Key_Backspace); // onto the last chip
        // The first key moved the focus from the editor onto the chip, so the second has to go to
        // whichever widget holds the focus now. Sent to the editor again, it would not reach the
        // selected chip.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
        elsewhere->setFocus();
    }

    void removeTokenAndLeave(const QString& token)
    {
        const int position = int(field->tokens().indexOf(token));
        // A fatal assertion in a helper returns from the helper alone. The calling test goes on
        // and fails at its next check of the tags.
        ASSERT_GE(position, 0) << token.toStdString();
        field->chip(position)->setFocus();
        QTest::keyClick(field->chip(position), Qt::Key_Delete);
        elsewhere->setFocus();
    }

    // The lookup's result is dereferenced, so the item must exist on the server, as those from
    // syncedItem() do.
    QStringList serverTags(const TODOItem* item) { return serverTagNames(*server.items().find(item->serverID())); }
    // Counts the tag posts in the whole request log, including those from setting up items. Tests
    // compare against a number taken beforehand.
    int tagPosts() const { return server.requestLog().count("POST", QStringLiteral("tag/")); }

    TODOList* project = nullptr;
    QWidget window;
    // The layout hands the field and the line edit to the window, which deletes them; these
    // pointers own nothing.
    TokenField* field = nullptr;
    QLineEdit* elsewhere = nullptr;
    ScriptedAlertPresenter alerts;
    std::unique_ptr<ItemTagController> editor;
};

TEST_F(ItemTagEditorTest, MultipleItemTaggingAsksOnceAndNoKeepsEveryItemAsItWas)
{
    TODOItem* first = syncedItem(QStringLiteral("Write"), {QStringLiteral("alpha")});
    TODOItem* second = syncedItem(QStringLiteral("Read"), {QStringLiteral("beta")});
    const int postsBefore = tagPosts();
    editor->setRepresentedObject({first, second});
    // The field shows the union of the tags, although neither item has both.
    EXPECT_EQ(field->tokens(), (QStringList{"alpha", "beta"}));

    QDir().mkpath(testsupport::artifactsDirectory());
    window.grab().save(testsupport::artifactsDirectory() + QStringLiteral("/item-tag-field.png"));
    // The answer has to be scripted before the focus leaves the field, because that is when the
    // question is asked.
    alerts.answers = {AlertPresenter::kFirstButton}; // "No"
    removeLastTokenAndLeave();
    ASSERT_EQ(alerts.messages(), QStringList{"Multiple item tagging"});
    EXPECT_EQ(alerts.shown.first().buttons, (QStringList{"No", "Yes"}));
    // After "No" the field must show the union again. Keeping the shortened list would present a
    // state that neither item is in.
    EXPECT_EQ(field->tokens(), (QStringList{"alpha", "beta"}));
    EXPECT_EQ(first->getTagNames(), QStringList{"alpha"});
    EXPECT_EQ(second->getTagNames(), QStringList{"beta"});
    // A refused edit also has to end the editing state, not just restore the tokens.
    EXPECT_FALSE(rest->hasObjectsBeingEditing());

    alerts.answers = {AlertPresenter::kSecondButton}; // "Yes"
    removeLastTokenAndLeave();
    EXPECT_EQ(alerts.shown.size(), 2);
    // "Yes" gives the field's remaining tokens to both items. The field holds alpha after beta is
    // removed, so the first item is unchanged while the second loses beta and gains alpha.
    EXPECT_EQ(first->getTagNames(), QStringList{"alpha"});
    EXPECT_EQ(second->getTagNames(), QStringList{"alpha"});
    settle();
    EXPECT_GT(tagPosts(), postsBefore);
    EXPECT_EQ(serverTags(first), QStringList{"alpha"});
    EXPECT_EQ(serverTags(second), QStringList{"alpha"});

    // The items share their tags now: the next change goes without a question.
    removeLastTokenAndLeave();
    EXPECT_EQ(alerts.shown.size(), 2);
    EXPECT_TRUE(first->getTagNames().isEmpty());
    EXPECT_TRUE(second->getTagNames().isEmpty());
}

TEST_F(ItemTagEditorTest, TypedTokensAreTrimmedCheckedAndSentOnlyWhenTheyChange)
{
    TODOItem* item = syncedItem(QStringLiteral("Plan"), {QStringLiteral("home")});
    editor->setRepresentedObject({item});
    const int postsBefore = tagPosts();

    // Leaving without a change sends nothing.
    field->setFocus();
    elsewhere->setFocus();
    settle();
    // Focus in and out without typing must cost no request, so the count stays where it was.
    EXPECT_EQ(tagPosts(), postsBefore);

    field->setFocus();
    QTest::keyClicks(field->editor(), QStringLiteral(" Work "));
    // Typing alone already marks the item as being edited under the controller's component name.
    // The mark is checked before Return, since committing clears it.
    EXPECT_EQ(rest->editingComponentName(), ItemTagController::kComponent);
    EXPECT_TRUE(rest->isObjectBeingEditing(item));
    QTest::keyClick(field->editor(), Qt::Key_Return);
    // The typed " Work " arrives as "work": the spaces are trimmed and the capital is lowered
    // before the tag is added.
    EXPECT_EQ(item->getTagNames(), (QStringList{"home", "work"}));
    EXPECT_EQ(field->tokens(), (QStringList{"home", "work"})) << "the field shows what the item has now";
    EXPECT_FALSE(rest->hasObjectsBeingEditing());

    field->editor()->setText(QString::fromUtf8("caf\u00e9"));
    QTest::keyClick(field->editor(), Qt::Key_Return);
    // The accented letter makes the name invalid. The message quotes the name as typed, and the
    // item keeps its two tags.
    EXPECT_EQ(alerts.messages(), QStringList{QString::fromUtf8("Tag name 'caf\u00e9' is not valid")});
    EXPECT_EQ(item->getTagNames(), (QStringList{"home", "work"}));

    // Adding a tag and taking it off again in the next edit both reach the item and the server.
    QTest::keyClicks(field->editor(), QStringLiteral("later"));
    QTest::keyClick(field->editor(), Qt::Key_Return);
    // The names come back in alphabetical order, so "later" lands between the older two instead of
    // at the end.
    EXPECT_EQ(item->getTagNames(), (QStringList{"home", "later", "work"}));
    removeTokenAndLeave(QStringLiteral("later"));
    EXPECT_EQ(item->getTagNames(), (QStringList{"home", "work"}));
    settle();
    // The item ends with the tags it had before "later", so the server agrees only if the removal
    // was sent after the addition.
    EXPECT_EQ(serverTags(item), (QStringList{"home", "work"}));
}

TEST_F(ItemTagEditorTest, CompletionsAreOpenItemsTagsInLowerCaseAndOrder)
{
    TODOItem* item = syncedItem(QStringLiteral("Plan"), {QStringLiteral("Work"), QStringLiteral("weekend")});
    TODOItem* done = syncedItem(QStringLiteral("Old"), {QStringLiteral("wardrobe")});
    rest->processPendingChangesDisablingRegistrationWithBlock([&] { done->setState(2); });
    editor->setRepresentedObject({item});
    // The capital "W" matches without regard to case, "Work" comes back in lower case, and
    // "weekend" sorts before it. "wardrobe" also starts with w but is left out, since its one item
    // is no longer open.
    EXPECT_EQ(editor->completionsForSubstring(QStringLiteral("W")), (QStringList{"weekend", "work"}));
}

TEST_F(ItemTagEditorTest, TheTokenMenuDeletesRenamesAndFiltersForEveryItem)
{
    TODOItem* first = syncedItem(QStringLiteral("Write"), {QStringLiteral("draft"), QStringLiteral("final")});
    TODOItem* second = syncedItem(QStringLiteral("Read"), {QStringLiteral("draft")});
    // Only the first item is shown in the field. The menu's commands still have to change the
    // second one, because they work on the tag and not on the selection.
    editor->setRepresentedObject({first});
    QList<ItemTag*> filtered;
    editor->setFilterByTag([&](ItemTag* tag) { filtered.append(tag); });

    // Rename onto a name the item has already: the two merge.
    alerts.answers = {AlertPresenter::kSecondButton};
    // The text typed into the question's input. Trimmed and lowered it is "final", which the first
    // item already carries, so that item must end with one "final" and not two.
    alerts.accessoryAnswers = {QStringLiteral(" Final ")};
    // Asking for the menu stores the token that the next command works on, so this call has to
    // precede each command.
    editor->menuForRepresentedObject(QStringLiteral("draft"));
    editor->renameTagForAllItems();
    EXPECT_EQ(alerts.shown.last().message, QStringLiteral("Renaming tag 'draft' will affect 2 items."));
    EXPECT_EQ(first->getTagNames(), QStringList{"final"});
    EXPECT_EQ(second->getTagNames(), QStringList{"final"});
    EXPECT_EQ(field->tokens(), QStringList{"final"});

    // The menu's token is used up by a command.
    editor->renameTagForAllItems();
    // The second call asked nothing, so the count is still one.
    EXPECT_EQ(alerts.shown.size(), 1);

    editor->menuForRepresentedObject(QStringLiteral("final"));
    editor->filterByThisTag();
    ASSERT_EQ(filtered.size(), 1);
    EXPECT_EQ(filtered.first()->name(), QStringLiteral("final"));

    // A name that is no tag yet becomes one, carried by no item.
    alerts.answers = {AlertPresenter::kSecondButton};
    editor->menuForRepresentedObject(QStringLiteral("nowhere"));
    editor->deleteTagForAllItems();
    EXPECT_EQ(alerts.shown.last().message, QStringLiteral("Do you want to remove tag 'nowhere'?"));
    // No item carries the new tag, so the line about affected items stays empty. Compare the
    // deletion of "final" below, which reports 2 items.
    EXPECT_EQ(alerts.shown.last().informativeText, QString());
    EXPECT_TRUE(tags().existsItemTagForName(QStringLiteral("nowhere"), context));

    alerts.answers = {AlertPresenter::kSecondButton};
    editor->menuForRepresentedObject(QStringLiteral("final"));
    editor->deleteTagForAllItems();
    EXPECT_EQ(alerts.shown.last().informativeText, QStringLiteral("This operation will affect 2 items"));
    EXPECT_TRUE(first->getTagNames().isEmpty());
    EXPECT_TRUE(second->getTagNames().isEmpty());
    EXPECT_TRUE(field->tokens().isEmpty());
    // The changes the rename could not send at once go first, then the deletion, one a tick.
    settle();
    // Tag changes that are not sent yet wait in a queue for each item, so both queues have to be
    // looked at.
    const auto queued = [&] { return !TagManager::queuedChanges(first).isEmpty() || !TagManager::queuedChanges(second).isEmpty(); };
    // The limit of five rounds ends the loop even if a queue never empties. The server checks
    // below then fail instead of the test hanging.
    for (int tick = 0; tick < 5 && queued(); ++tick) {
        tags().sendItemTags();
        settle();
    }
    // Checked again after the sending: the queued rename to "final" must not bring the tag back
    // once the deletion has been made.
    EXPECT_TRUE(first->getTagNames().isEmpty());
    EXPECT_TRUE(serverTags(first).isEmpty());
    EXPECT_TRUE(serverTags(second).isEmpty());

    // The menu opens from a token of the field.
    editor->reloadTagNames({QStringLiteral("draft")});
    QTest::mouseClick(field->chip(0), Qt::LeftButton);
    EXPECT_TRUE(editor->menuForTags()->isVisible());
    editor->menuForTags()->close();
}

} // namespace
