/*
 * Runs one quadrant of the project view: a title bar, a table of items and a message button,
 * stacked in one area widget. An ArrayController filters, arranges and selects the items, an
 * ArrayTableModel presents them, and changes to the rows queue a new message text. Requests about
 * items leave through the owning QuadrantTables, while title and colour are written to the
 * selected project here. That project is asked from the window when needed and can be missing or
 * still fetching its items. An edit takes a hold in QXRestManager, and the ways an edit can end
 * all lead to releaseAfterEditing.
 */
#include "ui/lists/QuadrantView.h"

#include "collaboration/CapManager.h"
#include "model/MyDocument.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "model/User.h"
#include "platform/Analytics.h"
#include "platform/widgets/ArrayController.h"
#include "platform/widgets/ArrayTableModel.h"
#include "platform/widgets/ColorWell.h"
#include "platform/widgets/DSCapture.h"
#include "platform/widgets/ScreenshotFile.h"
#include "platform/widgets/TypingEnd.h"
#include "platform/widgets/ValueTransformerRegistry.h"
#include "sync/AccountManager.h"
#include "sync/FileManager.h"
#include "sync/QXRestManager.h"
#include "ui/lists/ItemCustomCell.h"
#include "ui/lists/ItemStateCell.h"
#include "ui/lists/QuadrantDragAndDrop.h"
#include "ui/lists/QuadrantDropTarget.h"
#include "ui/lists/QuadrantTables.h"
#include "ui/lists/QuadrantTitleTextField.h"
#include "ui/main/AttributedText.h"
#include "ui/main/ColorHelpers.h"
#include "ui/main/EmptyListHint.h"
#include "ui/main/ItemFilter.h"
#include "ui/main/MainWindowController.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The quadrant number counts from 0 while the project's accessors are named first to fourth, so
// quadrant 2 reads the third colour. Quadrant 3 is the default branch, here and in the two setters
// below, which therefore rely on a number from 0 to 3.
QString colorTextOf(const TODOList& project, int quadrant)
{
    switch (quadrant) {
    case 0:
        return project.colorFirstQuadrant();
    case 1:
        return project.colorSecondQuadrant();
    case 2:
        return project.colorThirdQuadrant();
    default:
        return project.colorFourthQuadrant();
    }
}

void setColorText(TODOList& project, int quadrant, const QString& text)
{
    switch (quadrant) {
    case 0:
        project.setColorFirstQuadrant(text);
        break;
    case 1:
        project.setColorSecondQuadrant(text);
        break;
    case 2:
        project.setColorThirdQuadrant(text);
        break;
    default:
        project.setColorFourthQuadrant(text);
        break;
    }
}

void setTitle(TODOList& project, int quadrant, const QString& title)
{
    switch (quadrant) {
    case 0:
        project.setTextFirstQuadrant(title);
        break;
    case 1:
        project.setTextSecondQuadrant(title);
        break;
    case 2:
        project.setTextThirdQuadrant(title);
        break;
    default:
        project.setTextFourthQuadrant(title);
        break;
    }
}

// A transformer that yields no valid colour gives white, so palettes and style sheets are not
// handed an invalid one.
QColor transformedColor(const QString& transformer, const QString& colorText)
{
    const QColor color = ValueTransformerRegistry::shared().transformedValue(transformer, colorText).value<QColor>();
    return color.isValid() ? color : QColor(Qt::white);
}

QFont systemFont(int pixels, bool bold)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// A missing project becomes an empty list, which keeps null pointers out of the editing holds.
QList<ManagedObject*> objectsOf(TODOList* project)
{
    return project ? QList<ManagedObject*>{project} : QList<ManagedObject*>{};
}

} // namespace

const QString QuadrantView::kScreenshotIcon = QStringLiteral("green_filecabinet128.png");
const QString QuadrantView::kFileIcon = QStringLiteral("green_filecabinet128.png");
// The two names under which editing holds are set. releaseAfterEditing passes an empty list under
// the same names, so holds and releases have to use these constants alike.
const QString QuadrantView::kTitleEditComponent = QStringLiteral("textFieldQuadrantView");
const QString QuadrantView::kRowEditComponent = QStringLiteral("textFieldItemCustomCell");

