/*
 * Exercises drag and drop between the quadrants of the shown project, from the inbox, from another
 * project and from other programs. Most tests pack rows with dragData() and feed the result to
 * acceptDrop(), or build the MIME data by hand to reach cases a drag would not produce. The
 * outcome is read from the items' index, quadrant and state and from the window's lists, which run
 * from the highest index down. Lists are rearranged before they are read, and settle() comes
 * before an undo so that the step to take back is complete.
 */
#include "ui_main/ItemCommandsFixture.h"

#include "exchange/DropFolder.h"
#include "exchange/DroppedContentHandler.h"
#include "exchange/FileDropHandler.h"
#include "exchange/FileUploadQueue.h"
#include "exchange/MailDropHandler.h"
#include "exchange/NoMailClientBridge.h"
#include "exchange/UploadQuestions.h"
#include "exchange/WebPageTitleFetcher.h"
#include "model/ItemFile.h"
#include "model/TagManager.h"
#include "ui/lists/QuadrantDragAndDrop.h"
#include "ui/lists/QuadrantDropTarget.h"
#include "ui/main/TODOItemDataType.h"

#include <QColor>
#include <QFile>
#include <QNetworkAccessManager>

namespace {

// Dropped files are never uploaded here.
class NoUploads : public UploadQuestions, public FileUploadQueue
{
public:
    // Answering no to the questions keeps the handlers on their path without an upload;
    // uploadURLFile() does nothing and does not call its completion function either.
    bool askUploadFile(const QString&) override { return false; }
    bool askUploadBigFile(const QString&, qint64) override { return false; }
    bool askLinkUploadedMessage() override { return false; }
    void uploadURLFile(const QString&, const DroppedItemPtr&, std::function<void()>) override {}
};

class QuadrantDragAndDropTest : public ItemCommandsFixture
{
protected:
    void SetUp() override
    {
        ItemCommandsFixture::SetUp();
        other = addProject(QStringLiteral("Work"));
        // Rearranging inside a quadrant needs manual order, so it is on by default here; the test
        // of the other mode switches it off itself.
        setManualOrder(true);
        dragAndDrop = std::make_unique<QuadrantDragAndDrop>(services, *adder, *suggestion, &foreignContent);
    }

    void TearDown() override
    {
        // Built from the base fixture's services, adder and suggestion, so it goes before the base
        // class takes those down.
        dragAndDrop.reset();
        ItemCommandsFixture::TearDown();
    }

    QList<TODOItem*> quadrantWith(int quadrant, const QList<int>& indices, TODOList* in = nullptr)
    {
        QList<TODOItem*> items;
        for (int index : indices)
            items.append(syncedItem(QStringLiteral("q%1 %2").arg(quadrant).arg(index), quadrant, index, in));
        // Brings the list up to date with the new items. With no indices this still matters: it
        // clears out rows trashed since the list was last arranged.
        window->list(quadrant).rearrangeObjects();
        return items;
    }

    // Drags rows of a quadrant of the shown project and drops them above `row` of `target`.
    bool drag(int source, const QList<int>& rows, int target, int row)
    {
        // Rows are positions in the list as shown now, so the source quadrant must be arranged
        // before this call.
        std::unique_ptr<QMimeData> data(dragAndDrop->dragData(source, rows));
        return dragAndDrop->acceptDrop(target, row, *data, source);
    }

    static QList<int> indicesOf(const QList<TODOItem*>& items)
    {
        QList<int> indices;
        for (const TODOItem* item : items)
            indices.append(item->index());
        return indices;
    }

    QList<int> shownIndices(int quadrant)
    {
        window->list(quadrant).rearrangeObjects();
        return indicesOf(ItemLists::arrangedItems(window->list(quadrant)));
    }

