/*
 * Follows project invitations from records seeded on the fake server through the panel that lists
 * them to the answers it sends and the project it brings in. A test seeds invitations, reloads the
 * panel and answers by a cell, by the Accept button or by identifier. The row shows the answer at
 * once, a PUT carries it to the server, and a later reload drops what was answered or shows a
 * failed answer as pending again; an accepted project is fetched and then selected in the main
 * window. Since replies arrive through the event loop, the tests wait for a state before they
 * compare.
 */
#include "NotificationFixture.h"

#include "collaboration/PendingSharingRequestsViewController.h"

#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

namespace {

class PendingSharingRequestsTest : public NotificationFixture
{
protected:
    // The manager has to exist before the panel is wired, because the panel is handed a plain
    // pointer to it.
    void SetUp() override
    {
        NotificationFixture::SetUp();
        makeManager();
        panel = std::make_unique<PendingSharingRequestsViewController>(*collaboration, *rest);
        panel->setNotificationManager(manager.get());
        panel->setMainWindow(&mainWindow);
    }

    void TearDown() override
    {
        // The panel goes first: it refers to the collaboration manager and the notification
        // manager, and the base class destroys both.
        panel.reset();
        NotificationFixture::TearDown();
    }

    // Bob's project with one item, to which he invited the signed-in user; returns the invitation's id.
    qint64 invitation(qint64 projectID, const QString& name)
    {
        server.projects().seed({{"idd", projectID}, {"name", name}, {"creator_username", kBob}});
        server.collaboration().owners.insert(projectID, {kBob});
        server.items().seed({{"name", QStringLiteral("Task of ") + name},
                             {"state", 0},
                             {"idd", 1},
                             {"projects", QJsonArray{fakeserver::FakeSyncServer::projectUri(projectID)}}});
        // The request carries the same project URI as the item seeded above, so the project that
        // is accepted and the project that holds the item are one.
        return invitationTo(fakeserver::FakeSyncServer::projectUri(projectID), name);
    }

    // Takes the URI as it is, without checking it, so that a test can also invite to a project
    // whose URI names no id. The result is the id the server gave the request, which the answers
    // are addressed to.
    qint64 invitationTo(const QString& projectURI, const QString& name)
    {
        return server.sharingRequests()
            .seed({{"project", projectURI},
                   {"project_name", name},
                   {"source_username", kBob},
                   {"target_username", kMe},
                   {"target_user", QStringLiteral("/api/v1/user/%1/").arg(myID())},
                   {"status", "init"}})
            .value(QStringLiteral("id"))
            .toInteger();
    }

    int requests(const QByteArray& method, const QString& path) const { return server.requestLog().count(method, path); }

    // The result has one entry per call of the callback. A failed reload thus reads as one empty
    // list, which differs from a callback that never ran.
    QList<QList<SharingRequest>> reload(bool force)
    {
        QList<QList<SharingRequest>> runs;
        panel->reloadAll(force, [&runs](const QList<SharingRequest>& requests) { runs.append(requests); });
        // The callback writes into a local list, so the function stays here until the reload is
        // over.
        EXPECT_TRUE(testsupport::waitUntil([&] { return !panel->isReloading(); }));
        return runs;
    }

    QStringList listedProjects() const
    {
        // A row reads as project name and status, for example "Garden init" before an answer and
        // "Garden accepted" after one.
        QStringList names;
        for (const SharingRequest& request : panel->requests())
            names.append(request.projectName + QLatin1Char(' ') + request.status);
        return names;
    }

    // The panel's busy bar is up, as a person sees it.
    bool showsProgress() const
    {
        // isHidden asks about the bar itself. isVisible would be false whenever the panel has not
        // been shown, as in the reload test, whatever the bar's own state.
        const auto* progress = panel->findChild<QProgressBar*>(QStringLiteral("pendingSharingRequestsProgress"));
        return progress && !progress->isHidden();
    }

    QModelIndex cell(int row, int column) const { return panel->table()->model()->index(row, column); }
    // The click goes to the viewport, because that is the widget of an item view that takes the
    // mouse and visualRect is given in its coordinates. The tests show the panel first, so that
    // the cells are laid out.
    void click(int row, int column, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(panel->table()->viewport(), Qt::LeftButton, modifiers,
                          panel->table()->visualRect(cell(row, column)).center());
    }
    QPushButton* button(const QString& name) const { return panel->findChild<QPushButton*>(name); }

