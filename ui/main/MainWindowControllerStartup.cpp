// The window's start, the last view and project, and the teardown.
#include "ui/main/MainWindowController.h"

#include "collaboration/AttentionNeededArrayController.h"
#include "collaboration/AvatarManager.h"
#include "model/CurrentUser.h"
#include "model/MyDocument.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectContext.h"
#include "platform/ScheduledTimer.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "platform/widgets/ArrayController.h"
#include "sync/ItemUpdaterLoop.h"
#include "sync/ProjectUpdaterLoop.h"
#include "sync/QXRestManager.h"
#include "ui/main/CalendarSync.h"
#include "ui/main/CentreView.h"
#include "ui/main/ChoicesTableViewController.h"
#include "ui/main/FeedPanel.h"
#include "ui/main/ItemFilter.h"
#include "ui/main/ItemPanel.h"
#include "ui/main/ProjectListView.h"
#include "ui/main/QXSearchField.h"
#include "ui/main/QuadrantsView.h"
#include "ui/main/SharingRequestsPanel.h"
#include "ui/main/PanelSegmentedControl.h"

#include <QLabel>
#include <QLayout>
#include <QStackedLayout>
#include <QToolButton>

using namespace std::chrono_literals;

namespace {

// Drops every size the layouts of `window` measured so far, so that they measure again at the next
// layout pass. A widget whose size hint changes while the window is hidden (a pop-up that gets its
// entries, a label its text) tells no layout: the layouts keep what an earlier pass measured.
void remeasureLayouts(QWidget& window)
{
    for (QWidget* widget : window.findChildren<QWidget*>())
        widget->updateGeometry();
    for (QLayout* layout : window.findChildren<QLayout*>())
        layout->invalidate();
}

} // namespace

FetchRequest MainWindowController::inboxFetchRequest()
{
    // A test in code: the same condition as a key-path predicate takes a good part of the
    // window's start on a large store.
    return FetchRequest(TODOItem::entityName(), Predicate::block([](const ManagedObject& object) {
                            const auto& item = static_cast<const TODOItem&>(object);
                            return !item.list() && item.state() != 2 && item.state() != 3;
                        }));
}

