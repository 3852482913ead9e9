// The window's item commands on the real quadrant tables: a quick add typed into its row, the Edit
// menu acting on the items of a focused quadrant and on the text of a focused field, and the
// Delete key with nothing selected opening the restore sheet, and a screen capture into the active
// quadrant, or files chosen for it; rows dragged with the mouse.
#include "tests/ui_lists/QuadrantTablesFixture.h"
#include "tests/shell/WindowMenus.h"
#include "tests/support/MouseDrag.h"
#include "tests/support/ScriptedScreenCapture.h"

#include "ui/lists/UndeleteViewController.h"
#include "ui/main/ItemAdder.h"
#include "ui/main/MainWindowItemCommands.h"
#include "ui/main/QXSearchField.h"
#include "ui/main/TODOItemDataType.h"

#include <QClipboard>
#include <QDrag>
#include <QDragEnterEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>

namespace {

class QuadrantItemCommandsTest : public QuadrantTablesFixture
{
protected:
    // A command of the menu bar's Edit or Item menu, clicked with the mouse; what stood in the way.
    QString clickEdit(const QString& name) const { return shelltest::clickMenuBarCommand(*window, QStringLiteral("editMenu"), name); }
    QString clickItem(const QString& name) const { return shelltest::clickMenuBarCommand(*window, QStringLiteral("itemMenu"), name); }
    // The open editor of a row (closed ones are only hidden until the event loop deletes them).
    QLineEdit* rowEditor(int quadrant) const
    {
        for (QLineEdit* editor : table(quadrant).viewport()->findChildren<QLineEdit*>())
            if (editor->isVisible())
                return editor;
        return nullptr;
    }
    // The key reaches the row's field; the field is closed on the next turn of the event loop.
    void pressInRow(int quadrant, Qt::Key key)
    {
        QPointer<QLineEdit> editor = rowEditor(quadrant);
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, key);
        ASSERT_TRUE(testsupport::waitUntil([&] { return !editor || !editor->isVisible(); }));
        scheduler.advance(std::chrono::milliseconds(0)); // what the end of the typing queued
    }
    QPoint belowRows(int quadrant) const
    {
        QWidget* rows = table(quadrant).viewport();
        return QPoint(rows->width() / 2, rows->height() - 5);
    }
};

TEST_F(QuadrantItemCommandsTest, AQuickAddIsTypedIntoItsRowAndReturnOnAnEmptyRowEndsTheRun)
{
    defaults.setValue(QString::fromLatin1(ItemAdder::kAddNewItemsToTopKey), false);
    startWithTables();
    addItem(QStringLiteral("Milk"), 0, 0);
    rearrange();

    QTest::mouseDClick(table(0).viewport(), Qt::LeftButton, {}, belowRows(0));
    ASSERT_NE(rowEditor(0), nullptr) << "a double click below the rows opens a new row";
    QTest::keyClicks(rowEditor(0), QStringLiteral("Tea"));
    pressInRow(0, Qt::Key_Return);
    ASSERT_EQ(shownNames(0), (QStringList{"Milk", "Tea", ""}));
    auto* tea = static_cast<TODOItem*>(items(0).objectAt(1));
    EXPECT_EQ(tea->index(), -100);
    EXPECT_FALSE(rest->itemLoop()->isBlocked(tea)) << "sent once titled";
    ASSERT_NE(rowEditor(0), nullptr) << "Return opened the next row";

    pressInRow(0, Qt::Key_Return);
    EXPECT_EQ(shownNames(0), (QStringList{"Milk", "Tea"})) << "the empty row goes";
    EXPECT_EQ(rowEditor(0), nullptr);
    EXPECT_EQ(items(0).selectedObjects(), QList<ManagedObject*>{tea});
    EXPECT_EQ(context->fetchObjects<TODOItem>(FetchRequest(TODOItem::entityName())).size(), 2);

    // One quick add is one undo step.
    window->undo();
    rearrange();
    EXPECT_EQ(shownNames(0), (QStringList{"Milk"}));
}

