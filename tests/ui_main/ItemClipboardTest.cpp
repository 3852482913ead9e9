/*
 * Drives cut, copy and paste of items through a real ItemClipboard, with WindowStandIn as the
 * window and the application's clipboard carrying the data. A typical test makes items, selects
 * them in one quadrant, cuts or copies, selects a destination, pastes, and then looks at item
 * states, visible rows and edit marks. Each call of settle ends the current undo step, so its
 * placement decides how much a single undo reverts. One test goes online and follows a cut and
 * paste through to the fake sync server.
 */
#include "ItemCommandsFixture.h"

#include "model/ItemTag.h"
#include "model/TagManager.h"
#include "ui/main/TODOItemDataType.h"

#include <QLoggingCategory>

namespace {

// Adds a second project beside the fixture's own, so that a paste can land in the project the
// items came from or in a different one.
class ItemClipboardTest : public ItemCommandsFixture
{
protected:
    void SetUp() override
    {
        // The base creates the store and the defaults that the next two calls write to, so it has
        // to run first.
        ItemCommandsFixture::SetUp();
        other = addProject(QStringLiteral("Work"));
        // In the manual order rows follow the item index, highest first, so an item made with 300
        // sits above one made with 200.
        setManualOrder(true);
    }

    // Shows a project with quadrant `quadrant` active and the given items selected.
    void select(TODOList* shown, int quadrant, const QList<TODOItem*>& items)
    {
        // Showing a project gives all four lists a new fetch request, so this is skipped when the
        // project is already shown.
        if (window->selectedProject() != shown)
            window->showProject(shown);
        window->active = quadrant;
        // Items may have been added or changed since the list was last arranged, so the rows are
        // refreshed before any are selected.
        window->list(quadrant).rearrangeObjects();
        window->list(quadrant).setSelectedObjects(QList<ManagedObject*>(items.cbegin(), items.cend()));
    }

    // Reads the store instead of the window's lists, so the item filter cannot hide anything from
    // the count. States 0 and 1 pass; trashed items, state 2, are left out.
    QList<TODOItem*> itemsOf(TODOList* in) const
    {
        QList<TODOItem*> found;
        for (TODOItem* item : localItems())
            if (item->list() == in && item->state() < 2)
                found.append(item);
        return found;
    }

