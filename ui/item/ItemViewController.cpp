/*
 * Builds the item detail panel and keeps it in step with the selected items of a list controller.
 * When another item is shown, the cheap parts (visibility, star, icon, tag lists) are refreshed at
 * once, while the conversation, the followers and the visit marking wait for a short scheduled
 * call that gives up if the selection has moved on. The editing itself is done by child
 * controllers, which are handed the same list controller, and several commands leave the panel
 * through callbacks in the services. Notifications from the sync loop load the shown item again
 * when its version differs or its timestamp is newer.
 */
#include "ui/item/ItemViewController.h"

#include "platform/ManagedObjectLists.h"
#include "ui/main/NamedImages.h"

#include "exchange/ItemLinkOpener.h"
#include "model/TODOItem.h"
#include "model/Utils.h"
#include "platform/Analytics.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectContext.h"
#include "platform/Scheduler.h"
#include "platform/UndoManager.h"
#include "platform/widgets/ArrayController.h"
#include "platform/widgets/TokenField.h"
#include "platform/widgets/ValueTransformerRegistry.h"
#include "sync/ItemUpdaterLoop.h"
#include "sync/QXRestManager.h"
#include "ui/item/IKBViewController.h"
#include "ui/item/ItemAttributeButtons.h"
#include "ui/item/ItemFilesViewController.h"
#include "ui/item/ItemFollowersController.h"
#include "ui/item/ItemLinkEditor.h"
#include "ui/item/ItemNotesFilesStack.h"
#include "ui/item/ItemOwnerController.h"
#include "ui/item/ItemPanelPopovers.h"
#include "ui/item/ItemTagController.h"
#include "ui/item/ItemTitleEditor.h"
#include "ui/item/LinkTextField.h"
#include "ui/item/NotesViewController.h"
#include "ui/item/ProgressViewController.h"
#include "ui/item/SelectionBinding.h"
#include "ui/item/SubstringManipulation.h"
#include "ui/item/TagSelectionViewController.h"
#include "ui/item/TextLengthLimit.h"
#include "ui/main/ColoredView.h"
#include "ui/main/ItemConversation.h"
#include "ui/main/ItemCommands.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QScrollArea>
#include <QAbstractTextDocumentLayout>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

Q_LOGGING_CATEGORY(lcItemPanel, "quexel.itempanel")

namespace {

// A command of the title area, shown by its picture; its name serves the tooltip and screen readers.
QToolButton* makeToolButton(const QString& name, const QString& picture, const QString& accessibleName, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    if (!picture.isEmpty())
        button->setIcon(NamedImages::icon(picture));
    button->setIconSize(QSize(18, 18));
    button->setAccessibleName(accessibleName);
    button->setToolTip(accessibleName);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setAutoRaise(true);
    return button;
}

// Tries the name as given and then, unless it already ends that way, with ".png" added. showIcon()
// loads pictures by the same two steps, so keep both in line: a name accepted here must also be
// one that can be drawn.
bool programHasIcon(const QString& name)
{
    return !IKBViewController::programImage(name).isNull()
           || (!name.endsWith(QLatin1String(".png")) && !IKBViewController::programImage(name + QStringLiteral(".png")).isNull());
}

} // namespace

// The view is built before the signals are connected, because the slots use its widgets. The
// closing call to selectionChanged() puts the panel into its "No item selected" state, as no list
// has been set yet.
ItemViewController::ItemViewController(const Services& services, QObject* parent)
    : ItemPanel(parent), m_services(services), m_iconLookup(&programHasIcon)
{
    m_selection = new SelectionBinding(this);
    buildView();
    connect(m_selection, &SelectionBinding::selectionChanged, this, &ItemViewController::selectionChanged);
    connect(m_selection, &SelectionBinding::selectedItemsChanged, this, &ItemViewController::selectedItemsChanged);
    NotificationCenter::defaultCenter().addObserver(this, kNotificationItemUpdaterLooped,
                                                    [this](const Notification& notification) {
                                                        itemUpdaterLooped(notification);
                                                    });
    selectionChanged();
}

ItemViewController::~ItemViewController()
{
    // The observer's callback captures this, so it is taken out before anything it might use is
    // torn down.
    NotificationCenter::defaultCenter().removeObserver(this);
    m_handoffActivity.invalidate();
    if (m_view) {
        m_notesFilesStack->unstack();
        // The editors stop following the list before the view goes.
        setRepresentedController(nullptr);
        delete m_view;
    }
}

