/*
 * Gives editor tests a real store in a temporary folder, so that what a widget does can be checked
 * on the items themselves. Items from makeItem() go into both the document and the array
 * controller; select() then decides which of them the editors work on, and settle() lets model
 * changes reach the widgets. The client, the account and the document refer to one another, so
 * SetUp() links them step by step and TearDown() takes them down in a fixed order.
 */
#pragma once

#include "DatePrinting.h"

#include "support/ManualClock.h"
#include "support/ManualScheduler.h"
#include "support/ScriptedAlertPresenter.h"
#include "support/TestSupport.h"

#include "model/MyDocument.h"
#include "platform/Analytics.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/ObjectContext.h"
#include "platform/UndoManager.h"
#include "platform/UserDefaults.h"
#include "platform/widgets/ArrayController.h"
#include "sync/AccountManager.h"
#include "sync/QXRestManager.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

// A store, a REST client on it (editing hold, edit marking; no server), the active list's array
// controller that editors take as their represented object, a driven clock, scripted alerts and a
// window to put the editor under test in.
class ItemEditorFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The services are global to the process, so they are reset before and after each test to
        // keep one test's settings out of the next.
        MyDocument::services() = MyDocument::Services();
        document = std::make_unique<MyDocument>(folder.file(QStringLiteral("store.sqlite")));
        ASSERT_TRUE(document->isOpen()) << document->openError().toStdString();
        context = document->managedObjectContext();
        rest = std::make_unique<QXRestManager>(clock);
        // The account takes the client in its constructor and is then handed back to it, so the
        // client has to exist first.
        account = std::make_unique<AccountManager>(rest.get());
        rest->setAccountManager(account.get());
        account->setMoc(context);
        account->setUserWithEmail(QStringLiteral("ann@example.com"));
        rest->configureWithDataModel(document.get());
        // No server answers in these tests, so the server clock is fed one fixed reply time.
        rest->serverClock().replyReceived(1520000000.0);
        rest->setScheduler(scheduler);
        project = document->newProject();
        project->setName(QStringLiteral("Home"));
        context->processPendingChanges();
        window.resize(480, 360);
    }

    void TearDown() override
    {
        window.close();
        // The client and the account work on the document's store, so the document goes last.
        // After this, context and project no longer point to anything usable.
        rest.reset();
        account.reset();
        document.reset();
        MyDocument::services() = MyDocument::Services();
    }

    TODOItem* makeItem(const QString& name)
    {
        TODOItem* item = document->newItemForProject(project, name);
        list.addObject(item);
        return item;
    }

    void select(const QList<TODOItem*>& items)
    {
        list.setSelectedObjects(ArrayController::Objects(items.begin(), items.end()));
    }

    // Lets the store announce its changes (and the editors redraw from them).
    void settle() { context->processPendingChanges(); }

    // Moves the driven clock to a local time.
    void setLocalNow(const QDateTime& local) { clock.advanceSeconds(double(clock.now().msecsTo(local)) / 1000.0); }

    void showWindow()
    {
        window.show();
        QApplication::setActiveWindow(&window);
        // A failed ASSERT leaves only this helper; the calling test runs on.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Usage events from now on go to a log of this test, read back by recordedEvents().
    void startRecordingEvents()
    {
        Analytics::setLogFile(folder.file(QStringLiteral("analytics.log")));
        // Ends a session that may already be running, so that startSession() below begins a new
        // one with the log file and key set here.
        Analytics::stopSession();
        UserDefaults::standardUserDefaults().registerDefaults(
            {{QString::fromLatin1(Analytics::kAnalyticsKeyDefault), QStringLiteral("test")}});
        Analytics::startSession();
    }

    QStringList recordedEvents() const
    {
        QFile log(folder.file(QStringLiteral("analytics.log")));
        QStringList events;
        if (!log.open(QIODevice::ReadOnly))
            return events;
        // Each line is a JSON object of its own. The text after the last newline is empty, parses
        // to no object and is skipped, as is a line without an event name.
        for (const QByteArray& line : log.readAll().split('\n')) {
            const QString event = QJsonDocument::fromJson(line).object().value(QStringLiteral("event")).toString();
            if (!event.isEmpty())
                events.append(event);
        }
        return events;
    }

    static void saveGrab(QWidget* widget, const QString& name)
    {
        QDir().mkpath(testsupport::artifactsDirectory());
        widget->grab().save(testsupport::artifactsDirectory() + QStringLiteral("/") + name + QStringLiteral(".png"));
    }

    // Declared first and so destroyed last, after everything that keeps files in it.
    testsupport::TempFolder folder;
    ManualClock clock;
    ManualScheduler scheduler;
    std::unique_ptr<MyDocument> document;
    ObjectContext* context = nullptr;
    std::unique_ptr<QXRestManager> rest;
    std::unique_ptr<AccountManager> account;
    TODOList* project = nullptr;
    ArrayController list;
    ScriptedAlertPresenter alerts;
    QWidget window;
};