    TODOList* other = nullptr;
};

// Cut and paste within a project moves the same items; the cut itself trashes them at once and is
// sent like any edit.
TEST_F(ItemClipboardTest, CutAndPasteInTheSameProjectMovesTheItems)
{
    TODOItem* first = syncedItem(QStringLiteral("First"), 1, 300);
    TODOItem* done = syncedItem(QStringLiteral("Done"), 1, 200);
    done->setCompletionPercentage(100);
    done->setState(1);
    syncedItem(QStringLiteral("Stays"), 3, 100);
    settle();
    // Drops the steps recorded while setting up, leaving just the cut and the paste for the two
    // undos at the end.
    undo()->removeAllActions();

    select(project, 1, {first, done});
    clipboard->cut();
    // Closes the cut as an undo step of its own. Without this the paste would join it and the
    // first undo would revert both.
    settle();
    EXPECT_TRUE(window->rows(1).isEmpty()) << "cut items leave the table at once";
    EXPECT_EQ(first->state(), 2);
    // Nothing but the cut has touched this item since syncedItem made it with nothing to send, so
    // the mark must come from the cut.
    EXPECT_EQ(first->edited_since(), 1) << "the trashing is sent";

    select(project, 3, {});
    clipboard->paste();
    settle();
    // The pasted rows go below the row already there and keep their order among themselves.
    EXPECT_EQ(window->rows(3), (QStringList{QStringLiteral("Stays"), QStringLiteral("First"), QStringLiteral("Done")}));
    EXPECT_EQ(first->quadrant(), 3);
    EXPECT_EQ(first->state(), 0);
    EXPECT_EQ(done->state(), 0) << "back into the open, whatever its completion";
    // 9001 is the first ID that syncedItem hands out; finding it again shows that this is the same
    // item and not a copy.
    EXPECT_EQ(first->serverID(), 9001);
    EXPECT_EQ(itemsOf(project).size(), 3) << "no copies";
    EXPECT_EQ(ItemLists::selectedItems(window->list(3)), (QList<TODOItem*>{first, done}));
    // The manual order is renumbered to the order of the rows.
    const QList<TODOItem*> rows = ItemLists::arrangedItems(window->list(3));
    EXPECT_GT(rows[0]->index(), rows[1]->index());
    EXPECT_GT(rows[1]->index(), rows[2]->index());
    // The scroll is a deferred step on the manual scheduler and runs once the clock has been moved
    // on by its delay.
    passMilliseconds(ItemClipboard::kScrollAfterPasteMs);
    EXPECT_EQ(window->scrolled.last().first, &window->list(3));

    // The paste is one step, and so is the cut.
    undo()->undo();
    settle();
    EXPECT_EQ(first->quadrant(), 1);
    // Only the paste is undone here: the item is back in quadrant 1 but still trashed, just as the
    // cut left it.
    EXPECT_EQ(first->state(), 2);
    undo()->undo();
    settle();
    EXPECT_EQ(window->rows(1), (QStringList{QStringLiteral("First"), QStringLiteral("Done")}));
    EXPECT_EQ(done->state(), 1) << "each item's earlier state";
}

// The copy gets the content, due date and tags of its source, but starts without a server ID and
// records the source's ID in copiedFromID.
TEST_F(ItemClipboardTest, CopiesTakeANewIdentityAndKeepTheOriginalUntouched)
{
    TODOItem* source = syncedItem(QStringLiteral("Report"), 0, 300);
    // Changes made in this block are not marked as edits. Set outside it, they would spoil the
    // later check that the source's edited_since is still 0.
    rest->processPendingChangesDisablingRegistrationWithBlock([&] {
        source->setDescriptionText(QStringLiteral("Quarterly"));
        source->setDueDate(QDateTime(QDate(2024, 6, 30), QTime(17, 0)));
        source->addTagsObject(TagManager::sharedInstance().getItemTagForName(QStringLiteral("work"), context));
    });
    settle();
    undo()->removeAllActions();
    select(project, 0, {source});
    clipboard->copy();
    select(project, 2, {});
    clipboard->paste();
    settle();

    ASSERT_EQ(ItemLists::arrangedItems(window->list(2)).size(), 1);
    TODOItem* copy = ItemLists::arrangedItems(window->list(2)).first();
    EXPECT_NE(copy, source);
    EXPECT_EQ(copy->serverID(), 0);
    EXPECT_EQ(copy->copiedFromID(), source->serverID());
    EXPECT_EQ(copy->name(), QStringLiteral("Report"));
    EXPECT_EQ(copy->descriptionText(), QStringLiteral("Quarterly"));
    EXPECT_EQ(copy->dueDate(), source->dueDate());
    EXPECT_EQ(copy->getTagNames(), QStringList{QStringLiteral("work")});
    EXPECT_EQ(source->quadrant(), 0);
    EXPECT_EQ(source->edited_since(), 0) << "a copy never rewrites its original";

    // Each paste of a copy makes another copy.
    clipboard->paste();
    // The source and two copies make 3. The undo below trashes one copy, and as itemsOf leaves out
    // trashed items, 2 remain.
    EXPECT_EQ(itemsOf(project).size(), 3);
    // Undoing the paste trashes its copy, so the server hears of it.
    settle();
    undo()->undo();
    settle();
    EXPECT_EQ(itemsOf(project).size(), 2);
}

// Between projects the cut item is not moved: it stays trashed where it was, and the paste makes a
// new open item that refers back to it.
TEST_F(ItemClipboardTest, ACutPastedIntoAnotherProjectIsACopyThere)
{
    TODOItem* source = syncedItem(QStringLiteral("Invoice"), 1, 300);
    // Sets the percentage alone. The state stays 0, so the pasted item has to follow the state and
    // not the 100 percent.
    source->setCompletionPercentage(100);
    select(project, 1, {source});
    clipboard->cut();
    select(other, 0, {});
    clipboard->paste();
    settle();

    const QList<TODOItem*> pasted = itemsOf(other);
    ASSERT_EQ(pasted.size(), 1);
    EXPECT_EQ(pasted.first()->state(), 0) << "open, like the cut it came from";
    EXPECT_EQ(pasted.first()->copiedFromID(), source->serverID());
    EXPECT_EQ(source->list(), project);
    EXPECT_EQ(source->state(), 2) << "restorable from the trash of its own project";
}

// An undo that is not the cut's never touches the items on the clipboard, and a copy never
// rewrites its items.
TEST_F(ItemClipboardTest, OnlyTheCutsOwnUndoBringsItsItemsBack)
{
    TODOItem* cutItem = syncedItem(QStringLiteral("Cut"), 1, 300);
    TODOItem* copied = syncedItem(QStringLiteral("Copied"), 2, 300);
    TODOItem* edited = syncedItem(QStringLiteral("Edited"), 0, 300);
    rest->processPendingChangesDisablingRegistrationWithBlock([&] {
        copied->setCompletionPercentage(100); // open, though its percentage says otherwise
    });
    settle();
    undo()->removeAllActions();

    select(project, 1, {cutItem});
    clipboard->cut();
    settle();
    edited->setName(QStringLiteral("Renamed"));
    // Makes the renaming a step of its own on top of the cut, so the next undo takes back the name
    // and leaves the cut item in the trash.
    settle();
    undo()->undo();
    settle();
    EXPECT_EQ(edited->name(), QStringLiteral("Edited"));
    EXPECT_EQ(cutItem->state(), 2);

    select(project, 2, {copied});
    clipboard->copy();
    settle();
    // The renaming is already undone and a copy records no step, which leaves the cut on top of
    // the undo stack.
    undo()->undo(); // the cut
    settle();
    EXPECT_EQ(cutItem->state(), 0);
    EXPECT_EQ(copied->state(), 0);
    EXPECT_EQ(copied->edited_since(), 0);
}

// Two forms are put on the clipboard: the references of all the selected items, and as text one
// web link per line for those that have one.
TEST_F(ItemClipboardTest, TheClipboardHoldsReferencesAndWebLinks)
{
    TODOItem* local = syncedItem(QStringLiteral("Local"), 1, 300);
    TODOItem* second = syncedItem(QStringLiteral("Second"), 1, 200);
    TODOItem* third = syncedItem(QStringLiteral("Third"), 1, 100);
    // Without a server ID the item has no web link, so the text lists two links while the
    // references still name three items.
    local->setServerID(0);
    select(project, 1, {local, second, third});
    clipboard->copy();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    EXPECT_EQ(data->text(), Utils::webUrlForItem(*second).toString() + QLatin1Char('\n')
                                + Utils::webUrlForItem(*third).toString());
    const std::optional<TODOItemDataType> items = TODOItemDataType::read(*data);
    ASSERT_TRUE(items);
    EXPECT_EQ(items->items, (QList<QUrl>{local->objectID(), second->objectID(), third->objectID()}));
    EXPECT_TRUE(items->isFrom(*project));
    EXPECT_FALSE(items->rowIndexes);

    select(project, 1, {local});
    clipboard->copy();
    EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasText()) << "no item with a web link";
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat(TODOItemDataType::kMimeType));

    // Nothing selected, or no active quadrant: the clipboard keeps what it had.
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    select(project, 1, {});
    clipboard->copy();
    window->active = -1;
    // Selects directly because the select helper would make a quadrant active again. With a row
    // selected, only the missing active quadrant can stop the cut.
    window->list(1).setSelectedObjects({second});
    clipboard->cut();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
    EXPECT_EQ(second->state(), 0);
}

