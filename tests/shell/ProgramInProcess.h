#pragma once

#include "tests/shell/ShellTestSupport.h"
#include "tests/support/ScriptedAlertPresenter.h"
#include "tests/support/TestSupport.h"

#include "model/MyDocument.h"
#include "platform/UserDefaults.h"
#include "shell/AppDelegate.h"
#include "shell/DocumentStoreOpener.h"
#include "sync/QXRestManager.h"

#include <QFile>
#include <QStandardPaths>
#include <QWidget>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>

namespace shelltest {

// The names of the items in a store file, sorted (empty when there is no such table).
inline QStringList itemNamesIn(const QString& path)
{
    QStringList names;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT name FROM TODOItem ORDER BY name", -1, &statement, nullptr) == SQLITE_OK)
            while (sqlite3_step(statement) == SQLITE_ROW)
                names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
    }
    sqlite3_close_v2(db);
    return names;
}

// The program in the test's process: its real start (settings, data folder, migration, the store
// and its document) and its real quit, with private folders, scripted alerts and the leaving of
// the event loop counted instead of done.
class ProgramInProcess : public ::testing::Test
{
protected:
    ProgramInProcess() { forgetSettings(); }
    ~ProgramInProcess() override { forgetSettings(); }
    void TearDown() override { stop(); }

    ShellEnvironment environment() const
    {
        ShellEnvironment environment;
        environment.dataHome = home.file(QStringLiteral("data"));
        environment.configHome = home.file(QStringLiteral("config"));
        environment.applicationsFolder = home.file(QStringLiteral("data/applications"));
        environment.cacheFolder = home.file(QStringLiteral("cache"));
        environment.desktopFolder = home.file(QStringLiteral("Desktop"));
        environment.homeFolder = home.path();
        environment.programPath = home.file(programFile);
        environment.defaultsFile = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/defaults.ini");
        return environment;
    }
    QString dataFile(const QString& name) const { return home.file(QStringLiteral("data/Vornhalt/Quexel/") + name); }
    QString storePath() const { return dataFile(QStringLiteral("quexel_2_25.sqlite")); }

    // A start of the program, as far as its store.
    AppDelegate& start()
    {
        stop();
        store = std::make_unique<DocumentStoreOpener>();
        delegate = std::make_unique<AppDelegate>(environment(), defaults, *store, alerts);
        delegate->setQuitApplication([this] { ++quits; });
        // No test of a start asks about the browser extension, nor opens pages.
        defaults.setValue(QStringLiteral("ASK_CHROME_EXTENSION"), true);
        delegate->setOpenUrl([this](const QUrl& url) {
            openedUrls.append(url);
            return true;
        });
        delegate->applicationWillFinishLaunching();
        delegate->applicationDidFinishLaunching();
        return *delegate;
    }
    // The program ends as on the Quit command; afterwards the store file is closed.
    void quit()
    {
        delegate->terminate();
        stop();
    }
    // The process goes away without a word (as after a failed start). The REST client outlives the
    // program in the test's process: what its store's editors were still working on (a title whose
    // typing ends on the next turn of the event loop) would hold back every save of a store written
    // before the next start binds the client afresh.
    void stop()
    {
        delegate.reset();
        store.reset();
        QXRestManager::sharedInstance().setEditingObjects({}, QString());
    }
    // Every setting written is gone, as on a computer where the program never ran. A test that runs
    // alone in its process finds none anyway; this keeps tests run one after another in one process
    // apart, in both directions.
    void forgetSettings()
    {
        defaults.releaseWrites();
        for (const QString& key : defaults.keys())
            defaults.removeValue(key);
    }
    MyDocument& document() { return *store->document(); }
    // An item typed into the inbox.
    TODOItem* addItem(const QString& name) { return document().newItemForProject(nullptr, name); }

    testsupport::TempFolder home;
    // The program's settings, as in the program the same ones that its sync client and the team
    // features' switch use; in the test program's private home.
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    ScriptedAlertPresenter alerts;
    std::unique_ptr<DocumentStoreOpener> store;
    std::unique_ptr<AppDelegate> delegate;
    int quits = 0;
    // The program's file below the home folder: a build tree unless a test installs it.
    QString programFile = QStringLiteral("build/quexel");
    QList<QUrl> openedUrls;
};

} // namespace shelltest
