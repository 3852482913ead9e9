/*
 * Fills the main window's menus and carries out their commands, mostly by handing them on to the
 * window, the delegate or a window opened on demand. The constructor prepares the project restore
 * sheet, starts listening for text size changes and then adds the menus. Settings are the shared
 * state: a command stores a value, and the lists are laid out again from it. Windows that can
 * vanish by themselves are held in QPointers, which become null when the window is destroyed.
 */
#include "shell/WindowMenuCommands.h"

#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/Analytics.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "platform/widgets/AlertPresenter.h"
#include "platform/widgets/MenuCommand.h"
#include "shell/AppDelegate.h"
#include "shell/HelpMenu.h"
#include "shell/OnboardingWindowController.h"
#include "shell/QuitCoordinator.h"
#include "shell/RecentItemsWindowController.h"
#include "shell/ShellDefaults.h"
#include "sync/AccountManager.h"
#include "sync/QXRestManager.h"
#include "ui/lists/UndeleteProjectViewController.h"
#include "ui/main/FontTier.h"
#include "ui/main/MainWindowController.h"
#include "ui/main/QuadrantsView.h"

#include <QColorDialog>
#include <QDebug>
#include <QMenu>
#include <QMenuBar>

// The main window is the QObject parent, so this object goes away with it and the reference to the
// window holds for its whole life.
WindowMenuCommands::WindowMenuCommands(MainWindowController& window, AppDelegate& delegate, AlertPresenter& alerts)
    : QObject(&window), m_window(window), m_delegate(delegate), m_alerts(alerts)
{
    const MainWindowController::Services& services = window.services();
    UndeleteProjectViewController::Services projects;
    projects.context = window.managedObjectContext();
    projects.alerts = &alerts;
    projects.scheduler = services.scheduler;
    // The window can be captured by reference because the controller is given that same window as
    // its parent.
    projects.selectProject = [&window](TODOList* project) { window.selectProject(project); };
    m_undeleteProject = new UndeleteProjectViewController(projects, &window);

    // The item tables follow the text size.
    UserDefaults& defaults = *services.defaults;
    // The signal reports every changed key, so others are filtered out first. With this object as
    // context, the connection ends when it is destroyed.
    connect(&defaults, &UserDefaults::valueChanged, this, [this, &defaults](const QString& key) {
        if (key != ShellDefaults::kFontTier)
            return;
        // The height has to be set before the rearranging below, or the lists would be laid out
        // with the old one.
        m_window.setQuadrantRowHeight(FontTier::currentQuadrantRowHeight(&defaults));
        // Every list lays out its rows again at the new size.
        m_window.rearrangeAllControllers();
    });
    addMenus();
}

void WindowMenuCommands::addMenus()
{
    // The command parameter is generic because some entries pass a lambda and others a pointer to
    // a member function, which is called on this object.
    const auto add = [this](QMenu* menu, const QString& title, const QString& name, auto command,
                            const QKeySequence& keys = {}) {
        return addMenuCommand(menu, title, name, this, command, keys);
    };
    QMenu* view = m_window.viewMenu();
    view->addSeparator();
    // The two text size entries do not touch the lists themselves; the rows follow once the
    // kFontTier value changes and the constructor's handler runs.
    add(view, tr("Bigger Text"), QStringLiteral("increaseFontSizeAction"), [this] { m_delegate.increaseFontTier(); },
        QKeySequence::ZoomIn);
    add(view, tr("Smaller Text"), QStringLiteral("decreaseFontSizeAction"), [this] { m_delegate.decreaseFontTier(); },
        QKeySequence::ZoomOut);
    view->addSeparator();
    add(view, tr("Hide Avatars in Items"), QStringLiteral("hideAvatarsAction"), &WindowMenuCommands::hideAvatars);
    add(view, tr("Show Avatars in Items"), QStringLiteral("showAvatarsAction"), &WindowMenuCommands::showAvatars);

    QMenu* window = m_window.menuBar()->addMenu(tr("&Window"));
    window->setObjectName(QStringLiteral("windowMenu"));
    add(window, tr("Recent Items"), QStringLiteral("showRecentItemsAction"), &WindowMenuCommands::showRecentItems,
        QKeySequence(QStringLiteral("Ctrl+Shift+R")));
    add(window, tr("Attention Needed"), QStringLiteral("showAttentionNeededAction"),
        &WindowMenuCommands::showAttentionNeeded);
    add(window, tr("Show Colors"), QStringLiteral("showColorPanelAction"), &WindowMenuCommands::selectFirstTitle);
    window->addSeparator();
    add(window, tr("Restore Deleted Items…"), QStringLiteral("showUndeleteWindowAction"),
        &WindowMenuCommands::showUndeleteWindow);
    add(window, tr("Restore Deleted Projects…"), QStringLiteral("showUndeleteProjectSheetAction"),
        &WindowMenuCommands::showUndeleteProjectSheet);

    UserDefaults& defaults = *m_window.services().defaults;
    // The name is asked for through a callback rather than passed as a string, so it follows
    // whoever is signed in at the time of the call and is empty when nobody is.
    auto* help = m_helpMenu = new HelpMenu(defaults, [] {
        const std::optional<User> user = AccountManager::sharedInstance().signedInUser();
        return user ? user->fullName : QString();
    }, &m_window);
    help->addSeparator();
    add(help, tr("Start Welcome Tutorial"), QStringLiteral("showOnboardingAction"), &WindowMenuCommands::showOnboarding);
    add(help, tr("Log Contents of Selected Project"), QStringLiteral("debugContentsAction"),
        &WindowMenuCommands::showDebugContents);
    m_window.menuBar()->addMenu(help);
    // The coordinator belongs to the delegate, not to this window, and may call back after the
    // menu is gone; the QPointer then makes the call do nothing.
    m_delegate.quitCoordinator().setShowHelp([help = QPointer<HelpMenu>(help)] {
        if (help)
            help->openGetStartedFromExitMenu();
    });
}

