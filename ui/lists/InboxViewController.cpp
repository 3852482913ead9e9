#include "ui/lists/InboxViewController.h"

#include "collaboration/CapManager.h"
#include "exchange/DroppedContentHandler.h"
#include "model/ItemLifecycle.h"
#include "model/MyDocument.h"
#include "model/TODOItem.h"
#include "model/User.h"
#include "platform/Analytics.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectContext.h"
#include "platform/UndoManager.h"
#include "platform/UserDefaults.h"
#include "platform/widgets/AlertPresenter.h"
#include "platform/widgets/ArrayController.h"
#include "platform/widgets/ArrayTableModel.h"
#include "platform/widgets/DSCapture.h"
#include "platform/widgets/MenuCommand.h"
#include "platform/widgets/ScreenshotFile.h"
#include "sync/AccountManager.h"
#include "sync/ItemUpdaterLoop.h"
#include "sync/QXRestManager.h"
#include "ui/lists/InboxDropTarget.h"
#include "ui/lists/InboxTableView.h"
#include "ui/lists/ItemCustomCell.h"
#include "ui/lists/ItemStateCell.h"
#include "ui/main/EmptyListHint.h"
#include "ui/main/ItemFilter.h"
#include "ui/main/ItemLists.h"
#include "ui/main/MainWindowController.h"
#include "ui/main/TODOItemDataType.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QVBoxLayout>

#include <utility>

namespace {

// The inbox's rows, which can be dragged out as references to their items.
class InboxModel : public ArrayTableModel
{
public:
    using ArrayTableModel::ArrayTableModel;

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return ArrayTableModel::flags(index) | (index.isValid() ? Qt::ItemIsDragEnabled : Qt::NoItemFlags);
    }
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    QMimeData* mimeData(const QModelIndexList& indexes) const override
    {
        QList<int> rows;
        for (const QModelIndex& index : indexes)
            if (!rows.contains(index.row()))
                rows.append(index.row());
        std::sort(rows.begin(), rows.end());
        TODOItemDataType drag;
        drag.sourceList = TODOItemDataType::kInboxList;
        drag.rowIndexes = rows;
        for (int row : rows)
            if (ManagedObject* object = controller().objectAt(row))
                drag.items.append(object->objectID());
        auto* data = new QMimeData;
        drag.writeTo(*data);
        return data;
    }
};

// A title counts when something is left after taking out spaces and tabs at both ends.
bool hasTitle(const TODOItem& item)
{
    const QString name = item.name();
    qsizetype start = 0;
    qsizetype end = name.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(name.at(start)))
        ++start;
    while (end > start && blank(name.at(end - 1)))
        --end;
    return end > start;
}

QVariantMap origin(const QString& from = {})
{
    QVariantMap attributes{{QStringLiteral("Mode"), QStringLiteral("ContextMenu")}};
    if (!from.isEmpty())
        attributes.insert(QStringLiteral("From"), from);
    return attributes;
}

} // namespace

const QString InboxViewController::kEditComponent = QStringLiteral("textFieldInboxTableViewCell");
const QString InboxViewController::kDragComponent = QStringLiteral("draggedInboxTableViewCell");
const QString InboxViewController::kFileIcon = QStringLiteral("green_filecabinet128.png");

InboxViewController::InboxViewController(Services services, QObject* parent)
    : CentreView(parent), m_services(std::move(services)), m_confirmations(*m_services.window->services().alerts),
      m_items(new ArrayController(this)), m_model(new InboxModel(*m_items, this)),
      m_dropTarget(std::make_shared<InboxDropTarget>(*this))
{
    Q_ASSERT(m_services.window);
    MainWindowController& window = mainWindow();
    // Open items first, then by state; the newest first within a state.
    SortDescriptor byState;
    byState.key = QStringLiteral("state");
    SortDescriptor newestFirst;
    newestFirst.key = QStringLiteral("creationDate");
    newestFirst.ascending = false;
    m_items->setSortDescriptors({byState, newestFirst});
    buildView();
    buildMenu();
    updateFilters();
    if (ObjectContext* context = window.managedObjectContext()) {
        // The window fetches the same items for its inbox count just after its first paint; where it
        // has, this list starts from them: each pass over every item waits on memory for each of them.
        m_items->setFetchRequest(context, MainWindowController::inboxFetchRequest(),
                                 window.inboxArrayController().freshFetch(*context));
        m_model->followChanges(*context);
    }
    NotificationCenter::defaultCenter().addObserver(this, kNotificationInboxUpdaterLooped,
                                                    [this](const Notification&) { inboxUpdaterLooped(); });
    connect(&window.itemFilter(), &ItemFilter::filtersChanged, this, &InboxViewController::updateFilters);
}

