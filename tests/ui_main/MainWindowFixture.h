#pragma once

#include "tests/support/ManualScheduler.h"
#include "tests/support/ScriptedAlertPresenter.h"
#include "tests/support/WindowPartStandIns.h"
#include "tests/sync/SyncFixture.h"

#include "collaboration/AttentionNeededArrayController.h"
#include "platform/DockTile.h"
#include "platform/UserDefaults.h"
#include "platform/widgets/ValueTransformerRegistry.h"
#include "sync/ProjectUpdaterLoop.h"
#include "ui/lists/NSTableProjects.h"
#include "ui/lists/ProjectViewController.h"
#include "ui/main/InterfaceValueTransformers.h"
#include "ui/main/MainWindowController.h"

#include <QPixmap>
#include <QPointer>

#include <chrono>

// The main window on a store of its own, with the REST client of SyncFixture (the fake sync server
// on loopback), scripted alerts, a scheduler the test runs by hand and settings of its own. A start
// is the window's start; closeWindow() and start() again are a restart on the same store.
class MainWindowFixture : public SyncFixture
{
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        rest->setScheduler(scheduler);
    }

    void TearDown() override
    {
        stopLoops();
        closeWindow();
        transformerSources().window = nullptr;
        SyncFixture::TearDown();
    }

    // What the views bind by name (registered once per process), reading the window under test.
    static InterfaceValueTransformers::Sources& transformerSources()
    {
        static const auto sources = [] {
            auto made = std::make_shared<InterfaceValueTransformers::Sources>();
            InterfaceValueTransformers::registerAll(ValueTransformerRegistry::shared(), made);
            return made;
        }();
        return *sources;
    }

    MainWindowController::Services services()
    {
        MainWindowController::Services services;
        services.document = document.get();
        services.rest = rest.get();
        services.account = account.get();
        services.defaults = &defaults;
        services.alerts = &alerts;
        services.scheduler = &scheduler;
        services.attentionNeeded = &attentionNeeded;
        services.dockTile = &dockTile;
        services.hasCollaboration = [this] { return collaboration; };
        services.terminating = [this] { return terminating; };
        services.hasPendingLink = [this] { return pendingLink; };
        services.openPendingLink = [this] { ++openedLinks; };
        services.showApplication = [this] { ++shownApplication; };
        services.askFirstDownloadHelpList = [this] { return ++helpListOffers >= helpListOffersUntilAsked; };
        services.openUrl = [this](const QUrl& url) { openedUrls.append(url); };
        return services;
    }

    // Online with both loops running; their own timers wait an hour, so only asked sends go out.
    void startLoops()
    {
        goOnline();
        rest->itemLoop()->startLoopWithInterval(3600);
        rest->projectUpdaterLoop()->startLoopWithInterval(3600);
    }
    void stopLoops()
    {
        rest->itemLoop()->stopLoop();
        rest->projectUpdaterLoop()->stopLoop();
    }

    // The parts with the program's project list and inspector where the test gives none, and a
    // stand-in for any other part it leaves out.
    static MainWindowParts withProjectParts(MainWindowParts parts = {})
    {
        if (!parts.projectList)
            parts.projectList = [](MainWindowController& owner) { return new NSTableProjects(owner, {}); };
        if (!parts.projectInspector)
            parts.projectInspector = [](MainWindowController& owner) -> ProjectInspector* {
                auto* list = dynamic_cast<NSTableProjects*>(&owner.projectList());
                return list ? new ProjectViewController(owner, *list, {}) : nullptr;
            };
        return withStandIns(std::move(parts));
    }

    // The window's start, shown and painted once as the program's window is; what it queued (also
    // what waits for the first paint) has not run yet.
    MainWindowController& start(const MainWindowParts& parts = {})
    {
        transformerSources().window = nullptr; // never a window of an earlier start
        window = MainWindowController::create(services(), withProjectParts(parts));
        transformerSources().window = window;
        window->resize(1200, 700);
        window->show();
        paintFirstPicture();
        return *window;
    }
    // Runs what the start queued: the first project and the first responder, what follows the
    // first paint (the inbox's and the projects' counts), and a second later the observers of the
    // sync engine and the loops.
    void finishStart() { scheduler.advance(std::chrono::seconds(1)); }
    MainWindowController& startAndFinish(const MainWindowParts& parts = {})
    {
        start(parts);
        finishStart();
        return *window;
    }
    void closeWindow()
    {
        transformerSources().window = nullptr;
        delete window.data();
    }

    // The window's first paint, as the program's event loop gives it once the window is shown. It
    // is drawn here without running the event loop, which would also activate the window (and
    // focus the first list in it) before the start's queued first responder.
    void paintFirstPicture() { EXPECT_FALSE(window->grab().isNull()); }

    QList<TODOList*> liveProjects() const
    {
        return context->fetchObjects<TODOList>(FetchRequest(TODOList::entityName(), Predicate::key(QStringLiteral("state")) == 0));
    }

    ManualScheduler scheduler;
    ScriptedAlertPresenter alerts;
    UserDefaults defaults{folder.file(QStringLiteral("window-defaults.ini"))};
    DockTile dockTile;
    AttentionNeededArrayController attentionNeeded;
    bool collaboration = false;
    bool terminating = false;
    bool pendingLink = false;
    int openedLinks = 0;
    int shownApplication = 0;
    int helpListOffers = 0;
    int helpListOffersUntilAsked = 1; // the offer that finally asks
    QList<QUrl> openedUrls;
    QPointer<MainWindowController> window;
};