// Sets up the list first, then the widgets around it, and fills in the first look last. The table
// gets its place in a window through the area built here, not through the parent argument, because
// buildArea moves it into that area's layout.
QuadrantView::QuadrantView(QuadrantTables& tables, int quadrant, QWidget* parent)
    : EditedRowTableView(parent), m_tables(tables), m_quadrant(quadrant), m_items(new ArrayController(this)),
      m_model(new ArrayTableModel(*m_items, this))
{
    UserDefaults& defaults = *tables.window().services().defaults;
    setObjectName(QStringLiteral("quadrantTable%1").arg(quadrant));
    // Users see quadrants counted from 1, object names keep the internal number: quadrant 2 is
    // called quadrantTable2 but is announced as "Quadrant 3" and advertises Ctrl+3.
    setAccessibleName(tr("Quadrant %1").arg(quadrant + 1));
    ItemTableColumns::addTo(*m_model, Qt::ItemIsDragEnabled);
    setModel(m_model);
    new EmptyListHint(*this, tr("Click + or press Ctrl+%1 to add an item here").arg(quadrant + 1));
    // setModel() gives a view a fresh selection model, so the model's own one has to be set after
    // it; the other way round it would be replaced again.
    setSelectionModel(m_model->selectionModel());
    m_model->followChanges(*tables.window().managedObjectContext());

    ItemCustomCell::Sources cellSources;
    cellSources.defaults = &defaults;
    cellSources.userInProject = tables.services().userInProject;
    cellSources.userInvitedToProject = tables.services().userInvitedToProject;
    // Asked anew at each call, so the answer follows a login or logout without building the cell
    // again. With no account object the answer is true.
    cellSources.syncing = [account = tables.window().services().account] { return !account || account->isLoggedIn(); };
    // A view does not take ownership of its delegates; the parent given here is what frees both
    // cells.
    m_cell = new ItemCustomCell(cellSources, this);
    m_stateCell = new ItemStateCell(this);
    setItemDelegateForColumn(kNameAndDescriptionColumn, m_cell);
    setItemDelegateForColumn(kStateColumn, m_stateCell);
    // A row draws its owner's avatar only with the team features: the rows on screen are drawn
    // again when the server turns them.
    CapManager(defaults).whenCollaborationChanges(this, [this] { viewport()->update(); });

    // The arrow keys move between rows and tables; Tab leaves for the window's next control.
    ItemTableColumns::layOut(*this, defaults);
    // Rows are dragged to other places, quadrants and projects; items and other programs' content
    // are dropped between rows, where the table draws the mark itself.
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(DragDrop);

    // Going back to one of the last projects shown reads none of its items again.
    m_items->keepArrangements(kKeptProjects);
    // Until the window applies the item filter: the open and completed items of the quadrant.
    m_items->setFilterPredicate(Predicate::key(QStringLiteral("quadrant")) == quadrant
                                && Predicate::key(QStringLiteral("state")) != 2
                                && Predicate::key(QStringLiteral("state")) != 3);

    connect(m_cell, &ItemCustomCell::flipStarForSelectedItems, this,
            [this] { forwardCellRequest(QuadrantsView::ItemRequest::FlipStar, QStringLiteral("Toggle Star")); });
    connect(m_cell, &ItemCustomCell::showIcons, this,
            [this] { forwardCellRequest(QuadrantsView::ItemRequest::ShowIcons, QStringLiteral("Show Icon Picker")); });
    connect(m_cell, &ItemCustomCell::showCollaborators, this, [this] {
        forwardCellRequest(QuadrantsView::ItemRequest::ShowCollaborators, QStringLiteral("Show Delegation Menu"));
    });
    // Unlike the requests above, this one names its row: the mark that was clicked decides the
    // item, whether or not that row is selected. Clicks are dropped while the project's items are
    // still being fetched.
    connect(m_stateCell, &ItemStateCell::toggleRequested, this, [this](const QModelIndex& index) {
        if (!isFetchingItems())
            Q_EMIT m_tables.itemRequested(QuadrantsView::ItemRequest::ToggleCompletion, m_quadrant, index.row());
    });
    // The message is computed from the arranged rows, so a new arrangement, an insertion and a
    // removal each ask for it again.
    connect(m_items, &ArrayController::rearranged, this, &QuadrantView::summaryNeeded);
    connect(m_items, &ArrayController::inserted, this, &QuadrantView::summaryNeeded);
    connect(m_items, &ArrayController::removed, this, &QuadrantView::summaryNeeded);

    // The area comes before the last two calls, since showVisualHint sets the font of the title
    // field and showSummary the text of the message button, and both are created in buildArea.
    buildArea();
    buildMenu();
    showVisualHint(false);
    showSummary();
}

// QWidget's destructor deletes the child widgets after this one has run. An open editor's
// destroyed signal would then call rowEditorDropped on a view whose own members are already gone.
QuadrantView::~QuadrantView()
{
    // The editors go with the view's children: nothing is left to end for a view taken down.
    disconnect(m_rowEditorGone);
}