void MainWindowController::windowDidLoad()
{
    if (m_started)
        return;
    m_started = true;
    UserDefaults& defaults = *m_services.defaults;
    Scheduler& scheduler = *m_services.scheduler;

    m_isQXTeam = true;
    // The inbox's count is fetched after the window's first paint (fetchInboxCount).
    m_viewType = defaults.contains(kViewSelected) ? defaults.integerValue(kViewSelected) : qint64(ProjectView);
    m_totalViewType = defaults.integerValue(kTotalViewSelected);

    // The sign-in sheet reports the outcome of full syncs back here. The centre's views are made at
    // their first use, their menu commands now.
    if (m_parts.makeSyncSheet)
        m_parts.makeSyncSheet(*this);
    if (m_parts.addCentreViewCommands)
        m_parts.addCentreViewCommands(*this);
    m_centreLayout->setCurrentWidget(m_totalView);
    m_totalContainerLayout->setCurrentWidget(m_quadrants->widget());
    setActiveQuadrant(0);

    // After the start has finished (and edit marking is on): the first project of a new installation.
    scheduler.callAfter(0ms, this, [this] { addMyProjectIfFirstStart(); });

    m_loginStatusButton->setText(m_services.rest->loggingMessage());
    connect(m_services.rest, &QXRestManager::loggingMessageChanged, m_loginStatusButton, &QToolButton::setText);
    NotificationCenter::defaultCenter().addObserver(this, kNotificationCurrentUserChanged,
                                                    [this](const Notification&) { redisplayLoginStatusButton(); });
    NotificationCenter::defaultCenter().addObserver(this, AvatarManager::kAvatarsUpdatedNotification,
                                                    [this](const Notification&) { redisplayLoginStatusButton(); });
    redisplayLoginStatusButton();
    // Loop notices and the sync engine's status are heard from a second after the start on.
    scheduler.callAfter(1s, this, [this] {
        // A window stopped within its first second stays stopped.
        if (m_observersRemoved)
            return;
        observeUpdaterLoops();
        observeRestClient();
    });
    m_quadrants->layoutQuadrants();

    connect(m_itemFilter, &ItemFilter::sortDescriptorsChanged, this, &MainWindowController::updateSortDescriptor);
    connect(m_itemFilter, &ItemFilter::filtersChanged, this, &MainWindowController::updateFilters);

    {
        QPalette palette = m_contentView->palette();
        palette.setColor(QPalette::Window, Qt::white);
        m_contentView->setPalette(palette);
    }
    configurePanelsButton();
    m_choosingStartProject = true;
    m_projectList->fetch();
    m_itemFilter->setSearchField(m_searchField);
    m_itemFilter->setUpSortWithPopUpButton(m_sortPopUp);
    m_itemFilter->setUpItemFilterWithPopUpButton(m_itemFilterPopUp);
    m_itemFilter->setUpTimeFilterWithPopUpButton(m_timeFilterPopUp);
    m_itemFilter->setQuickDelegatedToPopUpButton(m_delegatedToPopUp);
    showDetailViewForSelection();
    showFeed(TeamFeed);

    m_sharingRequestsTimer->startRepeating(std::chrono::seconds(kSharingRequestsCheckSeconds));
    connect(m_sharingRequests, &SharingRequestsPanel::pendingCountChanged, this, &MainWindowController::updateSharedAlert);
    updateSharedAlert();
    if (m_services.attentionNeeded)
        connect(m_services.attentionNeeded, &AttentionNeededArrayController::countChanged, this,
                &MainWindowController::updateIconBadge);

    scheduler.callAfter(0ms, this, [this] {
        if (isShowingProjects() && !isPaneCollapsed(ProjectsPane))
            m_projectList->widget()->setFocus();
        else
            m_quadrants->focusQuadrant(0);
    });
    configViews();

    const auto showInboxCount = [this] {
        m_choices->setInboxCount(m_inboxArrayController->count());
        m_panelSwitcher->setInboxCount(m_inboxArrayController->count());
    };
    connect(m_inboxArrayController, &ArrayController::rearranged, this, showInboxCount);
    connect(m_inboxArrayController, &ArrayController::inserted, this, showInboxCount);
    connect(m_inboxArrayController, &ArrayController::removed, this, showInboxCount);
    showInboxCount();

    m_calendarSync = m_parts.calendarSync ? m_parts.calendarSync(*this) : nullptr;
    if (!m_calendarSync)
        qFatal("The main window was made without its calendar coupling");
    m_calendarSync->setParent(this);
    makeCalendarSettingsWindow();
    scheduler.callAfter(1s, this, [this] {
        if (!m_observersRemoved)
            m_calendarSync->startObservingCalendarNotifications();
    });

    updateIconBadge();
    loadInitialConfiguration();
    m_services.rest->setDelegate(this);
    enableUndoRegistration();
    // The panes' widths needed a layout pass above, before the status bar's pop-ups had their
    // entries and the panels their content: the window is laid out afresh when it is first shown,
    // or the pop-ups keep the width of an empty list.
    remeasureLayouts(*this);
}

void MainWindowController::fetchInboxCount()
{
    ObjectContext* context = managedObjectContext();
    if (!context)
        return;
    // An inbox shown at the start has just fetched the same items for its own list.
    std::optional<ArrayController::Objects> fetched;
    if (CentreView* inbox = madeCentreView(CentreSlot::Inbox); inbox && inbox->itemsController())
        fetched = inbox->itemsController()->freshFetch(*context);
    m_inboxArrayController->setFetchRequest(context, inboxFetchRequest(), fetched);
}

