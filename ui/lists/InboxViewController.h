#pragma once

#include "ui/lists/ItemTableColumns.h"
#include "ui/main/CentreView.h"
#include "ui/main/ItemConfirmations.h"
#include "ui/main/QuadrantsView.h"

#include <QImage>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class ArrayTableModel;
class DroppedContentHandler;
class InboxDropTarget;
class QMimeData;
class InboxTableView;
class ItemCustomCell;
class ItemStateCell;
class MainWindowController;
class QMenu;
class UndoManager;

// The inbox in the window's centre: the user's items of no project, open ones first, the newest
// first within each state, narrowed by the item filter. New items are typed into the list (Return
// after a title starts the next one; a title left empty or of blanks discards the new item and
// selects again the item selected before), the selection goes to the trash after a question, and
// screen captures and files become items. The personal e-mail-in address is offered only when the
// signed-in user has a hash of their own. The list re-sorts after the inbox's merges unless
// something is being edited.
class InboxViewController : public CentreView
{
    Q_OBJECT
public:
    // Makes an inbox item of a title (trimmed; none for an empty one) and sends it at once.
    using AddInboxItem =
        std::function<TODOItem*(const QString& title, const QString& icon, const QString& url, const QString& notes)>;

    struct Services
    {
        MainWindowController* window = nullptr;
        AddInboxItem addInboxItemWithTitle;
        // The files the user picks in an open panel; none when cancelled.
        std::function<QStringList()> chooseFiles;
        // Queues an item's file for upload once the item is on the server.
        std::function<void(TODOItem* item)> uploadFile;
        // Hands items to the user's mail program under a title.
        std::function<void(const QList<TODOItem*>& items, const QString& title)> emailItems;
        // The mail domain of the e-mail-in addresses.
        QString emailInDomain;
        // Makes items of content dropped from other programs; none: the inbox takes no drops.
        DroppedContentHandler* droppedContent = nullptr;
    };

    // The name under which the items whose titles are typed are held out of merges.
    static const QString kEditComponent;     // "textFieldInboxTableViewCell"
    static const QString kDragComponent;     // "draggedInboxTableViewCell"
    static const QString kFileIcon;          // "green_filecabinet128.png"
    static constexpr int kNameAndDescriptionColumn = ItemTableColumns::kTitle;
    static constexpr int kStateColumn = ItemTableColumns::kState;

    explicit InboxViewController(Services services, QObject* parent = nullptr);
    ~InboxViewController() override;

    // ---- CentreView ----
    QWidget* widget() override;
    void viewShown() override;
    ArrayController* itemsController() override { return m_items; }
    void makeFirstResponder() override;
    // The window's add commands, which record the item's creation themselves: an inbox item typed
    // in place (whatever the quadrant), a screen capture, chosen files.
    void addNewItem(int) override { startNewItem(); }

    void setAddInboxItem(AddInboxItem add) { m_services.addInboxItemWithTitle = std::move(add); }
    InboxTableView* tableView() const { return m_table; }
    MainWindowController& mainWindow() const { return *m_services.window; }
    ArrayController& arrayController() const { return *m_items; }
    QMenu* contextMenu() const { return m_menu; }

    // ---- Commands ----
    // Starts typing a new item at the top of the list (the filter is cleared so that it shows), as
    // the inbox's own menu, keys and double click do.
    void addNewItemtoInbox();
    // The typing of a title ended; `returnKey` when it ended with Return.
    void editingItemDidEnd(bool returnKey);
    // A new item of outside content (a capture, a file, a drop), selected; none for an empty title.
    TODOItem* addItemWithTitle(const QString& title, const QString& icon = {}, const QString& url = {},
                               const QString& notes = {});
    void removeSelectedItems();
    // Shows the detail panel, or with the panel shown opens the one selected item's link.
    void openSelectedItems();
    // Selects the item; with `allowingChangingFilters`, the filter is cleared when it hides the item,
    // and the status filter too when that still hides it. False for an item of a project, or one
    // in the trash.
    bool selectItem(TODOItem* item, bool allowingChangingFilters = true) override;
    // Selects the item alone and scrolls to it when it is listed.
    bool selectListedItem(TODOItem* item);
    void updateFilters();
    void inboxUpdaterLooped();
    // The inbox's e-mail-in address; none while the user has no hash.
    std::optional<QString> secretInboxAddress() const;
    void emailSecretInbox();
    void copySecretInboxAddress();
    void captureSelectionFromScreen() override;
    void displayCaptureData(const QList<QImage>& images);
    void uploadFiles() override;
    // The same from the inbox's menu.
    void captureSelectionFromScreenFromMenu();
    void uploadFilesFromMenu();
    // Whether the inbox takes a drop: content of other programs (links, texts, colours, files), not
    // the program's own item drags. A drop lands on the list as a whole.
    bool canTakeDrop(const QMimeData& data) const;
    // Makes an item of dropped content; true when the drop is taken.
    bool acceptDrop(const QMimeData& data);
    // The selected, respectively all listed, items by e-mail.
    void emailItems();
    void emailAll();
    // The item being typed into the list; none when no entry is under way.
    TODOItem* addingItem() const;
    QUrl addingItemURI() const { return m_addingItem; }

    // ---- What the table reports ----
    void titleEditingStarted();
    // The typing of a title ended; `entry` is the new item it was typed into, if any.
    void titleEditingEnded(bool returnKey, const QUrl& entry);
    void showContextMenu(const QPoint& globalPosition);

Q_SIGNALS:
    // Requests for the window's item commands on this list's rows (the check box's row, else the
    // selection: -1).
    void itemRequested(QuadrantsView::ItemRequest request, int row);

private:
    void buildView();
    void buildMenu();
    void startNewItem();
    // The undo step of an entry: kept when it ends with a title, forgotten when it ends empty.
    void openAddingStep(UndoManager* undo);
    void closeAddingStep(bool discard);
    void holdSelection(const QString& component);
    TODOItem* itemNamed(const QUrl& uri) const;

    Services m_services;
    ItemConfirmations m_confirmations;
    QPointer<QWidget> m_view;
    ArrayController* m_items;
    ArrayTableModel* m_model;
    InboxTableView* m_table = nullptr;
    ItemCustomCell* m_cell = nullptr;
    ItemStateCell* m_stateCell = nullptr;
    QMenu* m_menu = nullptr;
    // Lives as long as the inbox: a web page's item is made once the page's title is known.
    std::shared_ptr<InboxDropTarget> m_dropTarget;
    // Kept by their URIs across turns of the event loop: the objects may go meanwhile.
    QUrl m_addingItem;
    QUrl m_previouslySelectedItem;
    // The undo manager whose grouping the entry under way holds open.
    QPointer<UndoManager> m_addingStep;
};