// Stacks title bar, table and message button in m_area, which is created without a parent. Whoever
// shows the quadrant has to place the area, not the table.
void QuadrantView::buildArea()
{
    m_area = new QWidget;
    m_area->setObjectName(QStringLiteral("quadrantArea%1").arg(m_quadrant));
    // The filter waits for the area's Show event, at which eventFilter catches up on the look of
    // no project.
    m_area->installEventFilter(this);
    auto* layout = new QVBoxLayout(m_area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_header = new QWidget;
    m_header->setObjectName(QStringLiteral("quadrantHeader%1").arg(m_quadrant));
    auto* header = new QHBoxLayout(m_header);
    header->setContentsMargins(4, 3, 4, 3);
    m_nameTextField = new QuadrantTitleTextField;
    m_nameTextField->setObjectName(QStringLiteral("quadrantTitle%1").arg(m_quadrant));
    m_nameTextField->setAccessibleName(tr("Title of quadrant %1").arg(m_quadrant + 1));
    m_nameTextField->setFrame(false);
    header->addWidget(m_nameTextField, 1);
    m_colorWell = new ColorWell;
    m_colorWell->setObjectName(QStringLiteral("quadrantColorWell%1").arg(m_quadrant));
    m_colorWell->setAccessibleName(tr("Colour of quadrant %1").arg(m_quadrant + 1));
    m_colorWell->setToolTip(tr("Quadrant colour"));
    header->addWidget(m_colorWell);
    // The "+" of the title bar adds an item here (the welcome tour points to it).
    m_addButton = new QToolButton;
    m_addButton->setObjectName(QStringLiteral("quadrantAddButton%1").arg(m_quadrant));
    m_addButton->setText(QStringLiteral("+"));
    m_addButton->setAccessibleName(tr("Add Item to Quadrant %1").arg(m_quadrant + 1));
    m_addButton->setToolTip(tr("Add Item to Quadrant %1").arg(m_quadrant + 1));
    m_addButton->setAutoRaise(true);
    header->addWidget(m_addButton);
    layout->addWidget(m_header);
    // Adding the table to the layout makes it a child of m_area: deleting the area deletes this
    // view as well. The stretch of 1 gives the rows the height that title bar and message leave
    // over.
    layout->addWidget(this, 1);

    m_messageButton = new QPushButton;
    m_messageButton->setObjectName(QStringLiteral("quadrantMessage%1").arg(m_quadrant));
    m_messageButton->setAccessibleName(tr("Summary of quadrant %1").arg(m_quadrant + 1));
    m_messageButton->setFlat(true);
    m_messageButton->setAutoFillBackground(true);
    m_messageButton->setFocusPolicy(Qt::TabFocus); // a click leaves the focus with the rows
    // Enter and Leave events of the button reach eventFilter, which switches the hover look.
    m_messageButton->installEventFilter(this);
    layout->addWidget(m_messageButton);
    showMessageHover(false);

    connect(m_nameTextField, &QuadrantTitleTextField::becameFirstResponder, this, &QuadrantView::drawAsActive);
    // textEdited is sent for the user's typing but not for setText(), so showing another project's
    // title does not start an editing hold.
    connect(m_nameTextField, &QLineEdit::textEdited, this, &QuadrantView::titleEdited);
    connect(new TypingEnd(*m_nameTextField), &TypingEnd::ended, this, &QuadrantView::titleEditingFinished);
    connect(m_nameTextField, &QuadrantTitleTextField::cancelled, this, &QuadrantView::titleEditingCancelled);
    // The pick is stored as text in the project and the look is refreshed at once, so header and
    // rows take the new colour without waiting for a change notice. With no project the pick is
    // dropped.
    connect(m_colorWell, &ColorWell::colorPicked, this, [this](const QColor& color) {
        if (TODOList* list = project()) {
            setColorText(*list, m_quadrant, ColorHelpers::stringFromColor(color));
            showProjectLook();
        }
    });
    connect(m_addButton, &QToolButton::clicked, this, [this] { m_tables.window().addTODOItemUsingShortcutsToQuadrant(m_quadrant); });
    // "No items match filter. Click to reset"
    connect(m_messageButton, &QPushButton::clicked, this, [this] {
        // The button shows the summary whether or not a filter is set, so a click without a filter
        // does nothing.
        if (m_tables.window().isFiltering())
            m_tables.window().itemFilter().reset();
    });
}

// The menu is built once and kept; what depends on the moment is decided each time it is about to
// show.
void QuadrantView::buildMenu()
{
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("quadrantMenu%1").arg(m_quadrant));
    QAction* editTitleAction = m_menu->addAction(tr("Edit Title"), this, &QuadrantView::editTitle);
    editTitleAction->setObjectName(QStringLiteral("editTitleAction"));
    m_menu->addSeparator();
    m_screenshotAction = m_menu->addAction(tr("Add Screenshot"), this, &QuadrantView::captureSelectionFromScreen);
    m_screenshotAction->setObjectName(QStringLiteral("addScreenshotAction"));
    QAction* copyAddress = m_menu->addAction(tr("Copy Email Address"), this, &QuadrantView::getSecretEmailAddressForQuadrant);
    copyAddress->setObjectName(QStringLiteral("copyEmailAddressAction"));
    m_menu->addSeparator();
    m_assignMenu = m_menu->addMenu(tr("Assign"));
    m_assignMenu->setObjectName(QStringLiteral("assignMenu"));
    // Project, clicked row, sign-in and team features can differ from one opening to the next, so
    // the enabled states are worked out here. contextMenuEvent has stored m_clickedRow before it
    // opens the menu; -1 means a click below the rows and turns "Edit Title" off.
    connect(m_menu, &QMenu::aboutToShow, this, [this, editTitleAction, copyAddress] {
        editTitleAction->setEnabled(m_clickedRow >= 0 && !isFetchingItems());
        // hasCollaboration may be unset, which counts as having no team features; the test before
        // the call is needed because calling an empty std::function throws.
        const auto& collaboration = m_tables.window().services().hasCollaboration;
        const bool team = collaboration && collaboration();
        // Screen captures become items whose pictures go to the server: a team feature.
        m_screenshotAction->setEnabled(project() && team);
        copyAddress->setEnabled(secretEmailAddress().has_value());
        m_assignMenu->menuAction()->setEnabled(team && m_tables.services().buildAssignMenu);
    });
    // The submenu is filled when it opens, so it fits the selection of that moment. With no row or
    // several rows selected the builder is called with a null item.
    connect(m_assignMenu, &QMenu::aboutToShow, this, [this] {
        const QList<int> selected = m_items->selectionIndexes();
        TODOItem* item = selected.size() == 1 ? static_cast<TODOItem*>(m_items->objectAt(selected.first())) : nullptr;
        if (const auto& build = m_tables.services().buildAssignMenu)
            build(m_assignMenu, item);
    });
}

