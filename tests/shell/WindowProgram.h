#pragma once

#include "tests/fakeserver/FakeSyncServer.h"
#include "tests/shell/ProgramInProcess.h"
#include "tests/ui_signin/MemoryKeychain.h"

#include "shell/MainWindowWiring.h"
#include "sync/QXRestManager.h"
#include "sync/SessionKeeper.h"
#include "ui/main/MainWindowController.h"

#include <functional>

namespace shelltest {

// The whole program in the test's process with its main window: the journeys through the window
// start it here, signed in with a session kept in a keychain of their own.
class WindowProgram : public ProgramInProcess
{
protected:
    void TearDown() override
    {
        ProgramInProcess::TearDown();
        UserDefaults::standardUserDefaults().removeValue(QStringLiteral("sync_server_url"));
        UserDefaults::standardUserDefaults().removeValue(QXRestManager::kCurrentSessionIDKey);
    }

    // The program talks to `server`, where `email` has a session that the keychain keeps, as after
    // an earlier sign-in.
    void keepSessionOn(fakeserver::FakeSyncServer& server, const QString& email)
    {
        UserDefaults::standardUserDefaults().setValue(QStringLiteral("sync_server_url"), server.baseUrl().toString());
        const QString session = server.createSession(email);
        keychain.entries.insert(SessionKeeper::sessionAccount(email), session);
        UserDefaults::standardUserDefaults().setValue(QXRestManager::kCurrentSessionIDKey,
                                                      QXRestManager::sessionDigest(session));
    }

    // A start of the whole program up to its shown window; `prepare` adjusts the wiring before
    // the start (stand-ins for the desktop's calendars or file panels).
    MainWindowController& startProgram(const std::function<void(MainWindowWiring&)>& prepare = {})
    {
        stop();
        store = std::make_unique<DocumentStoreOpener>();
        delegate = std::make_unique<AppDelegate>(environment(), defaults, *store, alerts);
        delegate->setQuitApplication([this] { ++quits; });
        wiring = new MainWindowWiring(*delegate, alerts, keychain);
        if (prepare)
            prepare(*wiring);
        delegate->applicationWillFinishLaunching();
        delegate->applicationDidFinishLaunching();
        EXPECT_NE(wiring->window(), nullptr);
        return *wiring->window();
    }

    MemoryKeychain keychain;
    MainWindowWiring* wiring = nullptr; // a child of the delegate
};

} // namespace shelltest