InboxViewController::~InboxViewController()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    // Unless the window has taken the view into its centre.
    if (m_view && !m_view->parent())
        delete m_view;
}

void InboxViewController::buildView()
{
    m_view = new QWidget;
    m_view->setObjectName(QStringLiteral("inboxView"));
    m_view->setAutoFillBackground(true);
    QPalette white = m_view->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::Base, Qt::white);
    m_view->setPalette(white);
    auto* layout = new QVBoxLayout(m_view);
    layout->setContentsMargins(0, 0, 0, 0);

    m_table = new InboxTableView(*this);
    m_table->setObjectName(QStringLiteral("inboxTable"));
    m_table->setAccessibleName(QStringLiteral("Inbox"));
    ItemTableColumns::addTo(*m_model);
    m_table->setModel(m_model);
    new EmptyListHint(*m_table, tr("Your inbox is empty. Press Ctrl+N to write down a thought; "
                                   "drag it to a project when you know where it belongs."));
    m_table->setSelectionModel(m_model->selectionModel());

    UserDefaults& defaults = *mainWindow().services().defaults;
    ItemCustomCell::Sources cellSources;
    cellSources.defaults = &defaults;
    cellSources.highlightFollowedOnly = true;
    cellSources.syncing = [account = mainWindow().services().account] { return !account || account->isLoggedIn(); };
    m_cell = new ItemCustomCell(cellSources, this);
    m_stateCell = new ItemStateCell(this);
    m_table->setItemDelegateForColumn(kNameAndDescriptionColumn, m_cell);
    m_table->setItemDelegateForColumn(kStateColumn, m_stateCell);
    // Rows draw their owner's avatar only with the team features.
    CapManager(defaults).whenCollaborationChanges(m_table, [table = m_table] { table->viewport()->update(); });
    ItemTableColumns::layOut(*m_table, defaults);
    m_table->setDragDropMode(m_services.droppedContent ? QAbstractItemView::DragDrop : QAbstractItemView::DragOnly);
    layout->addWidget(m_table);

    const auto forward = [this](QuadrantsView::ItemRequest request, const QString& event) {
        Analytics::recordEvent(event, {{QStringLiteral("Origin"), QStringLiteral("InboxViewController")},
                                       {QStringLiteral("From"), QStringLiteral("Table")}});
        Q_EMIT itemRequested(request, -1);
    };
    connect(m_cell, &ItemCustomCell::flipStarForSelectedItems, this,
            [forward] { forward(QuadrantsView::ItemRequest::FlipStar, QStringLiteral("Toggle Star")); });
    connect(m_cell, &ItemCustomCell::showIcons, this,
            [forward] { forward(QuadrantsView::ItemRequest::ShowIcons, QStringLiteral("Show Icon Picker")); });
    connect(m_cell, &ItemCustomCell::showCollaborators, this,
            [forward] { forward(QuadrantsView::ItemRequest::ShowCollaborators, QStringLiteral("Show Delegation Menu")); });
    connect(m_stateCell, &ItemStateCell::toggleRequested, this, [this](const QModelIndex& index) {
        Q_EMIT itemRequested(QuadrantsView::ItemRequest::ToggleCompletion, index.row());
    });
}