// Looked up at each call instead of being kept, so nothing here has to be updated when another
// project is selected. The result is null when none is, and callers check it.
TODOList* QuadrantView::project() const
{
    return m_tables.window().getSelectedProject();
}

// True while the selected project is still marked for a lazy fetch. Row edits, drags and
// completion clicks are refused meanwhile; with no project the answer is false.
bool QuadrantView::isFetchingItems() const
{
    const TODOList* list = project();
    return list && list->lazyFetch();
}

// ---- The active quadrant, its title and colour -------------------------------------------------------

void QuadrantView::drawAsActive()
{
    m_tables.activate(*this);
}

// The active quadrant's title is bold and one pixel larger, 14 instead of 13.
void QuadrantView::showVisualHint(bool active)
{
    m_nameTextField->setFont(systemFont(active ? 14 : 13, active));
}

// Brings colours, title and enabled states in line with the selected project; without one the
// header turns light grey and the controls are disabled. It can be called at any time: colours
// already shown are not set again, and a focused title field keeps its text.
void QuadrantView::showProjectLook()
{
    const TODOList* list = project();
    const QString colorText = list ? colorTextOf(*list, m_quadrant) : QString();
    const QColor color = list ? transformedColor(QStringLiteral("StringToColorTransformer"), colorText)
                              : QColor::fromRgbF(0.9f, 0.9f, 0.9f);
    // The rows stand on a lighter tint of the quadrant's colour.
    const QColor tint = transformedColor(QStringLiteral("StringToLighterColorTransformer"), colorText);

    // Colours are set only when they change: a new style sheet styles its widget anew. The rows'
    // ground is the table's palette, not a style sheet, which would put the table and every part
    // of it (viewport, scroll bars, headers, editors) under the style sheet engine and polish them
    // all again at each change of colour. The look of no project waits until the quadrant is
    // shown, since a start gives it its project before that.
    const bool lookDue = list || m_area->isVisible();
    if (lookDue && (color != m_shownColor || tint != m_shownTint)) {
        m_shownColor = color;
        m_shownTint = tint;
        QPalette rows = palette();
        rows.setColor(QPalette::Base, tint);
        setPalette(rows);
        QPalette message = m_messageButton->palette();
        message.setColor(QPalette::Button, tint);
        message.setColor(QPalette::Window, tint);
        m_messageButton->setPalette(message);
        // The rule is bound to the header's object name, as in "#quadrantHeader0". Without the
        // selector the background would also apply to the widgets inside the header. HexArgb keeps
        // the colour's alpha, which the plain name() would lose.
        m_header->setStyleSheet(QStringLiteral("#%1 { background-color: %2; }").arg(m_header->objectName(), color.name(QColor::HexArgb)));
        m_nameTextField->setStyleSheet(QStringLiteral("QLineEdit { background-color: %1; color: %2; border: none; }")
                                           .arg(color.name(QColor::HexArgb), ColorHelpers::readableTextColor(color).name()));
        m_addButton->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; font-size: 16px; font-weight: bold; padding: 0 4px; }")
                                       .arg(ColorHelpers::readableTextColor(color).name()));
    }
    // This stands outside the test above, so the well follows the project's colour even when the
    // style sheets are left as they are.
    m_colorWell->setColor(color);

    m_nameTextField->setEnabled(list != nullptr);
    m_colorWell->setEnabled(list != nullptr);
    m_addButton->setEnabled(list != nullptr);
    // A title being typed is not overwritten.
    if (!m_nameTextField->hasFocus())
        m_nameTextField->setText(list ? list->nameForQuadrant(unsigned(m_quadrant)) : QString());
}

// The pending flag folds a burst into one update: fifty insertions in one turn queue a single
// showSummary, which clears the flag when it runs.
void QuadrantView::summaryNeeded()
{
    // Once per turn of the event loop, after the rows of a burst of changes are in place.
    if (m_summaryPending)
        return;
    m_summaryPending = true;
    QMetaObject::invokeMethod(this, &QuadrantView::showSummary, Qt::QueuedConnection);
}

void QuadrantView::showSummary()
{
    // Cleared before the text is computed, so a change reported from here on queues another update
    // instead of being lost.
    m_summaryPending = false;
    const QVariant summary = ValueTransformerRegistry::shared().transformedValue(
        QStringLiteral("FilteredQuadrantMessageValueTransformer"), QVariant::fromValue(m_items->arrangedObjects()));
    // The transformer returns attributed text, but a push button shows plain text, so its
    // attributes are dropped.
    m_messageButton->setText(summary.value<AttributedText>().text);
}

void QuadrantView::showMessageHover(bool hovered)
{
    QFont font = QApplication::font();
    font.setBold(hovered);
    m_messageButton->setFont(font);
    // Starting from the button's present palette keeps the tint that showProjectLook put there;
    // the two methods set different colour roles and do not undo each other.
    QPalette palette = m_messageButton->palette();
    palette.setColor(QPalette::ButtonText, hovered ? QColor(Qt::black) : QColor(Qt::lightGray));
    m_messageButton->setPalette(palette);
}

// ---- Keyboard and mouse ----------------------------------------------------------------------------

void QuadrantView::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    drawAsActive();
}