TEST_F(QuadrantItemCommandsTest, TheEditMenuActsOnTheItemsOfAFocusedQuadrantAndOnTheTextOfAFocusedField)
{
    startWithTables();
    TODOItem* milk = addItem(QStringLiteral("Milk"), 1, 10);
    addItem(QStringLiteral("Eggs"), 1, 5);
    rearrange();
    QClipboard* clipboard = QGuiApplication::clipboard();

    // A quadrant with the focus: its selected items go onto the clipboard.
    QTest::mouseClick(table(1).viewport(), Qt::LeftButton, {}, rowRect(1, 0).center());
    QTest::keyClick(&table(1), Qt::Key_C, Qt::ControlModifier);
    std::optional<TODOItemDataType> copied = TODOItemDataType::read(*clipboard->mimeData());
    ASSERT_TRUE(copied.has_value());
    EXPECT_EQ(copied->items, QList<QUrl>{milk->objectID()});

    // A text field with the focus copies its own text; the items stay where they are.
    QXSearchField* search = window->searchField();
    search->setFocus();
    search->setText(QStringLiteral("bread"));
    search->selectAll();
    ASSERT_EQ(clickEdit(QStringLiteral("cutAction")), QString());
    EXPECT_EQ(clipboard->text(), QStringLiteral("bread"));
    EXPECT_FALSE(TODOItemDataType::read(*clipboard->mimeData()).has_value());
    EXPECT_TRUE(search->text().isEmpty());
    EXPECT_EQ(shownNames(1), (QStringList{"Milk", "Eggs"}));

    // Nothing is pasted while no quadrant has the focus.
    clipboard->setText(QStringLiteral("Call Bo"));
    window->projectList().widget()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(search->text(), QString());
    EXPECT_EQ(context->fetchObjects<TODOItem>(FetchRequest(TODOItem::entityName())).size(), 2);

    // In a quadrant, a clipboard of text only makes an item of it there.
    QTest::mouseClick(table(3).viewport(), Qt::LeftButton, {}, belowRows(3));
    ASSERT_EQ(window->activeQuadrant(), 3);
    ASSERT_EQ(clickEdit(QStringLiteral("pasteAction")), QString());
    EXPECT_EQ(shownNames(3), (QStringList{"Call Bo"}));
}

TEST_F(QuadrantItemCommandsTest, TheDeleteKeyTrashesTheSelectedItemsOrOpensTheRestoreSheet)
{
    startWithTables();
    TODOItem* milk = addItem(QStringLiteral("Milk"), 2, 10);
    rearrange();
    QTest::mouseClick(table(2).viewport(), Qt::LeftButton, {}, rowRect(2, 0).center());
    QTest::keyClick(&table(2), Qt::Key_Delete); // the confirmation's first button: OK
    EXPECT_EQ(milk->state(), 2);
    EXPECT_EQ(alerts.messages(), QStringList{"Confirm item deletion"});
    EXPECT_TRUE(shownNames(2).isEmpty());

    QTest::keyClick(&table(2), Qt::Key_Delete);
    auto* sheet = window->findChild<UndeleteViewController*>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->items(), QList<TODOItem*>{milk});
    sheet->closeSheet();
}

// "Edit Title" opens the title of the active quadrant's selected item, keeping the selection; with
// nothing selected, or outside the quadrants, nothing opens.
TEST_F(QuadrantItemCommandsTest, EditTitleOpensTheSelectedRowOfTheActiveQuadrant)
{
    startWithTables();
    addItem(QStringLiteral("Milk"), 1, 10);
    addItem(QStringLiteral("Eggs"), 1, 5);
    rearrange();
    const QString editTitle = QStringLiteral("editSelectedRowAction");

    QTest::mouseClick(table(1).viewport(), Qt::LeftButton, {}, belowRows(1));
    ASSERT_EQ(window->activeQuadrant(), 1);
    items(1).setSelectionIndexes({});
    clickItem(editTitle);
    EXPECT_EQ(rowEditor(1), nullptr) << "no selected row";

    items(1).setSelectionIndexes({1});
    ASSERT_EQ(clickItem(editTitle), QString());
    QLineEdit* editor = rowEditor(1);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("Eggs"));
    EXPECT_EQ(items(1).selectionIndexes(), QList<int>{1});
    pressInRow(1, Qt::Key_Escape);

    QTest::mouseClick(window->findChild<QToolButton*>(QStringLiteral("panelSegment0")), Qt::LeftButton); // the inbox
    ASSERT_TRUE(window->isShowingInbox());
    clickItem(editTitle);
    EXPECT_EQ(rowEditor(1), nullptr);
}