    TODOList* other = nullptr;
    // The order of these members matters: uploads, dropFolder and network are used to build the
    // handlers, those build foreignContent, and dragAndDrop is given its address. Each is declared
    // after what it depends on, and so destroyed before it.
    NoUploads uploads;
    testsupport::TempFolder dropFolder;
    QNetworkAccessManager network;
    FileDropHandler files{uploads, uploads};
    MailDropHandler mail{DropFolder(dropFolder.path()), uploads, uploads, std::make_shared<NoMailClientBridge>()};
    WebPageTitleFetcher pages{network};
    DroppedContentHandler foreignContent{files, mail, pages};
    std::unique_ptr<QuadrantDragAndDrop> dragAndDrop;
};

TEST_F(QuadrantDragAndDropTest, DroppedRowsTakeTheirPlaceBetweenTheNeighbours)
{
    struct Case
    {
        const char* name;
        QList<int> source;  // quadrant 0
        QList<int> dragged; // rows of quadrant 0
        int target;         // quadrant 0 or 2
        QList<int> others;  // quadrant 2 before the drop
        int row;
        QList<int> expected; // the target's indices, top first
    };
    // Between two rows the first index is halfway, fractions dropped: 300 and 200 give 250, 7 and
    // 4 give 5. Above the top row the block counts down to just over it, so three above 700 become
    // 703, 702, 701. Below the last row it starts 1000 lower, 200 - 1000 = -800, and goes down by
    // one. An empty quadrant starts at 0.
    const Case cases[] = {
        {"row 0 of 500/400/300/200 above row 3", {500, 400, 300, 200}, {0}, 0, {}, 3, {400, 300, 250, 200}},
        {"two after a last row of 200", {900, 800}, {0, 1}, 2, {500, 200}, 2, {500, 200, -800, -801}},
        {"three at the top of 700", {30, 20, 10}, {0, 1, 2}, 2, {700, 600}, 0, {703, 702, 701, 700, 600}},
        {"into an empty quadrant", {30, 20, 10}, {0, 1, 2}, 2, {}, 0, {0, -1, -2}},
        {"between 7 and 4", {100}, {0}, 2, {7, 4}, 1, {7, 5, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (TODOItem* item : localItems())
            item->setState(2); // a clean project for each case
        quadrantWith(0, c.source);
        quadrantWith(2, c.others);
        ASSERT_TRUE(drag(0, c.dragged, c.target, c.row));
        EXPECT_EQ(shownIndices(c.target), c.expected);
        // The active quadrant and the selection are checked after queued work due at once has run.
        passMilliseconds(0);
        EXPECT_EQ(window->active, c.target);
        EXPECT_EQ(window->list(c.target).selectionIndexes().size(), c.dragged.size()) << "the moved rows end up selected";
    }
}

TEST_F(QuadrantDragAndDropTest, RearrangingWithinAQuadrantNeedsTheManualOrder)
{
    QList<TODOItem*> items = quadrantWith(1, {300, 200, 100});
    settle();
    undo()->removeAllActions();
    // Row 1 dropped above row 1 moves nothing, so it is refused before the question about the
    // sorting mode could come up.
    EXPECT_FALSE(drag(1, {1}, 1, 1)) << "dropped onto its own place";
    EXPECT_TRUE(alerts->shown.isEmpty());

    setManualOrder(false);
    // The second button declines the switch to manual sorting, so the drop is refused and the
    // indices stay as they were.
    alerts->answers = {AlertPresenter::kSecondButton};
    EXPECT_FALSE(drag(1, {0}, 1, 3));
    EXPECT_EQ(alerts->messages(), QStringList{QStringLiteral("Switch to Manual Sorting Mode?")});
    EXPECT_EQ(indicesOf(items), (QList<int>{300, 200, 100}));

    // Another quadrant takes the items in any order: indices from the drop place, not renumbered.
    quadrantWith(3, {50});
    // The sorting mode has changed since the list was arranged. The shown order is copied before
    // the drag, because the rows leave this list with the drop.
    window->list(1).rearrangeObjects();
    const QList<TODOItem*> shown = ItemLists::arrangedItems(window->list(1));
    ASSERT_TRUE(drag(1, {0, 1}, 3, 1));
    EXPECT_EQ(shown[0]->quadrant(), 3);
    // Dropped below the only row, 50: 50 - 1000 = -950, then one less for the second item.
    EXPECT_EQ(indicesOf({shown[0], shown[1]}), (QList<int>{-950, -951}));
    settle();
    EXPECT_EQ(shown[0]->edited_since(), 1) << "sent like any edit";

    // One undo step takes the whole drop back.
    undo()->undo();
    settle();
    EXPECT_EQ(items[0]->quadrant(), 1);
    EXPECT_EQ(indicesOf(items), (QList<int>{300, 200, 100}));
}

TEST_F(QuadrantDragAndDropTest, InboxItemsJoinTheShownProjectAtTheTop)
{
    quadrantWith(2, {400, 300});
    TODOItem* inboxItem = nullptr;
    rest->processPendingChangesDisablingRegistrationWithBlock([&] {
        inboxItem = document->newItemForProject(nullptr, QStringLiteral("From the inbox"));
        inboxItem->setState(0);
        inboxItem->setIndex(-7);
    });
    TODOItemDataType data;
    data.sourceList = TODOItemDataType::kInboxList;
    data.items = {inboxItem->objectID()};
    data.rowIndexes = QList<int>{0};
    QMimeData mime;
    data.writeTo(mime);
    // Row 2 lies below both existing rows, so landing first shows that the row is ignored for
    // inbox items. The source is nullopt because the inbox is not a quadrant.
    ASSERT_TRUE(dragAndDrop->acceptDrop(2, 2, mime, std::nullopt));
    EXPECT_EQ(inboxItem->list(), project);
    EXPECT_EQ(inboxItem->quadrant(), 2);
    EXPECT_EQ(inboxItem->state(), 0) << "nothing is trashed";
    EXPECT_EQ(window->rows(2).first(), QStringLiteral("From the inbox")) << "at the top, whatever the drop row";
    EXPECT_GT(inboxItem->index(), 400);
}

// Dragged from project A while project B shows: A keeps the dragged item in its trash, B gets a
// copy with a new identity, the tags, and the original's files.
TEST_F(QuadrantDragAndDropTest, ItemsFromAnotherProjectAreCopiedAndTrashedThere)
{
    TODOItem* done = syncedItem(QStringLiteral("Done elsewhere"), 1, 300, other);
    TODOItem* open = syncedItem(QStringLiteral("Open elsewhere"), 1, 200, other);
    rest->processPendingChangesDisablingRegistrationWithBlock([&] {
        done->setCompletionPercentage(100);
        done->setState(1);
        // One below the limit: 99 % must leave the copy open, while the 100 % item's copy is
        // completed.
        open->setCompletionPercentage(99);
        done->addTagsObject(TagManager::sharedInstance().getItemTagForName(QStringLiteral("home"), context));
        document->newFileForItem(done)->setIdd(31);
    });
    window->showProject(other);
    // Row numbers refer to the project on show, so the data is packed while the other project is
    // still displayed. After the switch, the source list stored in the data is what tells the drop
    // where the items came from.
    std::unique_ptr<QMimeData> data(dragAndDrop->dragData(1, {0, 1}));
    window->showProject(project); // hovering over the project list selected the other project
    settle();
    // Empties the undo stack, so that the undo further down can take back nothing but the drop.
    undo()->removeAllActions();
    ASSERT_TRUE(dragAndDrop->acceptDrop(3, 0, *data, 1));

    EXPECT_EQ(done->list(), other);
    EXPECT_EQ(done->state(), 2);
    EXPECT_EQ(open->state(), 2);
    const QList<TODOItem*> copies = ItemLists::arrangedItems(window->list(3));
    ASSERT_EQ(copies.size(), 2);
    // The copies are told apart by name, so the test does not depend on the order in which they
    // land.
    TODOItem* doneCopy = copies[0]->name() == done->name() ? copies[0] : copies[1];
    TODOItem* openCopy = doneCopy == copies[0] ? copies[1] : copies[0];
    EXPECT_EQ(doneCopy->list(), project);
    // No server ID and no version value: the copy starts as an item new to the server and is
    // linked to the original through copiedFromID alone.
    EXPECT_EQ(doneCopy->serverID(), 0);
    EXPECT_FALSE(doneCopy->hasValueAt(TODOItem::versionIDAttribute));
    EXPECT_NE(doneCopy->id_(), done->id_());
    EXPECT_EQ(doneCopy->copiedFromID(), done->serverID());
    EXPECT_EQ(doneCopy->getTagNames(), QStringList{QStringLiteral("home")});
    EXPECT_EQ(doneCopy->files().size(), 1) << "the files go with the item";
    EXPECT_TRUE(done->files().isEmpty());
    EXPECT_EQ(doneCopy->state(), 1) << "completed above 99 %";
    EXPECT_EQ(openCopy->state(), 0);
    EXPECT_EQ(doneCopy->quadrant(), 3);

    settle();
    undo()->undo();
    settle();
    // Undo restores the state each original had before, completed or open, rather than reopening
    // both.
    EXPECT_EQ(done->state(), 1);
    EXPECT_EQ(open->state(), 0);
    EXPECT_EQ(doneCopy->state(), 2) << "the copy goes to the trash, as the server hears";
    EXPECT_EQ(done->files().size(), 1) << "and the files come back to the original";
}

TEST_F(QuadrantDragAndDropTest, DropsThatPlaceNothingAreRefused)
{
    TODOItem* item = quadrantWith(1, {300}).first();
    struct Case
    {
        const char* name;
        TODOItemDataType data;
        std::optional<int> source;
    };
    TODOItemDataType noSource;
    noSource.items = {item->objectID()};
    TODOItemDataType foreign;
    foreign.sourceList = other->objectID();
    // Three kinds of reference that lead to no item here: one from another store, one that names a
    // project instead of an item, and a web address.
    foreign.items = {QUrl(QStringLiteral("x-quexel-store://another-store/TODOItem/p1")), other->objectID(),
                     QUrl(QStringLiteral("https://example.com/"))};
    TODOItemDataType notAQuadrant;
    notAQuadrant.sourceList = project->objectID();
    notAQuadrant.items = {item->objectID()};
    notAQuadrant.rowIndexes = QList<int>{0};
    const Case cases[] = {
        {"no source list", noSource, 1},
        {"references to nothing of this store", foreign, 1},
        {"from the shown project but not from a quadrant", notAQuadrant, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QMimeData mime;
        c.data.writeTo(mime);
        EXPECT_FALSE(dragAndDrop->acceptDrop(2, 0, mime, c.source));
    }
    QMimeData garbage;
    // The right MIME type with unreadable bytes: the drop must be refused when decoding fails, not
    // just when the format is absent.
    garbage.setData(TODOItemDataType::kMimeType, QByteArrayLiteral("not an archive"));
    EXPECT_FALSE(dragAndDrop->acceptDrop(2, 0, garbage, 1));
    EXPECT_EQ(item->quadrant(), 1);
    EXPECT_EQ(item->state(), 0);
}

TEST_F(QuadrantDragAndDropTest, WhereDropsMayLand)
{
    quadrantWith(0, {300, 200});
    QMimeData items;
    // An archive without items is enough, as the proposal is made from the format alone; whether
    // the items can be placed is decided in acceptDrop().
    items.setData(TODOItemDataType::kMimeType, TODOItemDataType().encoded());
    QMimeData file;
    file.setUrls({QUrl::fromLocalFile(dropFolder.file(QStringLiteral("a.txt")))});
    QMimeData text;
    text.setText(QStringLiteral("Buy milk"));
    using Proposal = QuadrantDragAndDrop::DropProposal;
    const auto proposal = [&](int row, bool onto, const QMimeData& data, Qt::DropActions allowed) {
        const Proposal p = dragAndDrop->validateDrop(0, row, onto, data, allowed);
        return QPair<int, int>(int(p.action), p.row);
    };
    const QPair<int, int> refused(int(Qt::IgnoreAction), -1);
    EXPECT_EQ(proposal(1, true, items, Qt::MoveAction), refused) << "onto a row";
    // With two rows, 2 is the last valid gap, the one below the last row; 3 is past it.
    EXPECT_EQ(proposal(3, false, items, Qt::MoveAction), refused) << "beyond the end";
    EXPECT_EQ(proposal(1, false, items, Qt::MoveAction), (QPair<int, int>(int(Qt::MoveAction), 1)));
    defaults->setValue(QString::fromLatin1(ItemAdder::kAddNewItemsToTopKey), false);
    // Foreign content ignores the hovered row 1 and goes where new items are set to go: gap 2, the
    // end, with the setting off, and 0 with it on. For a file, a link is preferred to a copy where
    // the source allows both.
    EXPECT_EQ(proposal(1, false, file, Qt::CopyAction | Qt::LinkAction), (QPair<int, int>(int(Qt::LinkAction), 2)));
    EXPECT_EQ(proposal(1, false, file, Qt::CopyAction | Qt::MoveAction), (QPair<int, int>(int(Qt::CopyAction), 2)));
    defaults->setValue(QString::fromLatin1(ItemAdder::kAddNewItemsToTopKey), true);
    EXPECT_EQ(proposal(1, false, text, Qt::CopyAction), (QPair<int, int>(int(Qt::MoveAction), 0)));
}

// Other programs' content becomes items of the quadrant through the data exchange's handlers.
TEST_F(QuadrantDragAndDropTest, ContentOfOtherProgramsBecomesItems)
{
    defaults->setValue(QString::fromLatin1(ItemAdder::kAddNewItemsToTopKey), true);
    quadrantWith(1, {300});
    RecordedEvents events(folder.file(QStringLiteral("events.log")));

    QMimeData text;
    text.setText(QStringLiteral("Buy milk"));
    EXPECT_TRUE(dragAndDrop->acceptDrop(1, 1, text, std::nullopt));
    EXPECT_EQ(window->rows(1).first(), QStringLiteral("Buy milk"));

    QFile dropped(dropFolder.file(QStringLiteral("Quarterly report.pdf")));
    ASSERT_TRUE(dropped.open(QIODevice::WriteOnly));
    dropped.write("%PDF");
    // Closed before the drop, so that the contents are on disk when the handler looks at the file.
    dropped.close();
    QMimeData file;
    file.setUrls({QUrl::fromLocalFile(dropped.fileName())});
    EXPECT_TRUE(dragAndDrop->acceptDrop(1, 0, file, std::nullopt));
    TODOItem* fileItem = ItemLists::arrangedItems(window->list(1)).first();
    EXPECT_EQ(fileItem->name(), QStringLiteral("Quarterly report"));
    EXPECT_EQ(QUrl(fileItem->macResourceURL()).toLocalFile(), dropped.fileName());

    QMimeData colour;
    colour.setColorData(QColor(Qt::red));
    // Taken after the text and the file have become rows, so it covers the two drops that must add
    // nothing.
    const int before = window->rows(1).size();
    EXPECT_TRUE(dragAndDrop->acceptDrop(1, 0, colour, std::nullopt)) << "accepted, and nothing made";
    QMimeData address;
    address.setText(QStringLiteral("anna@example.org"));
    EXPECT_FALSE(dragAndDrop->acceptDrop(1, 0, address, std::nullopt)) << "a bare address is refused";
    EXPECT_EQ(window->rows(1).size(), before);
    // Three events for four drops: the colour is recorded although it made no item, the refused
    // address is not.
    EXPECT_EQ(events.names(), (QStringList{QStringLiteral("Drag"), QStringLiteral("Drag"), QStringLiteral("Drag")}));

    // A web page's item is made once the page has answered (here: it cannot be reached), after the
    // drop has returned.
    QMimeData page;
    page.setUrls({QUrl(QStringLiteral("http://127.0.0.1:9/plan"))});
    page.setText(QStringLiteral("The plan"));
    EXPECT_TRUE(dragAndDrop->acceptDrop(1, 0, page, std::nullopt));
    // acceptDrop() returns before the row exists, so the test waits for it. With the page out of
    // reach, the title falls back to the text that came with the drop.
    ASSERT_TRUE(testsupport::waitUntil([this] { return window->rows(1).contains(QStringLiteral("The plan")); }))
        << window->rows(1).join(", ").toStdString();
    EXPECT_EQ(window->rows(1).first(), QStringLiteral("The plan")) << "new items go to the top";
}

TEST_F(QuadrantDragAndDropTest, LongTitlesAreCutWithTheWholeTitleKeptAsNotes)
{
    QuadrantDropTarget target(services, *adder, 0);
    // 101 characters, one over the limit. The cut after 100 leaves a trailing space, which goes
    // before the dots are added, so the name is 99 letters and "...".
    const QString long101 = QString(99, QLatin1Char('a')) + QStringLiteral(" b");
    TODOItem* item = target.addItemWithTitle(long101, QStringLiteral("green_pen128.png"), std::nullopt, std::nullopt);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->name(), QString(99, QLatin1Char('a')) + QStringLiteral("..."));
    EXPECT_EQ(item->descriptionText(), long101);
    EXPECT_EQ(item->icon(), QStringLiteral("green_pen128.png"));
    EXPECT_EQ(item->list(), project);
    EXPECT_EQ(ItemLists::selectedItems(window->list(0)), QList<TODOItem*>{item});

    // Notes given are kept; a title is cut after a hundred characters as the user sees them, an
    // emoji being one.
    const QString pin = QString::fromUtf8("\xF0\x9F\x93\x8C");
    const QString emoji = QString(99, QLatin1Char('x')) + pin + QStringLiteral("tail");
    TODOItem* withNotes = target.addItemWithTitle(emoji, QString(), QStringLiteral("https://example.com"), QStringLiteral("Mine"));
    // The pin is the 100th visible character but takes two UTF-16 units. Counting units would cut
    // it in half; here it must survive whole, with "tail" dropped.
    EXPECT_EQ(withNotes->name(), QString(99, QLatin1Char('x')) + pin + QStringLiteral("..."));
    EXPECT_EQ(withNotes->descriptionText(), QStringLiteral("Mine"));
    EXPECT_EQ(withNotes->macResourceURL(), QStringLiteral("https://example.com"));

    settle();
    undo()->undo();
    settle();
    EXPECT_EQ(withNotes->state(), 2) << "one undo step trashes the dropped item";
    EXPECT_EQ(item->state(), 0);
}

TEST_F(QuadrantDragAndDropTest, DraggedItemsAreHeldWhileTheyTravel)
{
    QList<TODOItem*> items = quadrantWith(1, {300, 200});
    window->list(1).setSelectionIndexes({1});
    dragAndDrop->dragBegan(1);
    // The selected row is what gets held: row 1 is the item with index 200, and the other item
    // stays free.
    EXPECT_TRUE(rest->isObjectBeingEditing(items[1]));
    EXPECT_FALSE(rest->isObjectBeingEditing(items[0]));
    dragAndDrop->dragEnded();
    EXPECT_FALSE(rest->hasObjectsBeingEditing());

    std::unique_ptr<QMimeData> data(dragAndDrop->dragData(1, {1, 0, 7}));
    const std::optional<TODOItemDataType> read = TODOItemDataType::read(*data);
    ASSERT_TRUE(read);
    // The rows were passed as 1, 0, 7 and come back sorted, with the items in the same order. Row
    // 7 has no item, so the two lists can differ in length and must not be assumed to pair up.
    EXPECT_EQ(read->items, (QList<QUrl>{items[0]->objectID(), items[1]->objectID()}));
    EXPECT_EQ(read->rowIndexes, (QList<int>{0, 1, 7})) << "rows beyond the list stay in the rows";
    EXPECT_TRUE(read->isFrom(*project));
}

} // namespace