// Three steps in a fixed order: Delete and Backspace ask for the selected items to be deleted,
// arrows at the table's border change the quadrant, and what is left goes to the table. Accepting
// the event keeps a handled key from travelling on to the parent widgets.
void QuadrantView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        Q_EMIT m_tables.itemRequested(QuadrantsView::ItemRequest::DeleteSelectedItems, m_quadrant, -1);
        event->accept();
        return;
    }
    if (moveAcrossQuadrants(*event)) {
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

// Returns true when the key was used up here. The numbering gives the geometry: even quadrants are
// on the left, 0 and 1 on top, so a neighbour is 1 away sideways and 2 away vertically. The keypad
// modifier is ignored because arrow keys can carry it without the user holding anything.
bool QuadrantView::moveAcrossQuadrants(const QKeyEvent& event)
{
    // With Shift, Control or Alt the keys keep their usual meaning (extending the selection...).
    if ((event.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    const int selected = m_items->selectionIndex();
    // With nothing selected, selectionIndex() is negative and the move counts from row 0, so Up
    // leaves a lower table that has no selection.
    const int row = std::max(selected, 0);
    const auto rows = [this](int quadrant) { return m_tables.rowCount(quadrant); };
    const bool left = m_quadrant % 2 == 0;
    const bool top = m_quadrant < 2;
    switch (event.key()) {
    case Qt::Key_Up:
        if (top || row != 0)
            return false;
        // Going up lands on the last row of the table above: with 4 rows there, row 3. An empty
        // table gives -1, a row enableQuadrant passes over, so the quadrant just takes the focus.
        m_tables.enableQuadrant(m_quadrant - 2, {rows(m_quadrant - 2) - 1});
        return true;
    case Qt::Key_Down:
        // Down leaves an upper table from its last row or when it is empty. With 5 rows, selected
        // row 4 gives 5 == 4 + 1 and moves on, while row 2 stays with the table's own handling.
        if (!top || (rows(m_quadrant) != selected + 1 && rows(m_quadrant) != 0))
            return false;
        m_tables.enableQuadrant(m_quadrant + 2, {0});
        return true;
    case Qt::Key_Left:
        // Sideways the row number is kept but capped at the neighbour's last row: from row 6 into
        // a table of 3 rows it is min(6, 2) = 2. An empty neighbour gives -1 and just takes the
        // focus.
        if (left)
            m_tables.focusProjectList();
        else
            m_tables.enableQuadrant(m_quadrant - 1, {std::min(row, rows(m_quadrant - 1) - 1)});
        return true;
    case Qt::Key_Right:
        if (left)
            m_tables.enableQuadrant(m_quadrant + 1, {std::min(row, rows(m_quadrant + 1) - 1)});
        // In the right column the key does nothing but still counts as handled; otherwise the
        // table would use it to move between its columns.
        return true;
    default:
        return false;
    }
}

// Remembers the row under the pointer for "Edit title", with -1 for the space below the rows.
void QuadrantView::mousePressEvent(QMouseEvent* event)
{
    m_clickedRow = rowAt(int(event->position().y()));
    // A right press makes this quadrant active before the table handles the press. The empty row
    // list leaves the choice of row to contextMenuEvent.
    if (event->button() == Qt::RightButton)
        m_tables.enableQuadrant(m_quadrant, {});
    QTableView::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        m_tables.window().setActiveQuadrant(m_quadrant);
}

// Left double clicks are not passed to the base class, which could open an editor on its own.
// Below the rows they ask for a new item; on a row they open the small menu, provided exactly one
// row is selected.
void QuadrantView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QTableView::mouseDoubleClickEvent(event);
        return;
    }
    m_clickedRow = rowAt(int(event->position().y()));
    if (m_clickedRow < 0) {
        Analytics::recordEvent(QStringLiteral("Create item"),
                               {{QStringLiteral("Mode"), QStringLiteral("Quick")}, {QStringLiteral("Origin"), QStringLiteral("QuadrantView")}});
        Q_EMIT m_tables.itemRequested(QuadrantsView::ItemRequest::AddItem, m_quadrant, -1);
        return;
    }
    if (m_items->selectionIndexes().size() == 1)
        showDoubleClickMenu(event->globalPosition().toPoint());
}

// Expects exactly one selected item, as its caller has checked; constFirst() on an empty list
// would be undefined.
void QuadrantView::showDoubleClickMenu(const QPoint& globalPosition)
{
    const auto* item = static_cast<const TODOItem*>(m_items->selectedObjects().constFirst());
    auto* menu = new QMenu(QStringLiteral("Contextual Menu"), this);
    menu->setObjectName(QStringLiteral("contextualMenu"));
    // popup() returns at once, so the menu has to free itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setFont(QApplication::font());
    menu->addAction(QStringLiteral("Edit title"), this, &QuadrantView::editTitle);
    if (!item->macResourceURL().isEmpty())
        menu->addAction(QStringLiteral("Open link"), this, [this] {
            Q_EMIT m_tables.itemRequested(QuadrantsView::ItemRequest::OpenLink, m_quadrant, -1);
        });
    MainWindowController& window = m_tables.window();
    if (!window.isShowingDetail())
        menu->addAction(QStringLiteral("Show details"), &window, &MainWindowController::toggleShowDetail);
    // With no link to open and the details already showing, "Edit title" would be the sole entry.
    // The menu is then dropped and the editor opens directly.
    if (menu->actions().size() < 2) {
        delete menu;
        editTitle();
        return;
    }
    menu->popup(globalPosition);
}

// A row outside the selection becomes the selection, while a right click inside a selection of
// several rows keeps them all for "Assign" to see.
void QuadrantView::contextMenuEvent(QContextMenuEvent* event)
{
    const int row = rowAt(event->pos().y());
    m_clickedRow = row;
    if (row >= 0 && !m_items->selectionIndexes().contains(row))
        m_items->setSelectionIndex(row);
    m_menu->popup(event->globalPos());
}

// The tool tip depends on where in the cell the pointer is, not just on the row, so it is worked
// out here instead of being asked from the model. The cell's rectangle passed to showText makes
// the tip vanish when the pointer leaves the cell.
bool QuadrantView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString text = toolTipAt(help->pos());
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, viewport(), visualRect(indexAt(help->pos())));
        return true;
    }
    return QTableView::viewportEvent(event);
}