void InboxViewController::buildMenu()
{
    m_menu = new QMenu(m_table);
    m_menu->setObjectName(QStringLiteral("inboxMenu"));
    const auto add = [this](const QString& title, const QString& name, void (InboxViewController::*command)()) {
        return addMenuCommand(m_menu, title, name, this, command);
    };
    add(QStringLiteral("New Item"), QStringLiteral("inboxNewItemAction"), &InboxViewController::addNewItemtoInbox);
    QAction* open = add(QStringLiteral("Open"), QStringLiteral("inboxOpenAction"), &InboxViewController::openSelectedItems);
    QAction* trash = add(QStringLiteral("Move to Trash"), QStringLiteral("inboxMoveToTrashAction"),
                         &InboxViewController::removeSelectedItems);
    m_menu->addSeparator();
    add(QStringLiteral("Add Screenshot"), QStringLiteral("inboxAddScreenshotAction"),
        &InboxViewController::captureSelectionFromScreenFromMenu);
    add(QStringLiteral("Add Files…"), QStringLiteral("inboxAddFilesAction"), &InboxViewController::uploadFilesFromMenu);
    m_menu->addSeparator();
    QAction* email = add(QStringLiteral("Email to Secret Inbox"), QStringLiteral("inboxEmailSecretInboxAction"),
                         &InboxViewController::emailSecretInbox);
    QAction* copy = add(QStringLiteral("Copy Secret Inbox Address"), QStringLiteral("inboxCopySecretInboxAddressAction"),
                        &InboxViewController::copySecretInboxAddress);
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("Calendar Sync…"), this, [this] { mainWindow().iCalSettingsWithProject(nullptr); })
        ->setObjectName(QStringLiteral("inboxCalendarSyncAction"));
    connect(m_menu, &QMenu::aboutToShow, this, [this, open, trash, email, copy] {
        const bool selected = !m_items->selectionIndexes().isEmpty();
        open->setEnabled(selected);
        trash->setEnabled(selected);
        const bool hasAddress = secretInboxAddress().has_value();
        email->setEnabled(hasAddress);
        copy->setEnabled(hasAddress);
    });
}

QWidget* InboxViewController::widget()
{
    return m_view;
}

void InboxViewController::viewShown()
{
    updateFilters();
}

TODOItem* InboxViewController::itemNamed(const QUrl& uri) const
{
    ObjectContext* context = mainWindow().managedObjectContext();
    return uri.isEmpty() || !context ? nullptr : TODOItem::findWithObjectID(uri, context);
}

TODOItem* InboxViewController::addingItem() const
{
    return itemNamed(m_addingItem);
}

// ---- Selection and focus ---------------------------------------------------------------------------

void InboxViewController::makeFirstResponder()
{
    m_table->setFocus(Qt::OtherFocusReason);
    if (m_items->selectionIndexes().isEmpty() && m_items->count() > 0)
        m_items->setSelectionIndex(0);
}

bool InboxViewController::selectListedItem(TODOItem* item)
{
    const int row = item ? m_items->indexOf(item) : -1;
    if (row < 0)
        return false;
    m_items->setSelectionIndex(row);
    m_table->scrollTo(m_model->index(row, kNameAndDescriptionColumn));
    return true;
}

bool InboxViewController::selectItem(TODOItem* item, bool allowingChangingFilters)
{
    if (!item || item->list())
        return false;
    if (m_items->indexOf(item) < 0 && allowingChangingFilters && !item->isTrashed()) {
        mainWindow().itemFilter().reset();
        m_items->rearrangeObjects();
        if (m_items->indexOf(item) < 0) {
            mainWindow().services().defaults->setValue(ItemFilter::kItemFilterState, 0);
            m_items->rearrangeObjects();
        }
    }
    return selectListedItem(item);
}

void InboxViewController::updateFilters()
{
    m_items->setFilterPredicate(mainWindow().itemFilter().userFilterPredicate());
}

void InboxViewController::inboxUpdaterLooped()
{
    if (!mainWindow().services().rest->hasObjectsBeingEditing())
        m_items->rearrangeObjects();
}

// ---- Typing new items ------------------------------------------------------------------------------

void InboxViewController::addNewItemtoInbox()
{
    startNewItem();
    Analytics::recordEvent(QStringLiteral("Create item"), origin());
}

void InboxViewController::startNewItem()
{
    MainWindowController& window = mainWindow();
    window.itemFilter().reset();
    // An entry still open ends first; its item is kept or discarded as usual.
    if (m_table->isEditingTitle())
        m_table->setFocus(Qt::OtherFocusReason);
    editingItemDidEnd(false);
    ObjectContext* context = window.managedObjectContext();
    if (!context)
        return;
    // The new item and the title typed into it are one step, so that an entry left empty leaves
    // nothing behind that undo or redo could bring back (and send) as an untitled item.
    openAddingStep(context->undoManager());
    TODOItem* item = ItemLifecycle::makeItem(context, [&] { return window.myDocument()->newItemForProject(nullptr, QString()); });
    m_addingItem = item->objectID();
    // No empty item reaches the server while its title is typed.
    window.services().rest->blockSyncForItem(item);
    const int row = ItemLists::arrange(*m_items, item);
    if (row < 0) {
        editingItemDidEnd(false); // no title will be typed into a row that does not show
        return;
    }
    selectListedItem(item);
    m_table->setFocus(Qt::OtherFocusReason);
    m_table->edit(m_model->index(row, kNameAndDescriptionColumn));
}