    std::unique_ptr<PendingSharingRequestsViewController> panel;
};

TEST_F(PendingSharingRequestsTest, AReloadReplacesTheListAndIsSkippedWhileOneRunsOrUnforcedWhenTheListIsFull)
{
    invitation(2002, QStringLiteral("Garden"));
    invitation(2003, QStringLiteral("Kitchen"));
    QList<QList<SharingRequest>> runs;
    const auto run = [&runs](const QList<SharingRequest>& requests) { runs.append(requests); };
    panel->reloadAll(false, run);
    EXPECT_TRUE(showsProgress());
    ASSERT_TRUE(testsupport::waitUntil([&] { return runs.size() == 1; }));
    EXPECT_FALSE(showsProgress());
    EXPECT_EQ(runs.first().size(), 2);
    EXPECT_EQ(listedProjects(), (QStringList{"Garden init", "Kitchen init"}));
    EXPECT_EQ(cell(0, SharingRequestTableModel::ProjectColumn).data().toString(), QStringLiteral("Garden"));
    EXPECT_EQ(cell(0, SharingRequestTableModel::SourceColumn).data().toString(), kBob);
    EXPECT_EQ(cell(0, SharingRequestTableModel::AcceptedColumn).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(titles(), (QStringList{"Invited to project: Garden", "Invited to project: Kitchen"}))
        << "each reload offers the invitations as notifications";

    // Of the four calls below one fetches. The first is unforced and finds a full list; the second
    // is forced and starts; the third and the fourth come while that one runs. A skipped call does
    // not run its callback either, so runs goes from one entry to two.
    const int fetches = requests("GET", "sharing_request/*");
    panel->reloadAll(false, run);
    panel->reloadAll(true, run);
    panel->reloadAll(true, run);
    panel->reloadAll(false, run);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !panel->isReloading(); }));
    // Gives a second fetch, if one had been started by mistake, time to reach the request log.
    testsupport::spinEventLoop(std::chrono::milliseconds(50));
    EXPECT_EQ(requests("GET", "sharing_request/*"), fetches + 1);
    EXPECT_EQ(runs.size(), 2);

    server.failures().failNext("GET", "sharing_request/*", 500);
    runs = reload(true);
    // The callback runs after a failure as well, with nothing in its list, so a caller waiting for
    // the end of the reload is not left hanging.
    ASSERT_EQ(runs.size(), 1);
    EXPECT_TRUE(runs.first().isEmpty());
    EXPECT_TRUE(panel->requests().isEmpty()) << "a failed reload empties the list";
    EXPECT_FALSE(showsProgress());
}

TEST_F(PendingSharingRequestsTest, AcceptingTheClickedInvitationBringsTheProjectInAndSelectsIt)
{
    const qint64 garden = invitation(2002, QStringLiteral("Garden"));
    invitation(2003, QStringLiteral("Kitchen"));
    reload(true);
    panel->show();

    click(0, SharingRequestTableModel::AcceptedColumn);
    // Checked before the event loop has run again, so the mark comes from the click and not from
    // the server's reply.
    EXPECT_EQ(cell(0, SharingRequestTableModel::AcceptedColumn).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(cell(0, SharingRequestTableModel::RejectedColumn).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_TRUE(showsProgress());
    // The selection is the last thing awaited here, since the project can be selected only once it
    // is in the store; the request log and the store are read after it.
    ASSERT_TRUE(testsupport::waitUntil([&] { return mainWindow.calls.contains(QStringLiteral("project 2002")); }));
    const auto answer = server.requestLog().last("PUT", "sharing_request/*");
    EXPECT_EQ(answer->path(), QStringLiteral("/api/v1/sharing_request/%1").arg(garden));
    EXPECT_EQ(answer->json().object().value(QStringLiteral("status")).toString(), QStringLiteral("accepted"));
    EXPECT_TRUE(server.collaboration().owners.value(2002).contains(kMe));

    TODOList* project = TODOList::findWithID(2002, context);
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->name(), QStringLiteral("Garden"));
    TODOItem* item = TODOItem::findWithID(1001, context);
    ASSERT_NE(item, nullptr) << "the project comes with its items";
    EXPECT_EQ(item->list(), project);

    ASSERT_TRUE(testsupport::waitUntil([&] { return listedProjects() == QStringList{"Kitchen init"}; }))
        << listedProjects().join(", ").toStdString();
    EXPECT_TRUE(testsupport::waitUntil([&] { return !showsProgress(); }));
    EXPECT_EQ(titles(), QStringList{"Invited to project: Kitchen"}) << "the accepted invitation's notification is withdrawn";
    // Still one call after the list has been loaded again: the reload does not select the project
    // a second time.
    EXPECT_EQ(mainWindow.calls, QStringList{"project 2002"});
}

TEST_F(PendingSharingRequestsTest, AcceptingTwoSelectedInvitationsAnswersInSelectionOrderAndClosesThePopoverFirst)
{
    const qint64 garden = invitation(2002, QStringLiteral("Garden"));
    const qint64 kitchen = invitation(2003, QStringLiteral("Kitchen"));
    reload(true);
    panel->show();
    // Kitchen in row 1 is clicked first and Garden in row 0 is added with Ctrl, so the selection
    // order is the reverse of the row order and the two cannot be confused.
    click(1, SharingRequestTableModel::ProjectColumn);
    click(0, SharingRequestTableModel::ProjectColumn, Qt::ControlModifier);
    QSignalSpy dismissed(panel.get(), &PendingSharingRequestsViewController::dismissRequested);

    QPushButton* accept = button(QStringLiteral("pendingSharingRequestsAcceptButton"));
    ASSERT_NE(accept, nullptr);
    QTest::mouseClick(accept, Qt::LeftButton);
    // The signal has arrived by the time the click returns; no event loop turn is needed for it.
    EXPECT_EQ(dismissed.size(), 1);
    EXPECT_EQ(listedProjects(), (QStringList{"Garden accepted", "Kitchen accepted"}));
    EXPECT_EQ(requests("PUT", "sharing_request/*"), 0) << "the popover closes before any answer went out";
    // The order in which the answers are sent: the server may receive them in either order, as
    // each goes over a connection of its own.
    QStringList sent;
    // Replies that QNetworkAccessManager creates are its children, and a QObject lists its
    // children in the order they were added, which gives the order of sending. This has to be read
    // before the event loop runs, as finished replies may be gone afterwards.
    for (const QNetworkReply* reply : rest->manager().networkAccess()->findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly))
        if (reply->operation() == QNetworkAccessManager::PutOperation)
            sent.append(reply->url().path());
    EXPECT_EQ(sent, (QStringList{QStringLiteral("/api/v1/sharing_request/%1").arg(kitchen),
                                 QStringLiteral("/api/v1/sharing_request/%1").arg(garden)}));

    ASSERT_TRUE(testsupport::waitUntil([&] { return mainWindow.calls.size() == 2; }));
    QStringList answered;
    for (const auto& record : server.requestLog().matching("PUT", "sharing_request/*"))
        answered.append(record.path());
    // Both lists are sorted, so only the set of answered invitations is compared and not the order
    // of arrival.
    answered.sort();
    sent.sort();
    EXPECT_EQ(answered, sent);
    EXPECT_TRUE(testsupport::waitUntil([&] { return !panel->isReloading() && panel->requests().isEmpty(); }));
}