bool QuadrantView::eventFilter(QObject* watched, QEvent* event)
{
    // The look of no project waited for the quadrant to be shown (showProjectLook).
    if (watched == m_area && event->type() == QEvent::Show && !project())
        showProjectLook();
    if (watched == m_messageButton && (event->type() == QEvent::Enter || event->type() == QEvent::Leave))
        showMessageHover(event->type() == QEvent::Enter);
    return QTableView::eventFilter(watched, event);
}

// The first match wins: the avatar of an owner outside the project, then unsaved changes, then the
// saved note, which appears for selected rows alone. An empty string means no tool tip.
QString QuadrantView::toolTipAt(const QPoint& viewportPoint) const
{
    const QModelIndex index = indexAt(viewportPoint);
    if (!index.isValid() || index.column() != kNameAndDescriptionColumn)
        return QString();
    const auto* item = static_cast<const TODOItem*>(m_items->objectAt(index.row()));
    const ItemCellContent content = m_cell->contentForItem(*item);
    // Laid out with the same cell and rectangle as the row on screen, so the avatar area tested
    // here matches the one drawn.
    const ItemCustomCell::Layout at = m_cell->layout(visualRect(index), content);
    if (!at.avatar.isEmpty() && at.avatar.contains(viewportPoint) && content.ownerNotInProject
        && !content.ownerUsername.isEmpty())
        return (content.ownerInvitedToProject ? QStringLiteral("%1 not in project but already invited")
                                              : QStringLiteral("%1 was not invited to this project. Click to invite"))
            .arg(content.ownerUsername);
    if (content.needsSync)
        return QStringLiteral("Modified, not saved to server");
    if (selectionModel()->isRowSelected(index.row(), QModelIndex()))
        return QStringLiteral("Saved to server");
    return QString();
}

// The cells' signals carry no index, so the request goes out with row -1 in place of a row number.
void QuadrantView::forwardCellRequest(QuadrantsView::ItemRequest request, const QString& event)
{
    Analytics::recordEvent(event, {{QStringLiteral("Origin"), QStringLiteral("QuadrantView")}, {QStringLiteral("From"), QStringLiteral("Table")}});
    Q_EMIT m_tables.itemRequested(request, m_quadrant, -1);
}

// ---- Editing in place and the editing hold ---------------------------------------------------------

void QuadrantView::editTitle()
{
    // The clicked row may be stale, since rows can go while a menu is open, so it is checked
    // against the present count.
    if (m_clickedRow >= 0 && m_clickedRow < m_items->count())
        edit(m_model->index(m_clickedRow, kNameAndDescriptionColumn));
}

void QuadrantView::editTitleForSelectedItem()
{
    if (const int row = m_items->selectionIndex(); row >= 0)
        edit(m_model->index(row, kNameAndDescriptionColumn));
}

// Entry point of row editing, whether started by a menu, a key or the quick add. Besides opening
// the editor it records the editor and its row and takes the hold that closeEditor or
// rowEditorDropped gives back.
bool QuadrantView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // Rows of a project whose items are still to be fetched are not edited.
    if (index.column() == kNameAndDescriptionColumn && isFetchingItems())
        return false;
    if (!QTableView::edit(index, trigger, event))
        return false;
    // A true result does not prove that an editor is open: the delegate may have consumed the
    // event, or the edit may be delayed. A null widget, or the editor already recorded, therefore
    // changes nothing.
    QWidget* editor = indexWidget(index);
    if (editor && editor != m_rowEditor) {
        m_rowEditor = editor;
        m_editedIndex = index;
        // The earlier editor may still be waiting for its deletion. If it stayed connected, its
        // end would clear the record of the new one.
        disconnect(m_rowEditorGone);
        m_rowEditorGone = connect(editor, &QObject::destroyed, this, &QuadrantView::rowEditorDropped);
        // The hold starts when the editor opens, before the first key; typing then renews it
        // through holdWhileTyping.
        holdForRowEditor();
        if (auto* field = qobject_cast<QLineEdit*>(editor))
            connect(field, &QLineEdit::textEdited, this, [this] { holdWhileTyping(true); });
    }
    return true;
}

void QuadrantView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Qt deletes a closed editor afterwards. Cutting the connection first keeps that deletion from
    // ending the same edit a second time.
    if (editor == m_rowEditor)
        disconnect(m_rowEditorGone);
    QTableView::closeEditor(editor, hint);
    // Tested again because the base class can open the next row's editor for hints such as
    // EditNextItem. edit() has then recorded the new editor, and its hold must not be released
    // here.
    if (editor == m_rowEditor) {
        m_rowEditor = nullptr;
        releaseAfterEditing();
        // The flag is true just for SubmitModelCache, the hint Qt's standard delegates send on
        // Enter; any other ending reports false.
        Q_EMIT m_tables.titleEditingEnded(m_quadrant, hint == QAbstractItemDelegate::SubmitModelCache);
    }
}

