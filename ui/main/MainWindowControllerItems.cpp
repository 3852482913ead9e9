// The menu commands on items: the Edit menu's Cut, Copy, Paste and Delete, adding items, and the
// Item menu. The commands themselves are the item commands' (MainWindowItemCommands).
#include "ui/main/MainWindowController.h"

#include "platform/Analytics.h"
#include "platform/widgets/MenuCommand.h"
#include "ui/main/ItemAdder.h"
#include "ui/main/ItemClipboard.h"
#include "ui/main/ItemCommands.h"
#include "ui/main/ItemPanel.h"
#include "ui/main/MainWindowItemCommands.h"
#include "ui/main/QuadrantsView.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>

namespace {

// A text field or text view with the focus does its own Cut, Copy and Paste.
bool textWidgetDid(const char* command)
{
    QWidget* focused = QApplication::focusWidget();
    if (!focused)
        return false;
    // The meta-object lists slots by full signature, so "cut" is looked up as "cut()". Qt's text
    // widgets declare these as slots, and the lookup includes base classes, so subclasses are
    // found too.
    const QByteArray signature = QByteArray(command) + "()";
    // Checked beforehand because invokeMethod prints a warning when the method does not exist.
    if (focused->metaObject()->indexOfSlot(signature.constData()) < 0)
        return false;
    // True means the slot was called, not that any text changed: Copy in a line edit with nothing
    // selected still counts as handled and does not go on to the items.
    return QMetaObject::invokeMethod(focused, command);
}

} // namespace