// A team feature: the picture is uploaded as a file of the item.
TEST_F(QuadrantItemCommandsTest, AddScreenshotCapturesIntoTheActiveQuadrantForTeamsOnly)
{
    ScriptedScreenCapture capture;
    startWithTables();
    QTest::mouseClick(table(2).viewport(), Qt::LeftButton, {}, belowRows(2));
    const QString screenshot = QStringLiteral("addScreenshotMenu");
    EXPECT_NE(clickEdit(screenshot), QString()) << "off without a team";
    EXPECT_EQ(capture.askedCount(), 0);

    collaboration = true;
    ASSERT_EQ(clickEdit(screenshot), QString());
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(capture.answer({picture}));
    ASSERT_EQ(items(2).count(), 1);
    EXPECT_EQ(static_cast<TODOItem*>(items(2).objectAt(0))->icon(), QuadrantView::kScreenshotIcon);
}

TEST_F(QuadrantItemCommandsTest, AddFilesMakesAnItemOfEachChosenFileInTheActiveQuadrant)
{
    QList<QUrl> chosen{QUrl::fromLocalFile(folder.file(QStringLiteral("plan.pdf"))),
                       QUrl::fromLocalFile(folder.file(QStringLiteral("notes.txt")))};
    chooseFiles = [&chosen] { return chosen; };
    startWithTables();
    QTest::mouseClick(table(1).viewport(), Qt::LeftButton, {}, belowRows(1));
    ASSERT_EQ(clickEdit(QStringLiteral("addFileMenu")), QString());
    // Each new item stands where new items are set to go (below the last row here), linked to its file.
    EXPECT_EQ(shownNames(1), (QStringList{"plan.pdf", "notes.txt"}));
    EXPECT_EQ(static_cast<TODOItem*>(items(1).objectAt(1))->macResourceURL(), chosen[1].toString());

    chosen.clear(); // cancelled
    ASSERT_EQ(clickEdit(QStringLiteral("addFileMenu")), QString());
    EXPECT_EQ(items(1).count(), 2);
}

// Rows dragged with the mouse are held out of merges while they travel and land between the rows
// where they are let go; content that makes no item is refused.
TEST_F(QuadrantItemCommandsTest, DraggedRowsAreHeldWhileTheyTravelAndLandWhereLetGo)
{
    startWithTables();
    addItem(QStringLiteral("A"), 0, 30);
    addItem(QStringLiteral("B"), 0, 20);
    addItem(QStringLiteral("C"), 0, 10);
    rearrange();
    const auto deliver = [](QuadrantView& target, const QPoint& at, const QMimeData* data) {
        QDragEnterEvent enter(at, Qt::MoveAction | Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target.viewport(), &enter);
        QDropEvent drop(QPointF(at), Qt::MoveAction | Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target.viewport(), &drop);
        return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
    };
    bool heldWhileTravelling = false;
    Qt::DropAction ended = Qt::IgnoreAction;
    tables->setDragPerformer([&](QDrag& drag) {
        heldWhileTravelling = rest->hasObjectsBeingEditing();
        ended = deliver(table(0), rowRect(0, 0).center() - QPoint(0, 3), drag.mimeData()); // above A
        return ended;
    });
    const QPoint start = rowRect(0, 2).center();
    testsupport::dragWithTheMouse(*table(0).viewport(), start, {start + QPoint(0, 12), start + QPoint(0, 40)});
    EXPECT_TRUE(heldWhileTravelling);
    EXPECT_FALSE(rest->hasObjectsBeingEditing()) << "let go when the drag ended";
    EXPECT_EQ(ended, Qt::MoveAction);
    EXPECT_EQ(shownNames(0), (QStringList{"C", "A", "B"}));

    QMimeData address;
    address.setText(QStringLiteral("anna@example.org"));
    EXPECT_EQ(deliver(table(1), QPoint(5, 5), &address), Qt::IgnoreAction);
    EXPECT_TRUE(shownNames(1).isEmpty());
}

} // namespace