// Handles an editor destroyed without closeEditor, for instance along with its row. The rest is
// queued so that it runs after the change that destroyed the editor, and with this view as context
// it is dropped if the view goes first.
void QuadrantView::rowEditorDropped()
{
    m_rowEditor = nullptr;
    m_editedIndex = QPersistentModelIndex();
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A row opened since (a new quick add) has taken over the hold and ended the last add.
            if (m_rowEditor)
                return;
            releaseAfterEditing();
            Q_EMIT m_tables.titleEditingEnded(m_quadrant, false);
        },
        Qt::QueuedConnection);
}

// The persistent index moves along when rows are inserted or removed above, so this is the row's
// present number; -1 means that none is being edited.
int QuadrantView::editedRow() const
{
    return m_rowEditor && m_editedIndex.isValid() ? m_editedIndex.row() : -1;
}

void QuadrantView::holdForRowEditor()
{
    QXRestManager& rest = *m_tables.window().services().rest;
    rest.setEditingObjects(objectsOf(project()), kRowEditComponent);
    rest.setEditingObjects(m_items->selectedObjects(), kRowEditComponent);
}

// Runs at each typed change. The project is held in both cases, the selected items just for a row
// edit, since a quadrant title belongs to the project alone.
void QuadrantView::holdWhileTyping(bool editingRow)
{
    QXRestManager& rest = *m_tables.window().services().rest;
    rest.setEditingObjects(objectsOf(project()), kTitleEditComponent);
    if (editingRow)
        rest.setEditingObjects(m_items->selectedObjects(), kRowEditComponent);
}

// Common end of row and title edits. It is not told which kind ended, so it releases both names.
void QuadrantView::releaseAfterEditing()
{
    QXRestManager& rest = *m_tables.window().services().rest;
    rest.markAsEditedIfNeeded(m_items->selectedObjects());
    // After a row edit the second release empties the hold, after a title edit the first.
    rest.setEditingObjects({}, kTitleEditComponent);
    rest.setEditingObjects({}, kRowEditComponent);
}

void QuadrantView::titleEdited()
{
    holdWhileTyping(false);
}

// The title is stored when it differs from the present one, so leaving the field unchanged does
// not touch the project. The hold is released in either case, even if the project has gone
// meanwhile.
void QuadrantView::titleEditingFinished()
{
    TODOList* list = project();
    if (list && m_nameTextField->text() != list->nameForQuadrant(unsigned(m_quadrant)))
        setTitle(*list, m_quadrant, m_nameTextField->text());
    releaseAfterEditing();
}

void QuadrantView::titleEditingCancelled()
{
    const TODOList* list = project();
    // The old title is put back before the focus moves to the table. Should the loss of focus end
    // the typing, titleEditingFinished then finds no difference and stores nothing.
    m_nameTextField->setText(list ? list->nameForQuadrant(unsigned(m_quadrant)) : QString());
    setFocus(Qt::OtherFocusReason);
    releaseAfterEditing();
}

// ---- Drag and drop ---------------------------------------------------------------------------------

void QuadrantView::startDrag(Qt::DropActions supportedActions)
{
    Q_UNUSED(supportedActions);
    // The whole selection is dragged, not just the row under the pointer. Qt's own drag, built
    // from the model's mime data, is not used.
    const QList<int> rows = m_items->selectionIndexes();
    if (!rows.isEmpty() && !isFetchingItems())
        m_tables.dragRows(*this, rows);
}

// Gives the row before which a drop lands, from 0 to the row count. For row 2 covering y 80 to 119
// the centre is 99, so y 90 gives 2 and y 110 gives 3. A point outside the cells means the end of
// the list.
int QuadrantView::dropRowAt(const QPointF& viewportPoint) const
{
    const QModelIndex index = indexAt(viewportPoint.toPoint());
    if (!index.isValid())
        return m_items->count();
    return viewportPoint.y() < visualRect(index).center().y() ? index.row() : index.row() + 1;
}

// Common answer to a drag entering or moving. The mark is drawn at the proposal's row, which need
// not be the one under the pointer.
void QuadrantView::answerDrag(QDragMoveEvent& event)
{
    const QuadrantDragAndDrop::DropProposal proposal = m_tables.dragAndDrop().validateDrop(
        m_quadrant, dropRowAt(event.position()), false, *event.mimeData(), event.possibleActions());
    if (proposal.action == Qt::IgnoreAction) {
        showDropRow(-1);
        event.ignore();
        return;
    }
    showDropRow(proposal.row);
    event.setDropAction(proposal.action);
    // accept() keeps the action set above; acceptProposedAction() would put the source's proposal
    // back in its place.
    event.accept();
}

void QuadrantView::dragEnterEvent(QDragEnterEvent* event)
{
    answerDrag(*event);
}

void QuadrantView::dragMoveEvent(QDragMoveEvent* event)
{
    // The base class also leaves its own verdict on the event, so answerDrag has to run after it
    // and overrule it.
    QTableView::dragMoveEvent(event); // scrolls while the drag is near the edges
    answerDrag(*event);
}