// Adds to the Edit menu and builds the Item menu. The Edit menu, its three add actions and
// m_itemCommands must exist already, since all of them are used here directly.
void MainWindowController::buildItemMenus()
{
    const auto add = [this](QMenu* menu, const QString& title, const QString& name, const QKeySequence& keys,
                            auto command, QAction* before = nullptr) {
        return addMenuCommand(menu, title, name, this, command, keys, before);
    };
    // Between Undo and Redo and the add commands.
    add(m_editMenu, QStringLiteral("Cut"), QStringLiteral("cutAction"), QKeySequence::Cut, [this] { cut(); }, m_addItemMenu);
    add(m_editMenu, QStringLiteral("Copy"), QStringLiteral("copyAction"), QKeySequence::Copy, [this] { copy(); }, m_addItemMenu);
    add(m_editMenu, QStringLiteral("Paste"), QStringLiteral("pasteAction"), QKeySequence::Paste, [this] { paste(); },
        m_addItemMenu);
    // The Delete key is the tables' own, so that text fields keep theirs.
    add(m_editMenu, QStringLiteral("Delete"), QStringLiteral("deleteAction"), QKeySequence(), [this] { deleteSelection(); },
        m_addItemMenu);
    // Inserted before the same action as the four commands above, but after them, so it lands
    // between Delete and the add command.
    m_editMenu->insertSeparator(m_addItemMenu);
    m_addItemMenu->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    connect(m_addItemMenu, &QAction::triggered, this, &MainWindowController::addTODOItem);
    connect(m_addScreenshotMenu, &QAction::triggered, this, &MainWindowController::addScreenshot);
    connect(m_addFileMenu, &QAction::triggered, this, &MainWindowController::addFile);
    connect(m_editMenu, &QMenu::aboutToShow, this, [this] {
        // Asked each time the menu opens, since the answer can change while the window lives. The
        // callback itself may be unset, so it is tested before it is called.
        m_addScreenshotMenu->setEnabled(m_services.hasCollaboration && m_services.hasCollaboration());
    });

    m_itemMenu = menuBar()->addMenu(QStringLiteral("&Item"));
    m_itemMenu->setObjectName(QStringLiteral("itemMenu"));
    // Quadrants count from 0 in code and from 1 in titles and keys: quadrant 2 becomes "Add Item
    // to Quadrant 3" with Ctrl+3, as Qt::Key_1 + 2 is Qt::Key_3.
    for (int quadrant = 0; quadrant < 4; ++quadrant)
        add(m_itemMenu, QStringLiteral("Add Item to Quadrant %1").arg(quadrant + 1),
            QStringLiteral("addItemToQuadrant%1Action").arg(quadrant + 1), QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key(Qt::Key_1 + quadrant))),
            [this, quadrant] { addTODOItemUsingShortcutsToQuadrant(quadrant); });
    // Collected for the aboutToShow handler below, which captures the list by value because this
    // local ends with the method.
    QList<QAction*> screenshots;
    for (int quadrant = 0; quadrant < 4; ++quadrant) {
        add(m_itemMenu, QStringLiteral("Add Files to Quadrant %1").arg(quadrant + 1),
            QStringLiteral("addFileToQuadrant%1Action").arg(quadrant + 1), QKeySequence(),
            [this, quadrant] { addFileToQuadrant(quadrant); });
        screenshots << add(m_itemMenu, QStringLiteral("Add Screenshot to Quadrant %1").arg(quadrant + 1),
                           QStringLiteral("addScreenshotToQuadrant%1Action").arg(quadrant + 1), QKeySequence(),
                           [this, quadrant] { addScreenshotToQuadrant(quadrant); });
    }
    // A screenshot is uploaded: a team feature.
    connect(m_itemMenu, &QMenu::aboutToShow, this, [this, screenshots] {
        for (QAction* screenshot : screenshots)
            screenshot->setEnabled(m_services.hasCollaboration && m_services.hasCollaboration());
    });
    add(m_itemMenu, QStringLiteral("New Item from Clipboard"), QStringLiteral("createTaskFromPasteboardAction"),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V), [this] {
            // The clipboard may offer no data, or data that yields no text; neither makes an item.
            if (const QMimeData* clip = QGuiApplication::clipboard()->mimeData())
                if (const QString text = ItemClipboard::stringFromPasteboard(*clip); !text.isEmpty())
                    m_itemCommands->commands().createTaskFromPasteboard(text);
        });
    // No key of its own: each list's table opens its current row with the edit key (F2).
    add(m_itemMenu, QStringLiteral("Edit Title"), QStringLiteral("editSelectedRowAction"), QKeySequence(),
        [this] { editSelectedRow(); });
    m_itemMenu->addSeparator();
    // The lambdas below keep a reference to this object rather than going through m_itemCommands
    // at each use, so it has to live as long as the menu's actions.
    ItemCommands& commands = m_itemCommands->commands();
    add(m_itemMenu, QStringLiteral("Mark as Completed"), QStringLiteral("markAsCompletedAction"),
        QKeySequence(Qt::CTRL | Qt::Key_D), [&commands] { commands.markSelectedItemsAsCompleted(); });
    // The same call as the Edit menu's Delete, but without that command's test for focus in the
    // quadrants.
    add(m_itemMenu, QStringLiteral("Move to Trash"), QStringLiteral("moveToTrashAction"),
        QKeySequence(Qt::CTRL | Qt::Key_Backspace), [&commands] { commands.markSelectedItemsAsDeleted(); });
    add(m_itemMenu, QStringLiteral("Star"), QStringLiteral("toggleStarAction"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
        [&commands] { commands.toggleStarForSelectedItems(); });
    add(m_itemMenu, QStringLiteral("Move to Top"), QStringLiteral("moveToTopAction"),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Up), [&commands] { commands.moveSelectedItemsToFringe(true); });
    add(m_itemMenu, QStringLiteral("Move to Bottom"), QStringLiteral("moveToBottomAction"),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Down), [&commands] { commands.moveSelectedItemsToFringe(false); });
    m_itemMenu->addSeparator();
    add(m_itemMenu, QStringLiteral("Copy Link"), QStringLiteral("copyLinkAction"), QKeySequence(Qt::CTRL | Qt::Key_L),
        [&commands] { commands.getLinkForItem(); });
    add(m_itemMenu, QStringLiteral("Copy Web Link"), QStringLiteral("copyWebLinkAction"),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L), [&commands] { commands.getWebLinkForItem(); });
    add(m_itemMenu, QStringLiteral("Item History"), QStringLiteral("showItemHistoryAction"), QKeySequence(),
        [this] { itemPanel().showItemHistory(); });
    // The key that the conversation's placeholder names.
    add(m_itemMenu, QStringLiteral("Go to Comment"), QStringLiteral("gotoCommentInputAction"),
        QKeySequence(Qt::CTRL | Qt::Key_R), [this] { gotoCommentInput(); });
    add(m_itemMenu, QStringLiteral("Print Conversation"), QStringLiteral("printConversationAction"), QKeySequence(),
        [this] { itemPanel().printConversation(); });
}