TEST_F(PendingSharingRequestsTest, DecliningDownloadsNothingAndAFailedAnswerShowsTheInvitationPendingAgain)
{
    const qint64 garden = invitation(2002, QStringLiteral("Garden"));
    reload(true);
    panel->show();

    // Garden's invitation is the only one seeded, so an id 100 higher belongs to no row.
    panel->acceptRequestWithIdentifier(garden + 100);
    testsupport::spinEventLoop(std::chrono::milliseconds(50));
    EXPECT_EQ(requests("PUT", "sharing_request/*"), 0) << "an invitation that is not listed";

    server.failures().failNext("PUT", "sharing_request/*", 500);
    panel->acceptRequestWithIdentifier(garden);
    // The row changes before the server has answered; the refusal that follows has to take this
    // back.
    EXPECT_EQ(listedProjects(), QStringList{"Garden accepted"});
    ASSERT_TRUE(testsupport::waitUntil([&] { return requests("PUT", "sharing_request/*") == 1 && !panel->isReloading(); }));
    EXPECT_TRUE(testsupport::waitUntil([&] { return listedProjects() == QStringList{"Garden init"}; }, std::chrono::seconds(20)))
        << "the refused answer never showed the invitation pending again";
    EXPECT_EQ(listedProjects(), QStringList{"Garden init"});
    // The project is fetched only after an answer the server has taken, so a failed one leaves no
    // request for it.
    EXPECT_EQ(requests("GET", "project/*"), 0);

    click(0, SharingRequestTableModel::RejectedColumn);
    EXPECT_EQ(listedProjects(), QStringList{"Garden rejected"});
    ASSERT_TRUE(testsupport::waitUntil([&] { return panel->requests().isEmpty() && !panel->isReloading(); }));
    EXPECT_EQ(server.sharingRequests().find(garden)->value(QStringLiteral("status")).toString(), QStringLiteral("rejected"));
    EXPECT_FALSE(server.collaboration().owners.value(2002).contains(kMe));
    EXPECT_EQ(requests("GET", "project/*"), 0);
    EXPECT_TRUE(mainWindow.calls.isEmpty());

    // An invitation whose project names no id is answered, and nothing is downloaded or selected.
    const qint64 unnamed = invitationTo(QStringLiteral("/api/v1/project/"), QStringLiteral("Unnamed"));
    // The URI of this invitation ends at "project/", with no number behind it, so there is nothing
    // to fetch even though the answer itself succeeds.
    reload(true);
    panel->acceptRequestWithIdentifier(unnamed);
    ASSERT_TRUE(testsupport::waitUntil([&] { return panel->requests().isEmpty() && !panel->isReloading(); }));
    EXPECT_EQ(server.sharingRequests().find(unnamed)->value(QStringLiteral("status")).toString(), QStringLiteral("accepted"));
    // Leaves time for a download or a selection that should not come.
    testsupport::spinEventLoop(std::chrono::milliseconds(50));
    EXPECT_EQ(requests("GET", "project/*"), 0);
    EXPECT_TRUE(mainWindow.calls.isEmpty());
}

} // namespace