// The services reached through a plain dereference here (rest, alerts, link opener, clock,
// scheduler and so on) must be set before the constructor runs. The conversation and the
// mainWindow callback may be empty; without a conversation its seat stays blank.
void ItemViewController::buildView()
{
    auto* view = new ColoredView;
    view->setObjectName(QStringLiteral("itemPanel"));
    view->setAccessibleName(tr("Item details"));
    view->setBackgroundColorExplicit(Qt::white);
    m_view = view;
    QXRestManager& rest = *m_services.rest;
    AlertPresenter& alerts = *m_services.alerts;

    // The title area: the icon, the title and the item's commands.
    m_titleContainerView = new QWidget(view);
    m_titleContainerView->setObjectName(QStringLiteral("titleContainerView"));
    m_iconButton = makeToolButton(QStringLiteral("iconButton"), QString(), tr("Choose an icon"), m_titleContainerView);
    m_iconButton->setIconSize(QSize(32, 32));
    m_nameTextView = new ItemTitleEditor(rest, alerts, m_titleContainerView);
    m_starButton = makeToolButton(QStringLiteral("starButton"), QStringLiteral("star_off"), tr("Star"), m_titleContainerView);
    m_starButton->setCheckable(true);
    m_attentionButton = makeToolButton(QStringLiteral("attentionButton"), QStringLiteral("item_attention"),
                                       tr("Add to Attention Needed"), m_titleContainerView);
    m_infoButton = makeToolButton(QStringLiteral("infoButton"), QStringLiteral("item_info"), tr("Item information"),
                                  m_titleContainerView);
    auto* commands = new QVBoxLayout;
    commands->setSpacing(0);
    for (QToolButton* button : {m_starButton, m_attentionButton, m_infoButton})
        commands->addWidget(button);
    commands->addStretch();
    auto* titleLayout = new QHBoxLayout(m_titleContainerView);
    titleLayout->setContentsMargins(6, 6, 6, 0);
    titleLayout->addWidget(m_iconButton, 0, Qt::AlignTop);
    titleLayout->addWidget(m_nameTextView, 1);
    titleLayout->addLayout(commands);
    m_linkTextField = new LinkTextField(view);
    m_linkTextField->setObjectName(QStringLiteral("linkTextField"));
    m_linkTextField->setAccessibleName(tr("Link"));
    m_linkTextField->setPlaceholderText(tr("Link"));
    m_linkEditor = new ItemLinkEditor(m_linkTextField, rest, *m_services.linkOpener, this);
    // A click on a link opens it, so editing one takes a command of its own.
    m_editLinkButton = makeToolButton(QStringLiteral("editLinkButton"), QString(), tr("Edit Link"), view);
    m_editLinkButton->setText(tr("Edit"));
    m_editLinkButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* linkRow = new QHBoxLayout;
    linkRow->setSpacing(2);
    linkRow->addWidget(m_linkTextField, 1);
    linkRow->addWidget(m_editLinkButton);

    // Owner and followers.
    ItemOwnerController::Hooks ownerHooks;
    ownerHooks.inviteUserEmailToProject = m_services.inviteUserEmailToProject;
    ownerHooks.showCollaboratorsManagementPage = m_services.showCollaboratorsManagementPage;
    // The followers controller does not exist yet at this point. The lambda reads the member when
    // it is called, not when it is stored, so the owner controller must not call it before the
    // assignment below.
    ownerHooks.refreshFollowers = [this] { m_followersController->refreshFollowers(); };
    const Timing timing(*m_services.clock, *m_services.scheduler);
    m_ownerController = new ItemOwnerController(*m_services.collaboration, *m_services.avatars, *m_services.account,
                                                rest, alerts, *m_services.defaults, *m_services.peopleMenus, timing,
                                                ownerHooks, view);
    m_followersController = new ItemFollowersController(*m_services.collaboration, *m_services.account, alerts,
                                                         *m_services.peopleMenus, timing, view);
    auto* people = new QVBoxLayout;
    people->addWidget(m_ownerController);
    people->addWidget(m_followersController);

    // The round summary buttons; completion goes through the window's command.
    m_attributesView = new ItemAttributeButtons(rest, *m_services.clock, view);
    m_attributesView->progressViewController()->setCompletionCommand(m_services.markTODOItem);

    // Tags: the field and the picker.
    m_tagField = new TokenField(view);
    m_tagField->setObjectName(QStringLiteral("itemTagField"));
    m_tagField->setAccessibleName(tr("Tags"));
    m_itemTagController = new ItemTagController(m_tagField, rest, alerts, this);
    m_itemTagController->setMainContext(m_services.mainContext);
    m_itemTagController->setFilterByTag(m_services.filterByTag);
    m_tagsButton = makeToolButton(QStringLiteral("tagsButton"), QStringLiteral("item_tags"), tr("Choose tags"),
                                  m_titleContainerView);
    // The column holds star, attention and info at 0 to 2 and the stretch at 3, so index 3 puts
    // this button under the info button and leaves the stretch last. Another button added above
    // shifts this number.
    commands->insertWidget(3, m_tagsButton);
    m_tagSelector = new TagSelectionViewController(m_services.mainContext, view);
    m_tagSelector->hide(); // until its popover shows it
    m_popovers = new ItemPanelPopovers(rest, m_services.mainContext, view);
    m_popovers->setTagSelector(m_tagSelector, m_itemTagController);
    connect(m_tagSelector, &TagSelectionViewController::drawTags, m_popovers, &ItemPanelPopovers::drawTags);

    // Notes and files.
    m_notesViewController = new NotesViewController(rest);
    m_notesViewController->setLinkOpener([this](const QUrl& link) {
        // The item is looked up at the click, so the link is opened with the name and files of the
        // item shown then, and with no item the click does nothing.
        if (TODOItem* item = getItem())
            m_services.linkOpener->open(link.toString(), item->name(), item->files());
    });
    ItemFilesViewController::Hooks fileHooks;
    fileHooks.mainWindow = m_services.mainWindow ? m_services.mainWindow() : nullptr;
    m_itemFilesViewController = new ItemFilesViewController(*m_services.files, *m_services.account, rest, alerts,
                                                            *m_services.uploadQuestions, fileHooks);
    m_notesFilesStack = new ItemNotesFilesStack(m_notesViewController, m_itemFilesViewController, view);

    // One limit for the panel's texts: the title and the notes.
    m_textLimit = new TextLengthLimit(alerts, [this] { return getItem(); }, this);
    m_textLimit->watch(m_nameTextView->document());
    m_textLimit->watch(m_notesViewController->notesTextView()->document());

    // The conversation's seat.
    m_itemChatViewContainer = new QWidget(view);
    m_itemChatViewContainer->setObjectName(QStringLiteral("itemChatViewContainer"));
    auto* chat = new QVBoxLayout(m_itemChatViewContainer);
    chat->setContentsMargins(0, 0, 0, 0);
    m_conversation = m_services.conversation;
    if (m_conversation) {
        chat->addWidget(m_conversation->widget());
        connect(m_conversation, &ItemConversation::itemDidChange, this,
                &ItemViewController::representObjectDidChange);
    }

    m_noItemLabel = new QLabel(tr("No item selected"), view);
    m_noItemLabel->setObjectName(QStringLiteral("noItemLabel"));
    m_noItemLabel->setAlignment(Qt::AlignCenter);

    auto* editors = new QWidget;
    editors->setObjectName(QStringLiteral("itemEditors"));
    auto* layout = new QVBoxLayout(editors);
    layout->setContentsMargins(6, 0, 6, 6);
    layout->addLayout(linkRow);
    layout->addLayout(people);
    layout->addWidget(m_attributesView, 0, Qt::AlignHCenter);
    layout->addWidget(m_tagField);
    layout->addWidget(m_notesFilesStack);
    layout->addWidget(m_itemChatViewContainer, 1);
    auto* scroll = new QScrollArea(view);
    scroll->setObjectName(QStringLiteral("bottomView"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(editors);

    auto* panelLayout = new QVBoxLayout(view);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(0);
    panelLayout->addWidget(m_titleContainerView);
    // The scroll area and the label below both have stretch 1, and selectionChanged() shows
    // exactly one of them, so whichever is visible fills the rest of the panel.
    panelLayout->addWidget(scroll, 1);
    panelLayout->addWidget(m_noItemLabel, 1);

    connect(m_iconButton, &QToolButton::clicked, this, [this] { m_popovers->showImagesWindow(m_iconButton); });
    connect(m_starButton, &QToolButton::clicked, this, &ItemViewController::toggleStarForSelectedItems);
    connect(m_attentionButton, &QToolButton::clicked, this, &ItemViewController::addToAttentionNeeded);
    connect(m_editLinkButton, &QToolButton::clicked, this, &ItemViewController::editingMacResourceURL);
    connect(m_infoButton, &QToolButton::clicked, this, [this] { m_popovers->itemInfo(m_infoButton); });
    connect(m_tagsButton, &QToolButton::clicked, this, [this] { m_popovers->showTagSelectionPopOver(m_tagsButton); });
    connect(m_popovers, &ItemPanelPopovers::iconChanged, this, &ItemViewController::scheduleTitleRefit);
    connect(m_nameTextView, &ItemTitleEditor::gotoCommentInput, this, &ItemViewController::gotoCommentInput);
    connect(m_nameTextView, &QPlainTextEdit::textChanged, this, &ItemViewController::scheduleTitleRefit);
}

QWidget* ItemViewController::widget()
{
    return m_view;
}

ArrayController* ItemViewController::representedObject() const
{
    return m_selection->controller();
}

TODOItem* ItemViewController::getItem() const
{
    return m_selection->item();
}

void ItemViewController::setRepresentedController(ArrayController* controller)
{
    m_notesFilesStack->unstack();
    m_nameTextView->setRepresentedObject(controller);
    m_linkEditor->setRepresentedObject(controller);
    m_ownerController->setRepresentedObject(controller);
    m_followersController->setRepresentedObject(controller);
    m_attributesView->setRepresentedObject(controller);
    m_notesFilesStack->setRepresentedObject(controller);
    m_popovers->setRepresentedObject(controller);
    // The panel's own binding follows the children's, so that a selectionChanged() it sets off
    // finds them on the new list already. The lines after it read the selection from this binding
    // and therefore have to stay behind it.
    m_selection->setController(controller);
    m_tagSelector->setRepresentedObject(m_selection->selectedItems());
    loadItemsInfo();
}

void ItemViewController::showMenuWithAllCollaborators(QWidget* anchor)
{
    m_ownerController->showMenuWithAllCollaborators(anchor);
}

void ItemViewController::buildMenuForDelegatingItem(QMenu* menu, TODOItem* item)
{
    m_ownerController->buildMenuForDelegatingItem(menu, item);
}

void ItemViewController::showImagesWindow(QWidget* anchor)
{
    if (getItem())
        m_popovers->showImagesWindow(anchor ? anchor : m_iconButton);
}

void ItemViewController::openResourceURLForItem(TODOItem& item)
{
    m_services.linkOpener->openResourceURLForItem(item);
}

// Runs for the binding's signal and once from the constructor. Most of it is repeated at every
// call, but the block that compares with m_lastShownItem is entered just when a different item is
// shown, so holds are not dropped and the item is not loaded again for a mere repeat.
void ItemViewController::selectionChanged()
{
    TODOItem* shown = getItem();
    const bool hasItem = shown != nullptr;
    // This has to come before the editors are hidden below, as hiding the focused one makes Qt
    // pass the focus on by itself.
    if (!hasItem)
        keepKeyboardInPanel();
    m_titleContainerView->setVisible(hasItem);
    if (auto* bottom = m_view->findChild<QWidget*>(QStringLiteral("bottomView")))
        bottom->setVisible(hasItem);
    m_noItemLabel->setVisible(!hasItem);

    if (shown != m_lastShownItem.get()) {
        // Whatever was held for the item shown before is let go, and it may be sent again.
        m_services.rest->setEditingObjects({}, QString());
        if (TODOItem* previous = m_lastShownItem.get())
            m_services.rest->unblockSyncForItem(previous);
        m_lastShownItem = shown;
        // The name is repaired before showIcon() runs further down, so the button is drawn with
        // the replacement at once.
        modifyIconNameIfNeededForItem(shown);
        // A handle goes into the delayed call instead of the raw pointer, because the item can be
        // gone by then. Choosing A and then B within the delay still runs both calls, but
        // loadItem() compares with the shown item, so just B is loaded and marked as visited.
        ObjectHandle<TODOItem> handle(shown);
        m_services.scheduler->callAfter(std::chrono::milliseconds(kLoadDelayMs), this, [this, handle] {
            if (TODOItem* item = handle.get())
                loadItem(item);
        });
        m_notesFilesStack->unstack();
        // With no item the delayed call has nothing to load, so the conversation is cleared here.
        if (!shown && m_conversation)
            m_conversation->setItem(nullptr);
    }
    // The picker tags what is selected now, never what was selected when it was handed its list.
    m_tagSelector->setRepresentedObject(m_selection->selectedItems());
    m_itemTagController->setRepresentedObject(m_selection->selectedItems());
    becomeHandoffActivity();
    loadItemsInfo();
    showIcon();
    scheduleTitleRefit();
}

// The editors go when no item is shown. Qt would hand the keyboard of an editor that goes to the
// next control of the window, the list of views beside the projects, which takes its arrival as the
// choice of the inbox: an item completed or deleted while the keys were in the panel would take the
// user out of the project. The panel keeps the keyboard instead.
void ItemViewController::keepKeyboardInPanel()
{
    const QWidget* focused = QApplication::focusWidget();
    // Only focus inside the visible panel is taken over; when the user works elsewhere in the
    // window, the focus stays where it is.
    if (focused && m_view->isAncestorOf(focused) && m_view->isVisible())
        m_view->setFocus(Qt::OtherFocusReason);
}

// Refreshes just the star and the icon. Editing holds, the conversation, the tag lists and the
// handoff activity are dealt with in selectionChanged().
void ItemViewController::selectedItemsChanged()
{
    loadItemsInfo();
    showIcon();
}

void ItemViewController::loadItem(TODOItem* item)
{
    // Calls can come late, from the scheduler, or for an item that has since been left; these end
    // here, so an item the user only passed over is not counted as visited.
    if (!item || item != getItem())
        return;
    loadTeamParts(item);
    m_ownerController->drawOwnerBorder(item);
    markAsVisited(item);
}

void ItemViewController::collaborationChanged()
{
    loadTeamParts(getItem());
}

void ItemViewController::loadTeamParts(TODOItem* item)
{
    // A missing callback counts as no collaboration. The item may be null, as when
    // collaborationChanged() runs with nothing selected, and both receivers are then given null as
    // well.
    const bool collaboration = m_services.hasCollaboration && m_services.hasCollaboration();
    if (m_conversation)
        m_conversation->setItem(collaboration ? item : nullptr);
    // Without the team's features the strip shows nobody, not the followers of an item shown before.
    m_followersController->loadItem(collaboration ? item : nullptr);
}

void ItemViewController::markAsVisited(TODOItem* item)
{
    if (!item)
        return;
    if (item->highlight()) {
        // A visit is no edit: the bold title it clears is never an undo step of its own, which
        // would stand before the user's last change (a new item's creation, say).
        UndoManager* undo = item->context() ? item->context()->undoManager() : nullptr;
        // The disabling is undone by the matching call below, under the same condition, so nothing
        // in between may return early: undo registration would stay off for the whole context.
        if (undo)
            undo->disableUndoRegistration();
        item->setHighlight(false);
        if (undo)
            undo->enableUndoRegistration();
    }
    // The highlight is cleared for whichever item was passed in, but reporting the visit and
    // removing notifications are kept for the item on display.
    if (item != getItem())
        return;
    if (m_services.visit)
        m_services.visit(item);
    // An item the user put on the attention list keeps its notifications.
    if (item->attentionNeededState() != 1 && m_services.removeAllNotificationsForItem)
        m_services.removeAllNotificationsForItem(item);
}

void ItemViewController::itemUpdaterLooped(const Notification& notification)
{
    if (!representedObject() || !notification.userInfo.contains(ItemUpdaterLoopObjectIDsKey))
        return;
    ObjectContext* context = m_services.mainContext;
    const QStringList uris = notification.userInfo.value(ItemUpdaterLoopObjectIDsKey).toStringList();
    for (const QString& uri : uris) {
        // The test below compares pointers, so the item has to be looked up in the same context
        // that the shown item comes from.
        TODOItem* item = TODOItem::findWithObjectID(QUrl(uri), context);
        if (!item || item != getItem())
            continue;
        // A different version is enough on its own, whatever the timestamp says; with the same
        // version the timestamp must be later. After a load at timestamp 100, the same version at
        // 100 is skipped and at 101 is loaded again. This keeps repeated reports of an unchanged
        // item from reloading the conversation and followers.
        const bool newVersion = item->versionID() != m_lastReloadedVersion;
        const bool newerTimestamp = !newVersion && item->timestamp() > m_lastReloadedTimestamp;
        if (!newVersion && !newerTimestamp)
            continue;
        loadItem(item);
        m_lastReloadedVersion = item->versionID();
        m_lastReloadedTimestamp = item->timestamp();
    }
}

void ItemViewController::loadItemsInfo()
{
    const QList<TODOItem*> selected = m_selection->selectedItems();
    // The star is on only when every selected item is starred: two starred items and a plain one
    // show it off. std::all_of is true for an empty range, so the check for an empty selection is
    // what keeps the star off when nothing is selected.
    const bool allStarred =
        !selected.isEmpty() && std::all_of(selected.begin(), selected.end(), [](const TODOItem* item) { return item->starred(); });
    // setChecked() does not emit clicked(), the signal that toggleStarForSelectedItems() is
    // connected to, so refreshing the button never writes to the items.
    m_starButton->setChecked(allStarred);
    const QImage star =
        ValueTransformerRegistry::shared().transformedValue(QStringLiteral("StarredToNSImage"), allStarred).value<QImage>();
    m_starButton->setIcon(QIcon(QPixmap::fromImage(star)));
}

// A checkable button flips before it emits clicked(), so starred is the state the user asked for.
// A mixed selection shows the star off, hence the first click stars all of its items and the
// second one removes the star from all.
void ItemViewController::toggleStarForSelectedItems(bool starred)
{
    const QList<TODOItem*> selected = m_selection->selectedItems();
    ItemCommands::markStarred(selected, starred);
    m_services.rest->markAsEditedIfNeeded(asManagedObjects(selected));
    // The button is set again from the items themselves. With an empty selection this turns a star
    // that the click has just switched on back off.
    loadItemsInfo();
    Analytics::recordEvent(QStringLiteral("Toggle Star"));
}

void ItemViewController::addToAttentionNeeded()
{
    if (m_services.addItemToAttentionNeededManually)
        for (TODOItem* item : m_selection->selectedItems())
            m_services.addItemToAttentionNeededManually(item);
    Analytics::recordEvent(QStringLiteral("Add Item Attention Needed"));
}

void ItemViewController::showItemHistory()
{
    if (m_services.showItemHistory)
        m_services.showItemHistory();
}

void ItemViewController::editingMacResourceURL()
{
    m_linkEditor->editingMacResourceURL();
}

// Returns true only when the item was given another icon name. An empty name and one that the
// lookup already knows are left alone, so calling this again after a successful replacement
// changes nothing.
bool ItemViewController::modifyIconNameIfNeededForItem(TODOItem* item) const
{
    if (!item || item->icon().isEmpty() || m_iconLookup(item->icon()))
        return false;
    const QString name = item->icon();
    QString base = SubstringManipulation::stringByRemovingSuffix(name, QStringLiteral(".png"));
    // Each prefix is tried once, in this order, on what the one before has left: "6444x" loses
    // both numbers and becomes "x", while "4464x" loses only "44" and becomes "64x".
    for (const QString& prefix : {QStringLiteral("64"), QStringLiteral("44"), QStringLiteral("32")})
        base = SubstringManipulation::stringByRemovingPrefix(base, prefix);
    base = SubstringManipulation::stringByRemovingSuffix(base, QStringLiteral("128"));
    // The plain name comes first, then the variants, and the first one known wins. "32mail128.png"
    // is reduced to "mail" and tried as mail, mail128, 64mail, 64mail128, 44mail, 44mail128,
    // 32mail and 32mail128. No ".png" is added here, since programHasIcon() tries that ending
    // itself.
    for (const QString& prefix : {QString(), QStringLiteral("64"), QStringLiteral("44"), QStringLiteral("32")}) {
        for (const QString& suffix : {QString(), QStringLiteral("128")}) {
            const QString candidate = prefix + base + suffix;
            if (!m_iconLookup(candidate))
                continue;
            item->setIcon(candidate);
            qCInfo(lcItemPanel).noquote() << QStringLiteral("Replacing missing icon name '%1' with '%2'").arg(name, candidate);
            return true;
        }
    }
    // Nothing fitted, so the item keeps its name, and the same search runs again the next time the
    // item is shown.
    qCWarning(lcItemPanel).noquote() << QStringLiteral("ERROR: Cannot find an icon name similar to %1").arg(name);
    return false;
}

void ItemViewController::becomeHandoffActivity()
{
    // The former activity is ended in every case, so that with no item shown the last item's web
    // address is not offered any longer.
    m_handoffActivity.invalidate();
    if (TODOItem* item = getItem())
        m_handoffActivity.becomeCurrent(Utils::webUrlForItem(*item));
}

void ItemViewController::showIcon()
{
    TODOItem* item = getItem();
    QString name = item ? item->icon() : QString();
    if (name.isEmpty())
        name = IKBViewController::kPlaceholderIcon;
    // The panel shows its item again at every change of the selection or the items: the picture is
    // read only when the name changed.
    if (name == m_shownIcon)
        return;
    // The name is remembered before the picture is loaded, so a name without a picture is not
    // searched for again at each refresh; the button then has an empty icon until the name
    // changes.
    m_shownIcon = name;
    QImage image = IKBViewController::programImage(name);
    if (image.isNull() && !name.endsWith(QLatin1String(".png")))
        image = IKBViewController::programImage(name + QStringLiteral(".png"));
    m_iconButton->setIcon(QIcon(QPixmap::fromImage(image)));
}

// A burst of typing re-fits the title area at most once per tenth of a second.
void ItemViewController::scheduleTitleRefit()
{
    // Calls during the wait can be dropped, because the pending one measures the text as it stands
    // when it runs. The flag is lowered before the measuring, so a change arriving from then on
    // schedules a new refit.
    if (m_refitPending)
        return;
    m_refitPending = true;
    m_services.scheduler->callAfter(std::chrono::milliseconds(kRefitDelayMs), this, [this] {
        m_refitPending = false;
        sizeToFitNameTextView();
    });
}

// The title area grows with the title's text, between its least and its greatest height; the area
// below it gives up what it takes.
void ItemViewController::sizeToFitNameTextView()
{
    // This is the height the title area needs besides the editor, its margins for instance, taken
    // from the current geometry.
    const int chrome = m_titleContainerView->height() - m_nameTextView->height();
    // The plain text layout measures its document in lines.
    const double lines = m_nameTextView->document()->documentLayout()->documentSize().height();
    // With 10 pixels of surroundings, 3 lines at a spacing of 16, a frame of 1 and a document
    // margin of 4, this gives 10 + 48 + 2 + 8 = 68, which the next line then keeps within the two
    // bounds.
    const int wanted = chrome + int(lines * m_nameTextView->fontMetrics().lineSpacing())
                       + 2 * m_nameTextView->frameWidth() + int(2 * m_nameTextView->document()->documentMargin());
    m_titleContainerView->setFixedHeight(std::clamp(wanted, kMinimumTitleAreaHeight, kMaximumTitleAreaHeight));
}

void ItemViewController::gotoCommentInput()
{
    // With no conversation the focus stays in the title, which ItemTitleEditor::keyPressEvent()
    // notices after its signal, and for Tab it then looks for the next control itself.
    if (!m_conversation)
        return;
    m_conversation->gotoCommentInput();
    // From the comment input Tab goes on through the panel's other controls, so that the keyboard
    // reaches every one of them (an input that cannot be typed in keeps out of the order).
    if (QWidget* input = m_conversation->commentInput(); input && input->focusPolicy() != Qt::NoFocus)
        QWidget::setTabOrder(m_nameTextView, input);
}

void ItemViewController::uploadFile()
{
    m_notesFilesStack->showFilesAndUpload();
}

void ItemViewController::uploadFileURL(const QUrl& file)
{
    // The file goes straight to the files controller; unlike the two other upload commands, this
    // one does not involve the notes and files stack.
    m_itemFilesViewController->uploadFileURL(file);
}

void ItemViewController::printConversation()
{
    if (m_conversation)
        m_conversation->print();
}

void ItemViewController::uploadScreenshot()
{
    // The stack is told to show the files before the capture is started, so the order of these two
    // calls matters.
    m_notesFilesStack->showFiles();
    m_itemFilesViewController->captureSelectionFromScreen();
}