// The detail panel can only be toggled, so its state is tested first; an unconditional call would
// close a panel that is already open.
void MainWindowController::gotoCommentInput()
{
    takeKeyboardForTyping();
    // The input is in the detail panel, which opens first when it is closed.
    if (!isShowingDetail())
        toggleShowDetail();
    itemPanel().gotoCommentInput();
}

// Qt gives a widget in an inactive window the keyboard focus only once that window becomes active,
// so commands that lead to typing call this first.
void MainWindowController::takeKeyboardForTyping()
{
    if (!isActiveWindow())
        activateWindow();
}

bool MainWindowController::quadrantsHaveFocus() const
{
    const QWidget* focused = QApplication::focusWidget();
    // isAncestorOf is false for the widget itself, so the focus must be on something inside the
    // quadrants, such as a table or an editor in one.
    return focused && isShowingQuadrants() && m_quadrants->widget()->isAncestorOf(focused);
}

// The focused text widget gets the first chance, and the item clipboard acts only if there was
// none and the focus is in the quadrants. With the focus elsewhere nothing happens. Copy and paste
// follow the same order.
void MainWindowController::cut()
{
    if (!textWidgetDid("cut") && quadrantsHaveFocus())
        m_itemCommands->clipboard().cut();
}

void MainWindowController::copy()
{
    if (!textWidgetDid("copy") && quadrantsHaveFocus())
        m_itemCommands->clipboard().copy();
}

void MainWindowController::paste()
{
    if (!textWidgetDid("paste") && quadrantsHaveFocus())
        m_itemCommands->clipboard().paste();
}

// Acts only with the focus inside the quadrants, so choosing Delete while a field elsewhere has
// the keyboard leaves the selected items alone.
void MainWindowController::deleteSelection()
{
    if (quadrantsHaveFocus())
        m_itemCommands->commands().markSelectedItemsAsDeleted();
}

namespace {

void recordCreateItem(const QString& origin, const QString& from = {})
{
    // "From" is left out when there is nothing to name: a file added to a quadrant records Origin
    // "QuadrantView", Mode "Button" and From "File", a plain new item only the first two.
    QVariantMap segmentation{{QStringLiteral("Origin"), origin}, {QStringLiteral("Mode"), QStringLiteral("Button")}};
    if (!from.isEmpty())
        segmentation.insert(QStringLiteral("From"), from);
    Analytics::recordEvent(QStringLiteral("Create item"), segmentation);
}

} // namespace

// Sends the new item to whichever view is shown and records that view as its origin. Where none of
// the four tests holds, nothing is added and nothing is recorded.
void MainWindowController::addTODOItem()
{
    takeKeyboardForTyping();
    if (isShowingInbox()) {
        // The inbox has no quadrants, so it gets -1, and it is handled before the active quadrant
        // is checked.
        centreView(CentreSlot::Inbox)->addNewItem(-1);
        recordCreateItem(QStringLiteral("Inbox"));
        return;
    }
    if (m_activeQuadrant < 0 || m_activeQuadrant > 3)
        return;
    if (isShowingCalendar()) {
        centreView(CentreSlot::ProjectCalendar)->addNewItem(m_activeQuadrant);
        recordCreateItem(QStringLiteral("Calendar"));
    } else if (isShowingGantt()) {
        centreView(CentreSlot::ProjectGantt)->addNewItem(m_activeQuadrant);
        recordCreateItem(QStringLiteral("Gantt"));
    } else if (isShowingQuadrants()) {
        m_itemCommands->adder().addTODOItemToQuadrant(m_activeQuadrant);
        recordCreateItem(QStringLiteral("QuadrantView"));
    }
}

