#pragma once

#include "platform/ObjectHandle.h"
#include "ui/item/ItemHandoffActivity.h"
#include "ui/main/ItemPanel.h"

#include <QPointer>

#include <functional>

class AccountManager;
class AlertPresenter;
class AvatarManager;
class Clock;
class CollaborationManager;
class FileManager;
class ItemAttributeButtons;
class ItemConversation;
class ItemFilesViewController;
class ItemFollowersController;
class ItemLinkEditor;
class ItemLinkOpener;
class ItemNotesFilesStack;
class ItemOwnerController;
class ItemPanelPopovers;
class ItemPeopleMenus;
class ItemTag;
class ItemTagController;
class ItemTitleEditor;
class LinkTextField;
class NotesViewController;
class ObjectContext;
class QLabel;
class QToolButton;
class QXRestManager;
class Scheduler;
class SelectionBinding;
class TagSelectionViewController;
class TextLengthLimit;
class TODOItem;
class TODOList;
class TokenField;
class UploadQuestions;
class UserDefaults;
struct Notification;

// The item detail panel of the main window: it shows and edits the items selected in the active
// list, with every editor in its place (title, link, star, attention, the round summary buttons,
// owner and followers, tags, notes and files, the icon and tag pickers, the item information) and
// the conversation about the item below them. When another item becomes the shown one the editing
// hold is emptied, the previous item may be sent again, and a tenth of a second later the item is
// loaded: its conversation and followers, its owner's border and a visit (the history, and its
// notifications go unless the user put it on the attention list by hand). A sync merge that
// changed the shown item loads it again, and the team's parts follow the team features' switch.
class ItemViewController : public ItemPanel
{
    Q_OBJECT
public:
    static constexpr int kLoadDelayMs = 100;
    static constexpr int kRefitDelayMs = 100;
    static constexpr int kMinimumTitleAreaHeight = 115;
    static constexpr int kMaximumTitleAreaHeight = 400;

    struct Services
    {
        ObjectContext* mainContext = nullptr;
        QXRestManager* rest = nullptr;
        AccountManager* account = nullptr;
        AlertPresenter* alerts = nullptr;
        UserDefaults* defaults = nullptr;
        const Clock* clock = nullptr;
        Scheduler* scheduler = nullptr;
        CollaborationManager* collaboration = nullptr;
        AvatarManager* avatars = nullptr;
        FileManager* files = nullptr;
        UploadQuestions* uploadQuestions = nullptr;
        const ItemLinkOpener* linkOpener = nullptr;
        ItemPeopleMenus* peopleMenus = nullptr;
        // The conversation's seat; empty without one. The panel's view takes its widget.
        ItemConversation* conversation = nullptr;

        // Whether team features may be shown ("CollaborationCap").
        std::function<bool()> hasCollaboration;
        // The window's completion command.
        std::function<void(TODOItem* item, int percentage)> markTODOItem;
        // The window's history of what the user looked at.
        std::function<void(TODOItem* item)> visit;
        // The notification manager's work for an item.
        std::function<void(TODOItem* item)> removeAllNotificationsForItem;
        std::function<void(TODOItem* item)> addItemToAttentionNeededManually;
        // The item filter shows only the items with this tag.
        std::function<void(ItemTag* tag)> filterByTag;
        // The project of the item that was assigned (none: the window's current project).
        std::function<void(const QString& email, TODOList* project)> inviteUserEmailToProject;
        std::function<void()> showCollaboratorsManagementPage;
        // The window's page of the selected item's changes on the server.
        std::function<void()> showItemHistory;
        // The desktop's dialogs for the files editor.
        std::function<QWidget*()> mainWindow;
    };

    explicit ItemViewController(const Services& services, QObject* parent = nullptr);
    ~ItemViewController() override;

    // ItemPanel
    QWidget* widget() override;
    void setRepresentedController(ArrayController* controller) override;
    void showMenuWithAllCollaborators(QWidget* anchor) override;
    void buildMenuForDelegatingItem(QMenu* menu, TODOItem* item) override;
    void showImagesWindow(QWidget* anchor) override;
    void openResourceURLForItem(TODOItem& item) override;

    ArrayController* representedObject() const;
    // The first selected object when it is an item.
    TODOItem* getItem() const;
    void loadItem(TODOItem* item);
    void markAsVisited(TODOItem* item);
    // The conversation changed the item it shows.
    void representObjectDidChange(TODOItem* item) { loadItem(item); }
    // The account's team features came or went: the shown item's conversation and followers load,
    // or go, at once rather than at the next selection.
    void collaborationChanged();