void MainWindowController::addMyProjectIfFirstStart()
{
    UserDefaults& defaults = *m_services.defaults;
    // Once per installation: a user who later deletes every project does not get it again.
    if (!defaults.boolValue(kAddedMyProject) && m_projectList->numProjects() == 0) {
        defaults.setValue(kAddedMyProject, true);
        m_projectList->addNewProject(QStringLiteral("My Project"));
    }
    defaults.synchronize();
}

void MainWindowController::observeUpdaterLoops()
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(this, kNotificationItemUpdaterLooped, [this](const Notification&) { itemUpdaterLooped(); });
    center.addObserver(this, kNotificationProjectUpdaterLooped, [this](const Notification&) { projectUpdaterLooped(); });
    // What the loops merged before they were heard (a change pushed in the window's first second)
    // shows now.
    projectUpdaterLooped();
    itemUpdaterLooped();
}

void MainWindowController::observeRestClient()
{
    QXRestManager* rest = m_services.rest;
    m_statusMessageWatch = connect(rest, &QXRestManager::statusMessageChanged, m_statusBar, &QLabel::setText);
    m_onlineWatch = connect(rest, &QXRestManager::isOnlineChanged, this, &MainWindowController::redisplayLoginStatusButton);
    // Queued: the release comes from inside the editor's or the drag's own ending.
    m_editingHoldWatch = connect(rest, &QXRestManager::editingHoldReleased, this, &MainWindowController::catchUpAfterEditing,
                                 Qt::QueuedConnection);
    // What the sync engine said before it was heard (a session refused by the first poll, say)
    // shows now, unless a message of the window's own is up.
    if (!m_clearStatusTimer->isActive())
        m_statusBar->setText(rest->statusMessage());
    redisplayLoginStatusButton();
}

void MainWindowController::loadInitialConfiguration()
{
    // A link that arrived before the start decides what is shown.
    if (m_services.hasPendingLink && m_services.hasPendingLink()) {
        // The link selects its item in the quadrants of the project shown.
        showStartProject();
        if (m_services.openPendingLink)
            m_services.openPendingLink();
        return;
    }
    updateView();
    m_projectList->loadInitialSelectedTags();
    const QString uri = m_services.defaults->stringValue(kLastSelectedProjectObjectURI);
    ObjectContext* context = managedObjectContext();
    if (m_viewType == ProjectView && !uri.isEmpty() && context) {
        ManagedObject* object = context->objectWithURI(QUrl(uri));
        if (object && object->entity().name() == TODOList::entityName())
            selectProject(static_cast<TODOList*>(object));
    }
    showStartProject();
}

void MainWindowController::showStartProject()
{
    m_choosingStartProject = false;
    m_quadrants->setProject(getSelectedProject());
}

void MainWindowController::saveInitialConfiguration()
{
    UserDefaults& defaults = *m_services.defaults;
    m_projectList->saveInitialSelectedTags();
    TODOList* project = getSelectedProject();
    // A new project gets the name it keeps in the store file when it is first saved.
    if (project && project->hasTemporaryID())
        m_services.document->saveContext();
    if (project && !project->hasTemporaryID())
        defaults.setValue(kLastSelectedProjectObjectURI, project->objectID().toString());
    else
        defaults.removeValue(kLastSelectedProjectObjectURI);
    defaults.synchronize();
}

void MainWindowController::stopObserving()
{
    if (m_observersRemoved)
        return;
    m_clearStatusTimer->stop();
    m_sharingRequestsTimer->stop();
    if (m_helpListTimer)
        m_helpListTimer->stop();
    NotificationCenter::defaultCenter().removeObserver(this);
    disconnect(m_statusMessageWatch);
    disconnect(m_onlineWatch);
    disconnect(m_editingHoldWatch);
    disconnect(m_projectList, &ProjectListView::selectionChanged, this, &MainWindowController::projectSelectionChanged);
    m_observersRemoved = true;
    disconnect(m_services.rest, &QXRestManager::loggingMessageChanged, m_loginStatusButton, &QToolButton::setText);
    if (m_itemPanel)
        m_itemPanel->setRepresentedController(nullptr);
}