void MainWindowController::addScreenshot()
{
    // The action's enabled state is refreshed only when the Edit menu opens, so the condition is
    // asked again at the moment of use.
    if (!m_services.hasCollaboration || !m_services.hasCollaboration())
        return;
    if (isShowingInbox()) {
        centreView(CentreSlot::Inbox)->captureSelectionFromScreen();
        recordCreateItem(QStringLiteral("InboxViewController"), QStringLiteral("Screenshot"));
        return;
    }
    addScreenshotToQuadrant(m_activeQuadrant);
}

void MainWindowController::addFile()
{
    if (isShowingInbox()) {
        centreView(CentreSlot::Inbox)->uploadFiles();
        recordCreateItem(QStringLiteral("Inbox"), QStringLiteral("File"));
        return;
    }
    // m_activeQuadrant is passed on unchecked; addFileToQuadrant does the range test.
    addFileToQuadrant(m_activeQuadrant);
}

void MainWindowController::addFileToQuadrant(int quadrant)
{
    // Files go only into quadrants on show. In a calendar or Gantt chart the command does nothing,
    // unlike the plain add commands, which serve those views too.
    if (!isShowingQuadrants() || quadrant < 0 || quadrant > 3)
        return;
    m_quadrants->uploadFiles(quadrant);
    recordCreateItem(QStringLiteral("QuadrantView"), QStringLiteral("File"));
}

void MainWindowController::addScreenshotToQuadrant(int quadrant)
{
    if (!m_services.hasCollaboration || !m_services.hasCollaboration())
        return;
    // Covers both callers: the Item menu passes 0 to 3, while addScreenshot passes the active
    // quadrant as it stands.
    if (!isShowingQuadrants() || quadrant < 0 || quadrant > 3)
        return;
    m_quadrants->captureSelectionFromScreen(quadrant);
    recordCreateItem(QStringLiteral("QuadrantView"), QStringLiteral("Screenshot"));
}

// Like addTODOItem, but the quadrant comes from the shortcut instead of the focus, there is no
// inbox branch, and the usage event has a name of its own in place of "Create item".
void MainWindowController::addTODOItemUsingShortcutsToQuadrant(int quadrant)
{
    if (quadrant < 0 || quadrant > 3)
        return;
    takeKeyboardForTyping();
    // Quadrant 1 gives ADD_ITEM_TO_Q2, and ADD_ITEM_TO_Q2_CALENDAR when the item is added in the
    // calendar.
    const QString event = QStringLiteral("ADD_ITEM_TO_Q%1").arg(quadrant + 1);
    if (isShowingCalendar()) {
        centreView(CentreSlot::ProjectCalendar)->addNewItem(quadrant);
        Analytics::recordEvent(event + QStringLiteral("_CALENDAR"));
    } else if (isShowingGantt()) {
        centreView(CentreSlot::ProjectGantt)->addNewItem(quadrant);
        Analytics::recordEvent(event + QStringLiteral("_GANTT"));
    } else if (isShowingQuadrants()) {
        m_itemCommands->adder().addTODOItemToQuadrant(quadrant);
        Analytics::recordEvent(event);
    }
}

void MainWindowController::editSelectedRow()
{
    takeKeyboardForTyping();
    // The range test keeps an active quadrant outside 0 to 3 from reaching the view.
    if (isShowingQuadrants() && m_activeQuadrant >= 0 && m_activeQuadrant <= 3)
        m_quadrants->editSelectedRow(m_activeQuadrant);
}

// Prints the first of three printable pages that is on show. False tells the caller that none of
// them was, so nothing was printed.
bool MainWindowController::printShownPage()
{
    for (CentreSlot slot : {CentreSlot::Reports, CentreSlot::ProjectCalendar, CentreSlot::GlobalCalendar})
        if (isShowingSlot(slot)) {
            centreView(slot)->print();
            return true;
        }
    return false;
}