void InboxViewController::editingItemDidEnd(bool returnKey)
{
    if (m_addingItem.isEmpty())
        return;
    TODOItem* item = addingItem();
    m_addingItem.clear();
    QXRestManager& rest = *mainWindow().services().rest;
    if (item)
        rest.unblockSyncForItem(item);
    if (!item || !hasTitle(*item)) {
        // Never sent: it goes without a trace.
        if (item) {
            item->setState(3);
            m_items->rearrangeObjects();
            item->context()->deleteObject(item);
        }
        closeAddingStep(true);
        if (TODOItem* previous = itemNamed(m_previouslySelectedItem))
            selectListedItem(previous);
        m_previouslySelectedItem.clear();
        return;
    }
    m_previouslySelectedItem = item->objectID();
    rest.sendItemToServer(item);
    closeAddingStep(false);
    if (returnKey) {
        // The next item.
        m_items->rearrangeObjects();
        addNewItemtoInbox();
    }
}

void InboxViewController::openAddingStep(UndoManager* undo)
{
    closeAddingStep(false);
    if (!undo)
        return;
    undo->beginUndoGrouping();
    m_addingStep = undo;
}

void InboxViewController::closeAddingStep(bool discard)
{
    const QPointer<UndoManager> undo = std::exchange(m_addingStep, nullptr);
    if (undo)
        discard ? undo->discardUndoGrouping() : undo->endUndoGrouping();
}

void InboxViewController::holdSelection(const QString& component)
{
    mainWindow().services().rest->setEditingObjects(m_items->selectedObjects(), component);
}

void InboxViewController::titleEditingStarted()
{
    holdSelection(kEditComponent);
}

void InboxViewController::titleEditingEnded(bool returnKey, const QUrl& entry)
{
    QXRestManager& rest = *mainWindow().services().rest;
    rest.markAsEditedIfNeeded(m_items->selectedObjects());
    rest.setEditingObjects({}, kEditComponent);
    // An entry that a newer one has ended already is done.
    if (!entry.isEmpty() && entry == m_addingItem)
        editingItemDidEnd(returnKey);
}

// ---- Items of outside content ----------------------------------------------------------------------

TODOItem* InboxViewController::addItemWithTitle(const QString& title, const QString& icon, const QString& url,
                                                const QString& notes)
{
    TODOItem* item = m_services.addInboxItemWithTitle ? m_services.addInboxItemWithTitle(title, icon, url, notes) : nullptr;
    mainWindow().itemFilter().reset();
    if (item) {
        ItemLists::arrange(*m_items, item);
        selectListedItem(item);
    }
    return item;
}

void InboxViewController::captureSelectionFromScreen()
{
    DSCapture::sharedCapture().captureSelection(this, [this](const QList<QImage>& images) { displayCaptureData(images); });
}

void InboxViewController::captureSelectionFromScreenFromMenu()
{
    captureSelectionFromScreen();
    Analytics::recordEvent(QStringLiteral("Create item"), origin(QStringLiteral("Screenshot")));
}

void InboxViewController::displayCaptureData(const QList<QImage>& images)
{
    const std::optional<QString> path = ScreenshotFile::writeCapture(images);
    if (!path)
        return;
    TODOItem* item = addItemWithTitle(QFileInfo(*path).fileName(), kFileIcon, QUrl::fromLocalFile(*path).toString());
    const auto& collaboration = mainWindow().services().hasCollaboration;
    if (item && collaboration && collaboration() && m_services.uploadFile)
        m_services.uploadFile(item);
}

void InboxViewController::uploadFiles()
{
    const QStringList paths = m_services.chooseFiles ? m_services.chooseFiles() : QStringList();
    const auto& collaboration = mainWindow().services().hasCollaboration;
    for (const QString& path : paths) {
        TODOItem* item = addItemWithTitle(QFileInfo(path).fileName(), kFileIcon, QUrl::fromLocalFile(path).toString());
        if (item && collaboration && collaboration() && m_services.uploadFile)
            m_services.uploadFile(item);
    }
    m_items->rearrangeObjects();
}

void InboxViewController::uploadFilesFromMenu()
{
    uploadFiles();
    Analytics::recordEvent(QStringLiteral("Create item"), origin(QStringLiteral("File")));
}

bool InboxViewController::canTakeDrop(const QMimeData& data) const
{
    return m_services.droppedContent && !DroppedContentRecognizer::isTodoItem(data)
        && (data.hasUrls() || data.hasText() || data.hasColor());
}