// A completed item pasted while the filter shows open ones would be invisible, so the paste resets
// the filter once and then selects the new row.
TEST_F(ItemClipboardTest, PastedItemsShowEvenWhereTheFilterHidThem)
{
    TODOItem* done = syncedItem(QStringLiteral("Done"), 1, 300);
    done->setCompletionPercentage(100);
    done->setState(1);
    select(project, 1, {done});
    clipboard->copy();
    // Set after the copy, so that the item could still be selected in its own list while it was
    // visible.
    defaults->setValue(ItemFilter::kItemFilterState, 1); // open items only
    select(other, 2, {});
    clipboard->paste();
    EXPECT_EQ(window->filterResets, 1);
    EXPECT_EQ(window->rows(2), QStringList{QStringLiteral("Done")});
    EXPECT_EQ(ItemLists::selectedItems(window->list(2)).size(), 1);
}

// Goes through the other contents a paste can meet. Item data takes precedence over text, and text
// is used where there is no item data.
TEST_F(ItemClipboardTest, WhatAPasteMakesOfOtherContent)
{
    TODOItem* item = syncedItem(QStringLiteral("Item"), 1, 300);
    select(project, 1, {item});

    // Text only: an item of the text, in any view.
    window->showingTotalView = false;
    QGuiApplication::clipboard()->setText(QStringLiteral("Call the plumber"));
    clipboard->paste();
    EXPECT_TRUE(window->rows(1).contains(QStringLiteral("Call the plumber")));

    // A link and no text: the link's text.
    auto* linkOnly = new QMimeData;
    linkOnly->setUrls({QUrl(QStringLiteral("https://example.com/x"))});
    EXPECT_EQ(ItemClipboard::stringFromPasteboard(*linkOnly), QStringLiteral("https://example.com/x"));
    // This object never went to the clipboard, so the test still owns it. QClipboard::setMimeData
    // takes ownership, which is why the data in the loop below is not deleted.
    delete linkOnly;

    // Items outside the project view: nothing.
    clipboard->copy();
    const int before = itemsOf(project).size();
    clipboard->paste();
    EXPECT_EQ(itemsOf(project).size(), before);
    // Back to the project view; outside it the cases below would make nothing whatever their data
    // held.
    window->showingTotalView = true;

    // Item data from elsewhere: URIs of another store, of a project, garbage, repeated ones.
    struct Case
    {
        const char* name;
        QByteArray bytes;
        int made;
    };
    TODOItemDataType foreign;
    foreign.sourceList = other->objectID();
    // Of the five references just one names an item of this store, and it is there twice. It must
    // be pasted once, hence the 1 expected for this case.
    foreign.items = {QUrl(QStringLiteral("x-quexel-store://another-store/TODOItem/p1")), project->objectID(),
                     QUrl(QStringLiteral("file:///etc/passwd")), item->objectID(), item->objectID()};
    const Case cases[] = {
        {"foreign and repeated references", foreign.encoded(), 1},
        {"not of the format", QByteArrayLiteral("\x82\x01\x02"), 0},
        {"empty", QByteArray(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* data = new QMimeData;
        data->setData(TODOItemDataType::kMimeType, c.bytes);
        // Text accompanies the item data in each case. The two cases that expect 0 show that
        // unreadable or empty item data does not make the paste fall back to the text.
        data->setText(QStringLiteral("never an item"));
        QGuiApplication::clipboard()->setMimeData(data);
        // Counted anew in each round, because the first case adds an item.
        const int count = itemsOf(project).size();
        clipboard->paste();
        EXPECT_EQ(itemsOf(project).size(), count + c.made);
    }
}

// Nothing the clipboard holds is ever written to a log.
TEST_F(ItemClipboardTest, ClipboardContentsAreNeverLogged)
{
    // Static because a Qt message handler is a plain function pointer: the lambda cannot capture,
    // so it needs a list it can reach without doing so.
    static QStringList logged;
    // Turns on debug output for the logging categories, so that messages normally suppressed are
    // recorded as well.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& message) {
        logged.append(message);
    });
    TODOItem* item = syncedItem(QStringLiteral("Secret plan"), 1, 300);
    select(project, 1, {item});
    clipboard->cut();
    select(other, 0, {});
    clipboard->paste();
    QGuiApplication::clipboard()->setText(QStringLiteral("Private note"));
    clipboard->paste();
    // Put back before the loop, so that no message can be appended to the list while it is being
    // walked.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    for (const QString& message : logged) {
        EXPECT_FALSE(message.contains(QStringLiteral("Secret plan"))) << message.toStdString();
        EXPECT_FALSE(message.contains(QStringLiteral("Private note"))) << message.toStdString();
        // The item's reference counts as clipboard content too, not just its name.
        EXPECT_FALSE(message.contains(item->objectID().toString())) << message.toStdString();
    }
}