// ---- Tutorial ---------------------------------------------------------------------------------------

void WindowMenuCommands::showOnboarding()
{
    // The pointer clears itself when the tutorial window is destroyed, which lets the tour be
    // started again later.
    if (m_tutorial)
        return;
    const MainWindowController::Services& services = m_window.services();
    m_tutorial = new OnboardingWindowController(m_window, *services.defaults, m_alerts, *services.scheduler);
    m_window.setTutorialWindow(m_tutorial);
    m_tutorial->showWindow();
}

void WindowMenuCommands::runBasicTutorialIfFirstTime()
{
    // This runs the same path as the menu entry, so calling it while a tour is open has no effect
    // either.
    if (OnboardingWindowController::showOnStart(*m_window.services().defaults))
        showOnboarding();
}

void WindowMenuCommands::closeTutorialWithoutAsking()
{
    if (m_tutorial)
        m_tutorial->forceClose();
}

// ---- Restore sheets ---------------------------------------------------------------------------------

void WindowMenuCommands::showUndeleteWindow()
{
    m_window.quadrantsView().showUndeleteWindow();
}

void WindowMenuCommands::showUndeleteProjectSheet()
{
    qInfo() << "Opening project undelete window";
    // The candidates are loaded again at each showing, before the sheet opens, because the
    // controller is kept between showings and its list could be out of date.
    m_undeleteProject->loadUndeleteCandidates();
    m_undeleteProject->open();
}

// ---- Item rows and windows --------------------------------------------------------------------------

void WindowMenuCommands::hideAvatars()
{
    // The setting is stored before the rows are rearranged, so that they can be laid out by the
    // new value. The modal alert comes last, when the avatars are already hidden.
    m_window.services().defaults->setValue(MainWindowController::kHidingAvatarsInItems, true);
    m_window.rearrangeItemControllers();
    Alert alert;
    alert.message = QStringLiteral("How to redisplay the Avatars?");
    alert.informativeText = QStringLiteral("Use upper menu 'View / Show Avatars in Items'");
    alert.buttons = {QStringLiteral("OK")};
    m_alerts.runModal(alert);
}

void WindowMenuCommands::showAvatars()
{
    m_window.services().defaults->setValue(MainWindowController::kHidingAvatarsInItems, false);
    m_window.rearrangeItemControllers();
}

void WindowMenuCommands::showAttentionNeeded()
{
    m_window.showAttentionNeeded();
    m_window.services().rest->track(QStringLiteral("/key/attention_needed"));
    Analytics::recordEvent(QStringLiteral("Show Attention Needed"));
}

void WindowMenuCommands::showRecentItems()
{
    // The window is made at its first showing, never before the main window is drawn; an item
    // opened in it is selected in the main window that showed it last.
    RecentItemsWindowController& recentItems = RecentItemsWindowController::sharedInstance();
    // The recent-items window is shared and can outlive this main window, so the selector holds a
    // QPointer and ignores a choice made after the window is gone. Setting it at each showing
    // replaces the selector of an earlier main window.
    recentItems.setItemSelector([window = QPointer<MainWindowController>(&m_window)](TODOItem* item) {
        if (window)
            window->selectItem(item);
    });
    recentItems.show();
    m_window.services().rest->track(QStringLiteral("/key/recent_items"));
    Analytics::recordEvent(QStringLiteral("Show Recent Items"));
}

void WindowMenuCommands::showDebugContents()
{
    TODOList* project = m_window.getSelectedProject();
    // With no project selected, name and id stay empty and the dump consists of its heading alone.
    const QString name = project ? project->name() : QString();
    const QString id = project ? QString::number(project->id_()) : QString();
    // Name and id go into one arg call, which fills both places in a single pass; with chained
    // calls a "%2" inside the project name would be replaced too.
    qInfo().noquote() << QStringLiteral("Debugging list '%1' with id=%2").arg(name, id);
    QString contents = QStringLiteral("Contents of selected list '%1' with id=%2:\n").arg(name, id);
    // In the chained calls the item's name comes last for the same reason: nothing is filled in
    // after it, so a percent sign in it stays as typed.
    if (project)
        for (const TODOItem* item : project->contains())
            contents += QStringLiteral("  Item #%1  \t(state=%2): '%3'\n").arg(item->id_()).arg(item->state()).arg(item->name());
    qInfo().noquote() << QStringLiteral("###############\n%1\n^^^^^^^^^^^^^^\n").arg(contents);
}

void WindowMenuCommands::selectFirstTitle()
{
    if (!m_colorPanel) {
        auto* panel = new QColorDialog(&m_window);
        panel->setObjectName(QStringLiteral("colorPanel"));
        // Closing deletes the panel and clears m_colorPanel, so the next call makes a new one;
        // while it is open, the same panel is reused.
        panel->setAttribute(Qt::WA_DeleteOnClose);
        panel->setOption(QColorDialog::NoButtons);
        m_colorPanel = panel;
    }
    // Showing a panel that is already visible changes nothing, so raising and activating are what
    // bring it forward from behind other windows.
    m_colorPanel->show();
    m_colorPanel->raise();
    m_colorPanel->activateWindow();
}