bool InboxViewController::acceptDrop(const QMimeData& data)
{
    if (!canTakeDrop(data))
        return false;
    const DropKind kind = DroppedContentRecognizer::recognize(data, DropTargetKind::Inbox);
    const auto recordDrag = [kind] {
        QVariantMap attributes{{QStringLiteral("Origin"), QStringLiteral("InboxViewController")},
                               {QStringLiteral("Kind"), DroppedContentRecognizer::kindName(kind)}};
        if (const QString from = DroppedContentRecognizer::fromName(kind); !from.isEmpty())
            attributes.insert(QStringLiteral("From"), from);
        Analytics::recordEvent(QStringLiteral("Drag"), attributes);
    };
    // Content of no known kind is counted only when it made an item.
    if (kind != DropKind::Other)
        recordDrag();
    const DropOutcome outcome = m_services.droppedContent->handleDrop(data, m_dropTarget, DropTargetKind::Inbox);
    if (kind == DropKind::Other && outcome.item)
        recordDrag();
    return outcome.accepted;
}

// ---- Trash and opening -----------------------------------------------------------------------------

void InboxViewController::removeSelectedItems()
{
    const QList<TODOItem*> items = ItemLists::selectedItems(*m_items);
    if (items.isEmpty() || !m_confirmations.userConfirmsItemsDeletion(items))
        return;
    const int firstSelected = m_items->selectionIndex();
    ObjectContext* context = mainWindow().managedObjectContext();
    {
        UndoGrouping step(context ? context->undoManager() : nullptr);
        for (TODOItem* item : items)
            ItemLifecycle::markAsTrashed(item);
    }
    m_items->rearrangeObjects();
    for (TODOItem* item : items)
        mainWindow().services().rest->sendItemToServer(item);
    if (const int count = m_items->count(); count > 0)
        m_items->setSelectionIndex(std::min(std::max(firstSelected, 0), count - 1));
}

void InboxViewController::openSelectedItems()
{
    const QList<TODOItem*> items = ItemLists::selectedItems(*m_items);
    if (items.isEmpty())
        return;
    if (!mainWindow().isShowingDetail())
        mainWindow().toggleShowDetail();
    else if (items.size() == 1)
        Q_EMIT itemRequested(QuadrantsView::ItemRequest::OpenLink, -1);
}

void InboxViewController::showContextMenu(const QPoint& globalPosition)
{
    m_menu->popup(globalPosition);
}

// ---- The e-mail-in address and e-mail ---------------------------------------------------------------

std::optional<QString> InboxViewController::secretInboxAddress() const
{
    const std::optional<User> user = mainWindow().services().account->signedInUser();
    const QString hash = user && user->user_profile ? user->user_profile->value(QStringLiteral("userhash")).toString() : QString();
    if (hash.isEmpty() || m_services.emailInDomain.isEmpty())
        return std::nullopt;
    return QStringLiteral("inbox+") + hash + QLatin1Char('@') + m_services.emailInDomain;
}

void InboxViewController::emailSecretInbox()
{
    const std::optional<QString> address = secretInboxAddress();
    if (!address || !mainWindow().services().openUrl)
        return;
    // The address is the link's whole path: nothing in the hash the server gave can add a subject,
    // recipients or a body to the message.
    QUrl link;
    link.setScheme(QStringLiteral("mailto"));
    link.setPath(*address, QUrl::DecodedMode);
    mainWindow().services().openUrl(link);
}

void InboxViewController::copySecretInboxAddress()
{
    const std::optional<QString> address = secretInboxAddress();
    if (!address)
        return;
    QGuiApplication::clipboard()->setText(*address);
    Alert alert;
    alert.message = QStringLiteral("Secret inbox address copied");
    alert.informativeText = QStringLiteral(
        "Your secret item inbox address has been copied to your pasteboard, and you now should be able to paste it "
        "anywhere. For example, you can save it to your address for easy access!");
    alert.buttons = {QStringLiteral("Ok")};
    mainWindow().services().alerts->runModal(alert);
}

void InboxViewController::emailItems()
{
    if (m_services.emailItems)
        m_services.emailItems(ItemLists::selectedItems(*m_items), QStringLiteral("Inbox"));
}

void InboxViewController::emailAll()
{
    if (m_services.emailItems)
        m_services.emailItems(ItemLists::arrangedItems(*m_items), QStringLiteral("Inbox"));
}