void QuadrantView::dragLeaveEvent(QDragLeaveEvent* event)
{
    QTableView::dragLeaveEvent(event);
    showDropRow(-1);
}

void QuadrantView::dropEvent(QDropEvent* event)
{
    // The base class's dropEvent is not called, so the scrolling, the dragging state and the mark
    // are ended here, whether or not the drop is taken.
    stopAutoScroll();
    setState(NoState);
    showDropRow(-1);
    QuadrantDragAndDrop& drops = m_tables.dragAndDrop();
    const QMimeData& data = *event->mimeData();
    // Validated again for the point and actions of the drop itself instead of relying on the last
    // move.
    const QuadrantDragAndDrop::DropProposal proposal =
        drops.validateDrop(m_quadrant, dropRowAt(event->position()), false, data, event->possibleActions());
    // A drop that placed nothing is refused, so the source keeps what it dragged.
    if (proposal.action == Qt::IgnoreAction
        || !drops.acceptDrop(m_quadrant, proposal.row, data, m_tables.dragSourceQuadrant())) {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
        return;
    }
    event->setDropAction(proposal.action);
    event->accept();
}

// Row -1 means no mark. Moves within the same half of a row return early and cost no repaint;
// otherwise the whole viewport is painted, which also wipes the old line.
void QuadrantView::showDropRow(int row)
{
    if (row == m_dropRow)
        return;
    m_dropRow = row;
    viewport()->update();
}

// The line is drawn after the rows so that it lies on top of them. It sits at the top of the
// marked row, or under the last one for a drop at the end: if that row ends at y 119, at 120. An
// empty table has it at 0.
void QuadrantView::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    if (m_dropRow < 0)
        return;
    const int count = m_items->count();
    int y = 0;
    if (m_dropRow < count)
        y = visualRect(m_model->index(m_dropRow, kNameAndDescriptionColumn)).top();
    else if (count > 0)
        y = visualRect(m_model->index(count - 1, kNameAndDescriptionColumn)).bottom() + 1;
    QPainter painter(viewport());
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.drawLine(0, y, viewport()->width(), y);
}

// ---- Items from outside content and screen captures ------------------------------------------------

TODOItem* QuadrantView::addItemWithTitle(const QString& title, const QString& icon, const QString& url, const QString& notes)
{
    QuadrantDropTarget* target = m_tables.dragAndDrop().dropTarget(m_quadrant);
    if (!target)
        return nullptr;
    return target->addItemWithTitle(title, icon, url.isEmpty() ? std::nullopt : std::optional<QString>(url),
                                    notes.isEmpty() ? std::nullopt : std::optional<QString>(notes));
}

void QuadrantView::uploadFiles()
{
    const auto& choose = m_tables.services().chooseFiles;
    // A cancelled dialog gives an empty list, so no item is made.
    const QList<QUrl> chosen = choose ? choose() : QFileDialog::getOpenFileUrls(this, tr("Add Files"));
    const auto& collaboration = m_tables.window().services().hasCollaboration;
    for (const QUrl& url : chosen) {
        TODOItem* item = addItemWithTitle(url.fileName(), kFileIcon, url.toString());
        // The item is made with or without the team features; the upload of its file needs them.
        if (item && collaboration && collaboration())
            FileManager::shared().uploadURLFileForUnsyncedItem(item);
    }
    // Arranged once after the loop, not for each file.
    m_items->rearrangeObjects();
}

void QuadrantView::captureSelectionFromScreen()
{
    DSCapture::sharedCapture().captureSelection(this, [this](const QList<QImage>& images) { displayCaptureData(images); });
}

// Goes on once the capture delivers its images. If no file could be written there is nothing to
// link to, and no item is made.
void QuadrantView::displayCaptureData(const QList<QImage>& images)
{
    const std::optional<QString> path = ScreenshotFile::writeCapture(images);
    if (!path)
        return;
    TODOItem* item = addItemWithTitle(QFileInfo(*path).fileName(), kScreenshotIcon, QUrl::fromLocalFile(*path).toString());
    const auto& collaboration = m_tables.window().services().hasCollaboration;
    if (item && collaboration && collaboration())
        FileManager::shared().uploadURLFileForUnsyncedItem(item);
    m_items->rearrangeObjects();
}

// The part before the @ runs together "p+", the user's hash, the project's id and the quadrant
// from 0 to 3. Hash "abc", project 42 and quadrant 2 give "p+abc422", so the last digit is the
// quadrant. Without a project or a hash there is no address, and the menu entry is disabled.
std::optional<QString> QuadrantView::secretEmailAddress() const
{
    const TODOList* list = project();
    const std::optional<User> user = m_tables.window().services().account->signedInUser();
    const QString hash = user && user->user_profile ? user->user_profile->value(QStringLiteral("userhash")).toString() : QString();
    if (!list || hash.isEmpty())
        return std::nullopt;
    return QStringLiteral("p+") + hash + QString::number(list->id_()) + QString::number(m_quadrant) + QLatin1Char('@')
        + m_tables.services().emailInDomain;
}

void QuadrantView::getSecretEmailAddressForQuadrant()
{
    // Worked out anew, since project or user may have changed after the menu enabled its entry.
    const std::optional<QString> address = secretEmailAddress();
    if (!address)
        return;
    QGuiApplication::clipboard()->setText(*address);
    m_tables.window().setStatusBarMessage(QStringLiteral("Copied email to the pasteboard: %1").arg(*address));
}
