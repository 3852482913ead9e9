/*
 * Builds the project list, the project inspector and the project commands, and hands them the
 * services they work with. addParts only stores two factories, and the building happens when those
 * are called. The list's factory must run first, because the inspector's needs the list and the
 * commands it leaves in the members; windowMade then adds the menus. The adapter classes at the
 * top let the controllers reach the window or the tag picker through narrow interfaces, and this
 * object owns them.
 */
#include "shell/ProjectsWiring.h"

#include "collaboration/CapManager.h"
#include "collaboration/CollaborationManager.h"
#include "collaboration/CompanyAccountController.h"
#include "collaboration/MembersFilter.h"
#include "collaboration/SimpleCollaboratorsController.h"
#include "collaboration/Timing.h"
#include "model/MyDocument.h"
#include "platform/Clock.h"
#include "platform/widgets/Popover.h"
#include "sync/AccountManager.h"
#include "sync/QXRestManager.h"
#include "ui/item/AdvancedFilterViewController.h"
#include "ui/item/EmptyProjectPredicate.h"
#include "ui/item/ProjectTagController.h"
#include "ui/item/ProjectTagFilterViewController.h"
#include "ui/item/TagSelectionViewController.h"
#include "ui/lists/NSTableProjects.h"
#include "ui/lists/ProjectCommands.h"
#include "ui/lists/ProjectTagPicker.h"
#include "ui/lists/ProjectViewController.h"
#include "ui/main/ItemFilter.h"
#include "ui/main/MainWindowController.h"
#include "ui/main/MainWindowParts.h"

#include <QPointer>

// The window hears every change of the chosen project tags.
class ProjectsWiring::TagFilterDelegate : public ProjectTagFilterDelegate
{
public:
    explicit TagFilterDelegate(MainWindowController& window) : m_window(&window) {}
    void filterAnyTags(const QList<ListTag*>& tags) override
    {
        // The adapter belongs to ProjectsWiring and can outlive the window; the QPointer then
        // reads null and the change is dropped.
        if (m_window)
            m_window->filterAnyTags(tags);
    }

private:
    QPointer<MainWindowController> m_window;
};

// The tag picker of the item details in project mode, as the inspector shows it.
class ProjectsWiring::TagPicker : public ProjectTagPicker
{
public:
    explicit TagPicker(TagSelectionViewController* picker) : m_picker(picker) {}
    QWidget* pickerWidget() override { return m_picker; }
    void setProject(TODOList* project) override
    {
        if (m_picker)
            m_picker->setRepresentedObject(project);
    }
    void setTicksChanged(TicksChanged ticksChanged) override
    {
        // The picker is both sender and context, so the connection ends with it.
        QObject::connect(m_picker, &TagSelectionViewController::drawTags, m_picker, std::move(ticksChanged));
    }

private:
    QPointer<TagSelectionViewController> m_picker;
};

// The members panel narrows the window's item filter to the people chosen in it.
class ProjectsWiring::MembersItemFilter : public MembersFilter
{
public:
    explicit MembersItemFilter(MainWindowController& window) : m_window(&window) {}
    QList<User> selectedOwners() const override
    {
        const AdvancedFilterViewController* filter = advancedFilter();
        return filter ? filter->selectedOwners() : QList<User>();
    }
    void setSelectedOwners(const QList<User>& owners) override
    {
        if (AdvancedFilterViewController* filter = advancedFilter())
            filter->setSelectedOwners(owners);
    }
    void setDelegatedTo(const std::optional<User>& user) override
    {
        if (AdvancedFilterViewController* filter = advancedFilter())
            filter->setDelegatedTo(user);
    }
    void updateFilters() override
    {
        // This goes through the general item filter and needs no cast, unlike the setters above,
        // which do nothing unless the filter is an AdvancedFilterViewController.
        if (m_window)
            m_window->itemFilter().updateFilters();
    }

private:
    AdvancedFilterViewController* advancedFilter() const
    {
        // Null when the window is gone or its item filter is of another type; callers then return
        // an empty list or do nothing.
        return m_window ? dynamic_cast<AdvancedFilterViewController*>(&m_window->itemFilter()) : nullptr;
    }

    QPointer<MainWindowController> m_window;
};

// Both services are held by reference and passed on to the controllers made here, so they must
// outlive this object.
ProjectsWiring::ProjectsWiring(AlertPresenter& alerts, UserDefaults& defaults, QObject* parent)
    : QObject(parent), m_alerts(alerts), m_defaults(defaults)
{
}