    // Commands.
    void toggleStarForSelectedItems(bool starred);
    void addToAttentionNeeded();
    void showItemHistory() override;
    void gotoCommentInput() override;
    void uploadFile() override;
    void uploadFileURL(const QUrl& file) override;
    void uploadScreenshot() override;
    void printConversation() override;
    // The link field turns editable with its link selected (the edit link button).
    void editingMacResourceURL();
    // Replaces a stored icon name that the program has no picture of by a similar one it has; true
    // when it did.
    bool modifyIconNameIfNeededForItem(TODOItem* item) const;
    // Whether the program has a picture of that icon name. Tests give another lookup.
    using IconLookup = std::function<bool(const QString& name)>;
    void setIconLookup(IconLookup lookup) { m_iconLookup = std::move(lookup); }

    // The parts of the panel.
    ItemTitleEditor* nameTextView() const { return m_nameTextView; }
    LinkTextField* linkTextField() const { return m_linkTextField; }
    QToolButton* editLinkButton() const { return m_editLinkButton; }
    QToolButton* starButton() const { return m_starButton; }
    QToolButton* attentionButton() const { return m_attentionButton; }
    QToolButton* iconButton() const { return m_iconButton; }
    QToolButton* infoButton() const { return m_infoButton; }
    QToolButton* tagsButton() const { return m_tagsButton; }
    ItemAttributeButtons* attributesView() const { return m_attributesView; }
    ItemOwnerController* ownerController() const { return m_ownerController; }
    ItemFollowersController* followersController() const { return m_followersController; }
    TokenField* tagField() const { return m_tagField; }
    ItemTagController* itemTagController() const { return m_itemTagController; }
    TagSelectionViewController* tagSelector() const { return m_tagSelector; }
    ItemPanelPopovers* popovers() const { return m_popovers; }
    NotesViewController* notesViewController() const { return m_notesViewController; }
    ItemFilesViewController* itemFilesViewController() const { return m_itemFilesViewController; }
    ItemNotesFilesStack* notesFilesStack() const { return m_notesFilesStack; }
    QWidget* titleContainerView() const { return m_titleContainerView; }
    QWidget* itemChatViewContainer() const { return m_itemChatViewContainer; }

private:
    void buildView();
    void selectionChanged();
    void selectedItemsChanged();
    void keepKeyboardInPanel();
    void itemUpdaterLooped(const Notification& notification);
    void loadItemsInfo();
    // The conversation and the followers, which show only with the team's features.
    void loadTeamParts(TODOItem* item);
    void becomeHandoffActivity();
    void scheduleTitleRefit();
    void sizeToFitNameTextView();
    void showIcon();

    Services m_services;
    QPointer<QWidget> m_view;
    // The window's pages own the conversation, and may let it go before the panel.
    QPointer<ItemConversation> m_conversation;
    SelectionBinding* m_selection = nullptr;
    IconLookup m_iconLookup;

    QWidget* m_titleContainerView = nullptr;
    QToolButton* m_iconButton = nullptr;
    QString m_shownIcon; // the icon name whose picture the button shows
    ItemTitleEditor* m_nameTextView = nullptr;
    QToolButton* m_starButton = nullptr;
    QToolButton* m_attentionButton = nullptr;
    QToolButton* m_infoButton = nullptr;
    LinkTextField* m_linkTextField = nullptr;
    QToolButton* m_editLinkButton = nullptr;
    ItemLinkEditor* m_linkEditor = nullptr;
    ItemOwnerController* m_ownerController = nullptr;
    ItemFollowersController* m_followersController = nullptr;
    ItemAttributeButtons* m_attributesView = nullptr;
    TokenField* m_tagField = nullptr;
    QToolButton* m_tagsButton = nullptr;
    ItemTagController* m_itemTagController = nullptr;
    TagSelectionViewController* m_tagSelector = nullptr;
    ItemPanelPopovers* m_popovers = nullptr;
    NotesViewController* m_notesViewController = nullptr;
    ItemFilesViewController* m_itemFilesViewController = nullptr;
    ItemNotesFilesStack* m_notesFilesStack = nullptr;
    QWidget* m_itemChatViewContainer = nullptr;
    QLabel* m_noItemLabel = nullptr;
    TextLengthLimit* m_textLimit = nullptr;
    ItemHandoffActivity m_handoffActivity;

    // The item shown last, and the version and timestamp of the last load after a sync merge
    // (shared by all items).
    ObjectHandle<TODOItem> m_lastShownItem;
    qint64 m_lastReloadedVersion = -1;
    qint64 m_lastReloadedTimestamp = -1;
    bool m_refitPending = false;
};