// The server ends holding the item in the second project: the copy uploads as a new item there, and
// the cut item is trashed in the first.
TEST_F(ItemClipboardTest, ACutAndPasteBetweenProjectsReachesTheServer)
{
    goOnline();
    const QString first = fakeserver::FakeSyncServer::projectUri(project->id_());
    const QString second = fakeserver::FakeSyncServer::projectUri(other->id_());
    server.items().seed(serverItem(project->id_(), QStringLiteral("Move me")));
    // Pulled from the server instead of made locally, so both sides start out with the same item.
    TODOItem* item = pullItem(server.items().objects().first().value(QStringLiteral("id")).toInteger());
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->list(), project);

    select(project, item->quadrant(), {item});
    clipboard->cut();
    select(other, 2, {});
    clipboard->paste();
    settle();
    // Each round sends what is marked as modified and waits until no request is under way before
    // the next one starts.
    for (int tick = 0; tick < 3; ++tick) {
        loop->sendModifiedItems();
        ASSERT_TRUE(testsupport::waitUntil([&] { return rest->syncingObjectsCount() == 0; }));
    }
    ASSERT_TRUE(testsupport::waitUntil([&] {
        int inSecond = 0;
        int trashedInFirst = 0;
        for (const QJsonObject& object : server.items().objects()) {
            const QString list = object.value(QStringLiteral("projects")).toArray().first().toString();
            if (list == second && object.value(QStringLiteral("state")).toInt() == 0)
                ++inSecond;
            if (list == first && object.value(QStringLiteral("state")).toInt() == 2)
                ++trashedInFirst;
        }
        // Exactly one of each is required, so a copy uploaded twice fails as surely as one that
        // never arrives.
        return inSecond == 1 && trashedInFirst == 1;
    }));
    // Lets the remaining requests finish, so that the store is not compared with the server
    // halfway through a sync.
    testsupport::waitUntil([&] { return rest->syncingObjectsCount() == 0; });
    const QList<TODOItem*> pasted = itemsOf(other);
    ASSERT_EQ(pasted.size(), 1);
    EXPECT_EQ(pasted.first()->name(), QStringLiteral("Move me"));
    // A copy starts with server ID 0; a positive one shows that the server's answer has reached
    // the local item.
    EXPECT_GT(pasted.first()->serverID(), 0);
    EXPECT_EQ(pasted.first()->quadrant(), 2);
    expectStoreEqualsServer();
}

} // namespace