// Defined here, where the adapter classes are complete: the unique_ptr members cannot delete types
// the header only declares.
ProjectsWiring::~ProjectsWiring() = default;

// Makes a new controller at each call: one edits tags for the project commands, another for the
// inspector.
ProjectTagController* ProjectsWiring::makeTagController(MainWindowController& window)
{
    ProjectTagController::Services tags;
    tags.context = window.managedObjectContext();
    tags.rest = window.services().rest;
    tags.alerts = &m_alerts;
    tags.defaults = &m_defaults;
    // The window is captured by reference, so this callback must not run once the window is gone.
    tags.filterProjectsByTags = [&window](const QList<ListTag*>& chosen) { window.filterAnyTags(chosen); };
    return new ProjectTagController(tags, &window);
}

void ProjectsWiring::addParts(MainWindowParts& parts)
{
    // The factory captures this object and fills its members, so it may only be called while this
    // object lives.
    parts.projectList = [this](MainWindowController& window) {
        auto* tagFilter = new ProjectTagFilterViewController(window.managedObjectContext(), m_alerts, &window);
        // The filter is given a plain pointer, so the adapter is kept in a member to stay alive
        // after the factory returns.
        m_tagFilterDelegate = std::make_unique<TagFilterDelegate>(window);
        tagFilter->setDelegate(m_tagFilterDelegate.get());
        NSTableProjects::Services services;
        services.collaboration = &CollaborationManager::sharedInstance();
        services.tagFilter = tagFilter;
        // The predicate is built afresh at each call, so it works with the window's document at
        // that moment instead of the one present when the list was made.
        services.emptyProjectPredicate = [&window] {
            return EmptyProjectPredicate(*window.myDocument(), [&window] { return window.itemFilter().userFilterPredicate(); })
                .predicate();
        };
        m_list = new NSTableProjects(window, services);
        ProjectCommands::Services commands;
        commands.collaboration = &CollaborationManager::sharedInstance();
        commands.newProjectTagEditor = makeTagController(window);
        // The panels and the account page callback are copied here; setting either on this object
        // after the list is made no longer reaches the commands.
        commands.panels = m_panels;
        commands.showAccountManagementPage = m_showAccountManagementPage;
        commands.teamLogo = [] { return CompanyAccountController::shared().companyLogoImage(); };
        m_commands = new ProjectCommands(window, *m_list, commands, m_list);
        return m_list.data();
    };
    parts.projectInspector = [this](MainWindowController& window) -> ProjectInspector* {
        // Either pointer is null when the list's factory has not run, or when the object has since
        // been destroyed; there is no inspector without both.
        if (!m_list || !m_commands)
            return nullptr;
        // Shown only in the inspector's popover, which takes it over.
        auto* picker = new TagSelectionViewController(window.managedObjectContext(), &window);
        // An explicit hide keeps a child widget from appearing along with its parent when the
        // parent is shown.
        picker->hide();
        m_tagPicker = std::make_unique<TagPicker>(picker);
        ProjectViewController::Services services;
        services.commands = m_commands;
        services.tagEditor = makeTagController(window);
        services.tagPicker = m_tagPicker.get();
        services.collaboration = &CollaborationManager::sharedInstance();
        auto* members = new SimpleCollaboratorsController(CollaborationManager::sharedInstance(),
                                                          QXRestManager::sharedInstance(), AccountManager::sharedInstance(),
                                                          m_alerts, m_defaults, Timing::system());
        // Owned here for the same reason as the tag filter's adapter: the members panel gets only
        // a plain pointer.
        m_membersFilter = std::make_unique<MembersItemFilter>(window);
        members->setFilterController(m_membersFilter.get());
        members->setTerminating(window.services().terminating);
        services.membersPanel = members;
        services.showCalendarSettings = [&window](TODOList* project) { window.iCalSettingsWithProject(project); };
        services.clock = &Clock::system();
        auto* inspector = new ProjectViewController(window, *m_list, services);
        CapManager::sharedInstance().whenCollaborationChanges(inspector, [inspector] { inspector->collaborationChanged(); });
        return inspector;
    };
}

void ProjectsWiring::windowMade(MainWindowController& window)
{
    // The commands already received their window when they were made. Without the list's factory
    // there are no commands, and no menus are added.
    Q_UNUSED(window);
    if (m_commands)
        m_commands->addMenus();
}
