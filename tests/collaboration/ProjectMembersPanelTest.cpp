// The project members panel against the fake sync server: who is listed and how, inviting by
// e-mail and from the check boxes, what is refused before anything is sent and how the server's
// refusals are shown, batches a second apart, e-mail to the team, the item filter and avatars.
#include "CollaborationFixture.h"
#include "tests/support/TestSupport.h"

#include "collaboration/AvatarManager.h"
#include "collaboration/CollaborationManager.h"
#include "collaboration/MembersFilter.h"
#include "collaboration/SimpleCollaboratorsController.h"
#include "model/OnboardingAnnouncement.h"
#include "model/Utils.h"
#include "platform/NotificationCenter.h"
#include "platform/widgets/AlertDialog.h"
#include "platform/widgets/ValueTransformerRegistry.h"
#include "tests/support/ScriptedAlertPresenter.h"
#include "ui/main/InterfaceValueTransformers.h"

#include <QComboBox>
#include <QDir>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace {

// Carol and Dan are among Ann's collaborators on the server and so show up in the wide mode
// without an invitation. Erin is not, which makes her the one to invite by address.
const QString kCarol = QStringLiteral("carol@example.com");
const QString kDan = QStringLiteral("dan@example.com");
const QString kErin = QStringLiteral("erin@example.com");
// A positive id belongs to a project the server knows. The tests use negative ids, such as -5 and
// -7, for projects that exist only in the local store.
constexpr qint64 kHome = 2001;

// Takes the place of the program's item filter. What the panel sets and what it reads back are the
// same list, so a test can assign owners directly to play a filter whose people have changed.
class RecordingFilter : public MembersFilter
{
public:
    QList<User> selectedOwners() const override { return owners; }
    void setSelectedOwners(const QList<User>& chosen) override { owners = chosen; }
    void setDelegatedTo(const std::optional<User>& user) override { delegatedTo = user; }
    void updateFilters() override { ++updates; }

    QList<User> owners;
    std::optional<User> delegatedTo;
    // Counted so that a test can tell one refresh of the item list from several.
    int updates = 0;
};

// Runs the panel with scripted alerts, a driven clock and an opener that records URLs in place of
// opening them, so that questions, delays and e-mail can all be checked.
class ProjectMembersPanelTest : public CollaborationFixture
{
protected:
    void SetUp() override
    {
        CollaborationFixture::SetUp();
        ValueTransformerRegistry& registry = ValueTransformerRegistry::shared();
        // The registry is shared by the whole process and outlives a test, so the transformers are
        // registered by the first fixture that finds them missing.
        if (!registry.contains(QStringLiteral("CollaboratorTransformer")))
            InterfaceValueTransformers::registerAll(registry, std::make_shared<InterfaceValueTransformers::Sources>());
        // Alerts raised through Utils are passed to the same presenter the panel has. All of them
        // end up in one list, in the order the user would see them.
        Utils::setAlertPresenter([this](const Utils::Alert& alert) {
            Alert shown;
            shown.message = alert.messageText;
            shown.informativeText = alert.informativeText;
            shown.buttons = alert.buttons;
            return alerts.runModal(shown);
        });
        // Without this the panel only says that team features are disabled and sends nothing.
        rest->setCollaborationEnabled(true);
        // The accounts have to exist before any invitation is seeded, because invite() takes the
        // resource URI of the invited user from them.
        for (const QString& email : {kCarol, kDan, kErin, QStringLiteral("frank@example.com"), QStringLiteral("gina@example.com")})
            server.setUser({{"email", email}});
        server.projects().seed({{"idd", kHome}, {"name", "Home"}, {"creator_username", kMe}});
        server.collaboration().owners.insert(kHome, {kMe, kBob});
        // Bob is both a member of Home and a collaborator; Carol and Dan are collaborators only,
        // so the narrow mode leaves them out until they are invited.
        server.collaboration().collaborators.insert(kMe, {kBob, kCarol, kDan});

        collaboration = std::make_unique<CollaborationManager>(*rest, *account, time.timing());
        // The panel gets the driven timing too, so its delays pass only when a test advances the
        // clock.
        panel = std::make_unique<SimpleCollaboratorsController>(*collaboration, *rest, *account, alerts, *defaults,
                                                                 time.timing());
        // Returning true tells the panel that the URL was opened.
        panel->setUrlOpener([this](const QUrl& url) {
            opened.append(url);
            return true;
        });
        panel->resize(420, 360);
        home = project(QStringLiteral("Home"), kHome);
    }

    void TearDown() override
    {
        // The panel refers to the collaboration manager and therefore goes before it.
        panel.reset();
        collaboration.reset();
        // The presenter set in SetUp captures this fixture, so it is taken out before the fixture
        // ends.
        Utils::setAlertPresenter({});
        CollaborationFixture::TearDown();
    }

    // Makes the project in the local store only. A test that needs it on the server seeds it there
    // under the same id.
    TODOList* project(const QString& name, qint64 id)
    {
        TODOList* made = storedProject(name, id);
        // The creator is set with registration disabled, so that the change does not count as an
        // edit by the user.
        rest->processPendingChangesDisablingRegistrationWithBlock([&] { made->setCreatorUsername(kMe); });
        return made;
    }

    // Puts the invitation straight into the server's records. It leaves no trace in the request
    // log and so is not counted by invitationsPosted(). The id returned is used to look up what
    // became of it.
    qint64 invite(const QString& email, const QString& status = QStringLiteral("init"))
    {
        return server.sharingRequests()
            .seed({{"project", fakeserver::FakeSyncServer::projectUri(kHome)},
                   {"project_name", "Home"},
                   {"source_username", kMe},
                   {"target_username", email},
                   {"target_user", server.user(email).value(QStringLiteral("resource_uri"))},
                   {"status", status}})
            .value(QStringLiteral("id"))
            .toInteger();
    }

    int requests(const QByteArray& method, const QString& path) const { return server.requestLog().count(method, path); }
    // The removal of a member is posted to this path as well, with the status "remove", so a zero
    // here also says that nobody was taken out.
    int invitationsPosted() const { return requests("POST", "sharing_request/"); }

    // Each row as "e-mail: marks", the marks being member, invited and creator.
    QStringList listed() const
    {
        // The tests read the marks together: "member invited" is a member, "invited" alone is
        // someone whose invitation is still open, and "-" is a collaborator who is neither. A
        // member who also has an open invitation shows as "invited".
        QStringList rows;
        for (const User& user : panel->rows()) {
            QStringList marks;
            if (user.owner)
                marks << QStringLiteral("member");
            if (user.invited)
                marks << QStringLiteral("invited");
            if (user.creator)
                marks << QStringLiteral("creator");
            rows << user.email + QStringLiteral(": ") + (marks.isEmpty() ? QStringLiteral("-") : marks.join(QLatin1Char(' ')));
        }
        // Sorted by address, so that expectations do not depend on the order of the rows, which
        // can change as full names arrive. Tests that care about the order look at the selection
        // or at the texts.
        rows.sort();
        return rows;
    }
    bool showsExactly(const QStringList& rows) const { return listed() == rows; }
    // The failing assertion returns from this helper only; the test that called it goes on.
    void waitForRows(const QStringList& rows)
    {
        ASSERT_TRUE(testsupport::waitUntil([&] { return showsExactly(rows); })) << listed().join(", ").toStdString();
    }
    // Gives -1 for someone not listed, which makes an invalid index and no cell to click, so a
    // test waits for the row first.
    int rowOf(const QString& email) const
    {
        for (int row = 0; row < panel->rows().size(); ++row)
            if (panel->rows().at(row).email == email)
                return row;
        return -1;
    }
    // Worked out anew for each click, because a rebuild of the list can move the rows.
    QRect cell(const QString& email, int column) const
    {
        return panel->table()->visualRect(panel->table()->model()->index(rowOf(email), column));
    }
    void click(const QString& email, int column, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(panel->table()->viewport(), Qt::LeftButton, modifiers, cell(email, column).center());
    }
    // Clicks the check box of a row where the box is drawn.
    void clickCheckBox(const QString& email)
    {
        const QRect box = cell(email, CollaboratorTableModel::InviteStateColumn);
        QTest::mouseClick(panel->table()->viewport(), Qt::LeftButton, {}, box.center());
    }
    QStringList selected() const { return panel->currentOwnerUsernames(); }
    // Each click holds Ctrl and so adds to the selection, which is why the old one is cleared
    // first. The panel has to be shown, or the cells have no place yet.
    void select(const QStringList& emails)
    {
        panel->table()->clearSelection();
        for (const QString& email : emails)
            click(email, CollaboratorTableModel::NameColumn, Qt::ControlModifier);
    }
    QStringList alertTexts() const
    {
        QStringList texts;
        // An alert reads as "message | informative text", so one string compares both parts.
        for (const Alert& alert : alerts.shown)
            texts << alert.message + QStringLiteral(" | ") + alert.informativeText;
        return texts;
    }

    ScriptedAlertPresenter alerts;
    std::unique_ptr<CollaborationManager> collaboration;
    std::unique_ptr<SimpleCollaboratorsController> panel;
    TODOList* home = nullptr;
    QList<QUrl> opened;
};

TEST_F(ProjectMembersPanelTest, MembersAndInvitationsAreListedOnceEachAndTheWideModeAddsEveryCollaborator)
{
    invite(kCarol);
    invite(kBob); // a member with an invitation as well shows as invited
    panel->show();
    // Loading starts within this call, so the busy state can be checked at once, before any reply
    // has been handled.
    panel->setProject(home);
    EXPECT_TRUE(panel->isBusy());
    EXPECT_FALSE(panel->progressIndicator()->isHidden()) << "loading an empty list shows the spinner";
    EXPECT_FALSE(panel->refreshButton()->isEnabled());

    // Bob is a member and has an open invitation: he is listed once, and the invitation wins over
    // the member mark.
    waitForRows({"ann@example.com: member invited creator", "bob@example.com: invited", "carol@example.com: invited"});
    ASSERT_TRUE(testsupport::waitUntil([&] { return !panel->isBusy() && panel->progressIndicator()->isHidden(); }));
    EXPECT_TRUE(panel->refreshButton()->isEnabled());
    // The loaded members are also written to the local project, which other lists read without
    // asking the server.
    EXPECT_EQ(home->collaborators(), QVariantList({kMe, kBob})) << "the project list counts the members";
    EXPECT_TRUE(panel->suggestAddMoreCollaborators()) << "three collaborators";
    const QModelIndex carol = panel->table()->model()->index(rowOf(kCarol), CollaboratorTableModel::NameColumn);
    EXPECT_EQ(carol.data().toString(), QStringLiteral("carol@example.com (invite pending)"));
    // The box stands for being in the project or invited to it, so a member's box is checked too.
    EXPECT_EQ(panel->table()->model()->index(rowOf(kMe), CollaboratorTableModel::InviteStateColumn).data(Qt::CheckStateRole),
              Qt::Checked);

    // The mode pop-up, from the keyboard: the account's other collaborators come in, unchecked.
    panel->modePopUp()->setFocus();
    // The key moves the pop-up to its next entry, which takes the same path as a user's choice and
    // not a call of setMode.
    QTest::keyClick(panel->modePopUp(), Qt::Key_Down);
    EXPECT_EQ(panel->mode(), SimpleCollaboratorsController::AllCollaboratorsMode);
    // Compared without a wait: switching the mode lists the collaborators at once.
    EXPECT_EQ(listed(), (QStringList{"ann@example.com: member invited creator", "bob@example.com: invited",
                                     "carol@example.com: invited", "dan@example.com: -"}));
    EXPECT_EQ(panel->table()->model()->index(rowOf(kDan), CollaboratorTableModel::InviteStateColumn).data(Qt::CheckStateRole),
              Qt::Unchecked);
    EXPECT_EQ(panel->table()->model()->index(rowOf(kDan), CollaboratorTableModel::NameColumn).data().toString(), kDan)
        << "nothing is pending for a collaborator never invited";

    // A picture of the panel is kept with the test's artifacts, and the folder is made if it is
    // missing.
    const QString artifacts = testsupport::artifactsDirectory();
    QDir().mkpath(artifacts);
    EXPECT_TRUE(panel->grab().save(artifacts + QStringLiteral("/project-members-panel.png")));
}

TEST_F(ProjectMembersPanelTest, TheEmailPromptTakesOnlyAnAddressAndInvitesItAsAPendingMember)
{
    QObject listener;
    QStringList steps;
    // Records the onboarding steps that are announced while the invitation is made.
    NotificationCenter::defaultCenter().addObserver(&listener, kOnboardingStepAccomplished, [&](const Notification& notice) {
        steps += notice.userInfo.value(kOnboardingStepIDsKey).toStringList();
    });
    panel->show();
    panel->setProject(home);
    waitForRows({"ann@example.com: member invited creator", "bob@example.com: member invited"});

    QTest::mouseClick(panel->addButton(), Qt::LeftButton, {}, QPoint(8, panel->addButton()->height() / 2));
    AlertDialog* prompt = panel->emailAlert();
    // The prompt does not block: the click has returned with the prompt still open, so the test
    // can type into it.
    ASSERT_NE(prompt, nullptr);
    ASSERT_TRUE(prompt->isVisible());
    QLineEdit* field = prompt->accessoryField();
    EXPECT_EQ(prompt->focusWidget(), field);
    // Button 0 confirms. It follows the text and is enabled only while the field holds an address,
    // so an empty field leaves it off.
    EXPECT_FALSE(prompt->button(0)->isEnabled());
    QTest::keyClicks(field, QStringLiteral("erin at example"));
    EXPECT_FALSE(prompt->button(0)->isEnabled());
    // With everything selected, the typed address replaces the earlier text and is not added to
    // it.
    field->selectAll();
    QTest::keyClicks(field, kErin);
    EXPECT_TRUE(prompt->button(0)->isEnabled());
    // Return in the field confirms like the first button and closes the prompt.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(prompt->isVisible());

    // Erin has not accepted yet, so her row is marked as invited and not as a member.
    waitForRows({"ann@example.com: member invited creator", "bob@example.com: member invited", "erin@example.com: invited"});
    ASSERT_EQ(invitationsPosted(), 1);
    const QJsonObject sent = server.requestLog().last("POST", "sharing_request/")->json().object();
    EXPECT_EQ(sent.value("target_username").toString(), kErin);
    EXPECT_EQ(sent.value("project").toString(), QStringLiteral("/api/v1/project/2001/"));
    EXPECT_EQ(sent.value("status").toString(), QStringLiteral("init"));
    // One step in total: the invitation is announced once, although the list is rebuilt as well.
    EXPECT_EQ(steps, QStringList{OnboardingStepID::kOwnerAdded});
    EXPECT_TRUE(alerts.shown.isEmpty());

    // Shown again, the prompt starts empty.
    panel->showAddCollaboratorViewController();
    EXPECT_TRUE(panel->emailAlert()->accessoryField()->text().isEmpty());
    EXPECT_FALSE(panel->emailAlert()->button(0)->isEnabled());
}

TEST_F(ProjectMembersPanelTest, InvitationsThatCannotBeRightAreRefusedBeforeAnythingIsSent)
{
    // The negative id says that this project has not reached the server, so there is nothing to
    // invite anyone to.
    TODOList* local = project(QStringLiteral("Local"), -5);
    struct Case
    {
        const char* name;
        bool local;
        QString email;
        QString login; // the "qx-login" default
        QString alert; // empty: none
    };
    // Empty text is dropped without a word; the others are explained in an alert. The last two
    // rows differ from the user's own address only by upper and lower case, once against the
    // account's address and once against the login kept in the defaults.
    const Case cases[] = {
        {"empty text", false, QString(), QString(), QString()},
        {"project not on the server", true, kErin, QString(),
         "Sync project first | Sync 'Local' before sharing with new team members."},
        {"no address", false, QStringLiteral("erin at example"), QString(),
         "Invalid account | erin at example is not a valid email address."},
        {"oneself in other letters", false, QStringLiteral("Ann@Example.com"), QString(),
         "Invalid account | You cannot invite yourself to a project. Please choose another member."},
        {"oneself by the kept login", false, QStringLiteral("ANN.LEE@work.example"), QStringLiteral("ann.lee@work.example"),
         "Invalid account | You cannot invite yourself to a project. Please choose another member."},
    };
    for (const Case& c : cases) {
        alerts.shown.clear();
        // Set in each round, also to an empty text, so that the login of one case does not reach
        // into another.
        defaults->setValue(ProjectMembers::kLoginDefault, c.login);
        panel->setProject(c.local ? local : home);
        // Both callbacks raise the same counter, since a refusal made here calls neither of them.
        int callbacks = 0;
        panel->addOwner(c.email, [&] { ++callbacks; }, [&](const std::optional<SyncError>&) { ++callbacks; });
        EXPECT_EQ(alertTexts(), c.alert.isEmpty() ? QStringList() : QStringList{c.alert}) << c.name;
        EXPECT_EQ(callbacks, 0) << c.name;
    }
    // Oneself among the people removed with the Remove button.
    panel->show();
    panel->setProject(home);
    waitForRows({"ann@example.com: member invited creator", "bob@example.com: member invited"});
    select({kMe});
    alerts.shown.clear();
    alerts.answers = {AlertPresenter::kFirstButton}; // "Ok"
    QTest::mouseClick(panel->removeButton(), Qt::LeftButton);
    // Batches run on the driven clock, and the first person's turn is due after zero seconds.
    // Without this step the removal would not begin and the second alert would be missing.
    time.advanceSeconds(0);
    // The question comes first and names the user like anyone else; the refusal follows when that
    // person's turn comes.
    EXPECT_EQ(alertTexts(),
              (QStringList{"Remove Project Member | Do you want to remove ann@example.com from this project?",
                           "Invalid account | You cannot remove yourself from a project. Just delete that project."}));

    testsupport::spinEventLoop(std::chrono::milliseconds(50));
    // Covers the attempted removal as well, because removals are posted to the same path.
    EXPECT_EQ(invitationsPosted(), 0);
    panel->setProject(local);
    EXPECT_FALSE(panel->addButton()->isEnabled());
    EXPECT_FALSE(panel->removeButton()->isEnabled());
}

TEST_F(ProjectMembersPanelTest, TheServersAnswerToAnInvitationDecidesWhatTheUserSees)
{
    panel->setProject(home);
    waitForRows({"ann@example.com: member invited creator", "bob@example.com: member invited"});
    // Builds the body of a sharing request as the server would return it. The cases vary only its
    // status and message, which together decide what the user sees.
    const auto answer = [](const char* status, const char* message) {
        return QJsonDocument(QJsonObject{{"id", 4900},
                                         {"project", "/api/v1/project/2001/"},
                                         {"target_username", "erin@example.com"},
                                         {"status", status},
                                         {"message", message}});
    };
    struct Case
    {
        const char* name;
        int httpStatus;
        QJsonDocument reply;
        QStringList alerts;
        // Tells the two kinds of failure apart: the server said no, or the request itself did not
        // get through.
        const char* outcome; // "success", "refused" (failure without error) or "failed" (with one)
        QStringList rows;
    };
    const QStringList members{"ann@example.com: member invited creator", "bob@example.com: member invited"};
    // A refusal comes with HTTP status 201, so the request succeeds and the answer lies in the
    // body's status. Such a case calls the failure callback without an error. The case that
    // succeeds stands last, because it adds Erin to the rows and the ones before it expect the
    // members alone.
    const Case cases[] = {
        {"refused with a reason", 201, answer("rejected", "Seat limit reached"),
         {"You cannot invite this user to the project | Reason: Seat limit reached"}, "refused", members},
        {"refused without one", 201, answer("rejected", ""),
         {"You cannot invite this user to the project | Please, try later"}, "refused", members},
        {"the request fails", 500, QJsonDocument(QJsonObject{{"error", "down"}}),
         {"Failure while inviting account. Please try later | erin@example.com couldn't be invited at this moment"},
         "failed", members},
        {"taken at once", 201, answer("accepted", ""), {}, "success",
         members + QStringList{"erin@example.com: member invited"}},
    };
    for (const Case& c : cases) {
        alerts.shown.clear();
        // The reply is scripted for the next invitation only, so each round sets its own.
        server.failures().replyNext("POST", "sharing_request/", c.httpStatus, c.reply);
        QString outcome;
        panel->addOwner(
            kErin, [&] { outcome = QStringLiteral("success"); },
            [&](const std::optional<SyncError>& error) { outcome = error ? QStringLiteral("failed") : QStringLiteral("refused"); });
        // The outcome is written by whichever callback runs, so this ends for success and failure
        // alike.
        ASSERT_TRUE(testsupport::waitUntil([&] { return !outcome.isEmpty(); })) << c.name;
        EXPECT_EQ(outcome, QLatin1String(c.outcome)) << c.name;
        EXPECT_EQ(alertTexts(), c.alerts) << c.name << ": one alert at most";
        EXPECT_EQ(listed(), c.rows) << c.name;
        EXPECT_FALSE(panel->isBusy()) << c.name;
    }
    // The member the server took at once: the members are asked for again.
    EXPECT_TRUE(testsupport::waitUntil([&] { return requests("GET", "project/2001/owners/") >= 2; }));
}

TEST_F(ProjectMembersPanelTest, BatchQuestionsNameTheFirstPeopleAndTheRequestsLeaveASecondApart)
{
    // Replaces the collaborators set in SetUp. With Ann, Bob and the five others the wide mode has
    // seven rows, enough for the longest question.
    server.collaboration().collaborators.insert(
        kMe, {kBob, kCarol, kDan, kErin, QStringLiteral("frank@example.com"), QStringLiteral("gina@example.com")});
    panel->show();
    panel->setMode(SimpleCollaboratorsController::AllCollaboratorsMode);
    panel->setProject(home);
    ASSERT_TRUE(testsupport::waitUntil([&] { return panel->rows().size() == 7; })) << listed().join(", ").toStdString();

    struct Case
    {
        QStringList people;
        QString text;
    };
    // Up to two people are named. With five selected the text names two and counts the remaining 5
    // - 2 = 3.
    const Case cases[] = {
        {{kCarol}, "Do you want to invite carol@example.com to project?"},
        {{kCarol, kDan}, "Do you want to invite carol@example.com and dan@example.com to project?"},
        {{kCarol, kDan, kErin, "frank@example.com", "gina@example.com"},
         "Do you want to invite carol@example.com, dan@example.com and 3 more to project?"},
    };
    for (const Case& c : cases) {
        select(c.people);
        // The people are listed in the order of their rows, and both the question and the batch
        // follow that order.
        ASSERT_EQ(selected(), c.people);
        alerts.shown.clear();
        alerts.answers = {AlertPresenter::kSecondButton}; // Cancel
        panel->inviteCollaborators();
        ASSERT_EQ(alerts.shown.size(), 1);
        EXPECT_EQ(alerts.shown.first().message, QStringLiteral("Invite Project Members"));
        EXPECT_EQ(alerts.shown.first().informativeText, c.text);
        EXPECT_EQ(alerts.shown.first().buttons, (QStringList{"Ok", "Cancel"}));
    }
    // Ten seconds are more than the whole batch of five would take, so any invitation scheduled in
    // spite of Cancel would have left by now.
    time.advanceSeconds(10);
    EXPECT_EQ(invitationsPosted(), 0) << "cancelled";

    // Five confirmed: the selection goes at once, the invitations at 0, 1, 2, 3 and 4 seconds.
    alerts.shown.clear();
    // No answer is scripted for this question; the test counts on the presenter confirming then.
    panel->inviteCollaborators();
    EXPECT_TRUE(selected().isEmpty());
    QStringList sent;
    for (int second = 0; second < 5; ++second) {
        // The first round advances by nothing, as the first invitation is due at once. The later
        // ones add a second each, which puts the five at 0, 1, 2, 3 and 4 seconds.
        time.advanceSeconds(second == 0 ? 0 : 1);
        ASSERT_TRUE(testsupport::waitUntil([&] { return invitationsPosted() == second + 1; })) << second;
        // Real time passes here while the driven clock stands still, so an invitation sent too
        // early would show up in the count below.
        testsupport::spinEventLoop(std::chrono::milliseconds(20));
        EXPECT_EQ(invitationsPosted(), second + 1) << "no earlier than its second";
        sent << server.requestLog().last("POST", "sharing_request/")->json().object().value("target_username").toString();
    }
    EXPECT_EQ(sent, (QStringList{kCarol, kDan, kErin, "frank@example.com", "gina@example.com"}));
    EXPECT_EQ(alerts.shown.size(), 1) << "no alert besides the question";
}

TEST_F(ProjectMembersPanelTest, RemovingSelectedPeopleTakesOutMembersAndWithdrawsInvitations)
{
    // Carol's invitation is kept by id, because its status on the server is what shows the
    // withdrawal.
    const qint64 carolsInvitation = invite(kCarol);
    panel->show();
    panel->setProject(home);
    waitForRows({"ann@example.com: member invited creator", "bob@example.com: member invited", "carol@example.com: invited"});
    select({kBob, kCarol});

    // One batch handles both kinds of people: an open invitation is answered with a withdrawal, a
    // member is taken out by a request of its own.
    panel->removeCollaborators();
    ASSERT_EQ(alerts.shown.size(), 1);
    // In the order of the rows: Carol's pending row has no full name yet, so she comes first.
    EXPECT_EQ(alertTexts(), QStringList{"Remove Project Member | Do you want to remove carol@example.com and "
                                        "bob@example.com from this project?"});
    // Carol comes first in the rows and has her turn at zero seconds; Bob's comes at one second.
    time.advanceSeconds(0);
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return server.sharingRequests().find(carolsInvitation)->value("status").toString() == QLatin1String("rejected");
    }));
    EXPECT_EQ(invitationsPosted(), 0) << "an invitation is withdrawn, not posted as a removal";
    // The clock has not moved on, so Bob must still be a member while Carol's invitation is
    // already withdrawn.
    EXPECT_TRUE(server.collaboration().owners.value(kHome).contains(kBob)) << "a second later";
    time.advanceSeconds(1);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !server.collaboration().owners.value(kHome).contains(kBob); }));
    // A removal travels as a new sharing request with the status "remove", not as a DELETE.
    EXPECT_EQ(server.requestLog().last("POST", "sharing_request/")->json().object().value("status").toString(),
              QStringLiteral("remove"));
    waitForRows({"ann@example.com: member invited creator"});
    EXPECT_EQ(alerts.shown.size(), 1);
}

// The members' answer to a refresh is on its way, telling the state from before the removal, when
// the removal's own reload is asked: the list must not keep the removed member.
TEST_F(ProjectMembersPanelTest, AMemberRemovedWhileTheMembersAreLoadingIsGoneWhenTheLoadsEnd)
{
    panel->show();
    panel->setProject(home);
    waitForRows({"ann@example.com: member invited creator", "bob@example.com: member invited"});

    // The reply is held back for a second after the server has made it up, so it still names Bob
    // when it arrives.
    server.failures().delayReplyNext("GET", "project/2001/owners/", std::chrono::milliseconds(1000));
    QTest::mouseClick(panel->refreshButton(), Qt::LeftButton);
    // The count is two, the first load and the refresh, so the held reply has been asked for
    // before the removal begins.
    ASSERT_TRUE(testsupport::waitUntil([&] { return requests("GET", "project/2001/owners/") == 2; }));
    select({kBob});
    QTest::mouseClick(panel->removeButton(), Qt::LeftButton);
    time.advanceSeconds(0);
    // From here the server and the delayed reply disagree about Bob, and the list has to end with
    // the server's state.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !server.collaboration().owners.value(kHome).contains(kBob); }));
    waitForRows({"ann@example.com: member invited creator"});
    // The local project must agree with the list, so the outdated reply must not have been written
    // there either.
    EXPECT_EQ(home->collaborators(), QVariantList({kMe}));
}

TEST_F(ProjectMembersPanelTest, CheckBoxesInviteOrWithdrawAndLeaveMembersAndTheSelectionAlone)
{
    const qint64 carolsInvitation = invite(kCarol);
    panel->show();
    panel->setMode(SimpleCollaboratorsController::AllCollaboratorsMode);
    panel->setProject(home);
    waitForRows({"ann@example.com: member invited creator", "bob@example.com: member invited",
                 "carol@example.com: invited", "dan@example.com: -"});
    // The selection is on Ann, while the boxes clicked below belong to others: a box acts on its
    // own row and not on the selected one.
    select({kMe});

    // Nothing is waited for here. A removal of Bob would be posted as a request, and the count of
    // one further down would then be wrong.
    clickCheckBox(kBob); // a member: nothing
    clickCheckBox(kCarol);
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return server.sharingRequests().find(carolsInvitation)->value("status").toString() == QLatin1String("rejected");
    }));
    waitForRows({"ann@example.com: member invited creator", "bob@example.com: member invited", "carol@example.com: -",
                 "dan@example.com: -"});

    // The space bar on a check box does what a click does.
    panel->table()->setFocus();
    // NoUpdate moves only the current cell and leaves the selection as it is; the key then acts on
    // the current cell.
    panel->table()->selectionModel()->setCurrentIndex(
        panel->table()->model()->index(rowOf(kDan), CollaboratorTableModel::InviteStateColumn), QItemSelectionModel::NoUpdate);
    QTest::keyClick(panel->table(), Qt::Key_Space);
    waitForRows({"ann@example.com: member invited creator", "bob@example.com: member invited", "carol@example.com: -",
                 "dan@example.com: invited"});
    // The one request is Dan's invitation. Carol's withdrawal changed her existing request and
    // posted none.
    EXPECT_EQ(invitationsPosted(), 1);
    EXPECT_EQ(server.requestLog().last("POST", "sharing_request/")->json().object().value("target_username").toString(), kDan);
    EXPECT_TRUE(alerts.shown.isEmpty());

    // With team features off the boxes, the prompt and the batches only say so; a caller still invites.
    rest->setCollaborationEnabled(false);
    // Carol is selected first so that the batch below has someone to invite; it must stop at the
    // notice all the same.
    select({kCarol});
    clickCheckBox(kCarol);
    panel->inviteCollaborators();
    panel->showAddCollaboratorViewController();
    // One notice each for the box, the batch and the prompt.
    EXPECT_EQ(alerts.messages(), (QStringList{"Team features disabled.", "Team features disabled.", "Team features disabled."}));
    EXPECT_EQ(selected(), QStringList{kCarol}) << "a click on a check box leaves the selection";
    bool invited = false;
    // addOwner does not ask whether team features are on. That check belongs to the controls, so a
    // caller that needs it has to make it.
    panel->addOwner(kErin, [&] { invited = true; }, {});
    ASSERT_TRUE(testsupport::waitUntil([&] { return invited; }));
    EXPECT_EQ(invitationsPosted(), 2);
}

TEST_F(ProjectMembersPanelTest, EmailGoesToTheTeamWithoutTheUserAndEveryAddressIsEncodedOnItsOwn)
{
    // In a mailto URL a comma separates recipients and a question mark starts the headers. Left as
    // it is, this address would read as two recipients and a cc line.
    const QString odd = QStringLiteral("odd,name?cc=x@example.com");
    server.setUser({{"email", odd}});
    invite(kCarol);
    invite(odd);
    panel->setProject(home);
    waitForRows({"ann@example.com: member invited creator", "bob@example.com: member invited", "carol@example.com: invited",
                 "odd,name?cc=x@example.com: invited"});

    panel->emailAllTeam();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.last().scheme(), QStringLiteral("mailto"));
    // The question mark inside the odd address must not split the URL, so all of it has to stay in
    // the path.
    EXPECT_TRUE(opened.last().query().isEmpty()) << "an address cannot add headers";
    // Splitting the encoded path finds only the commas between addresses, since one inside an
    // address is written as %2C.
    QStringList recipients = opened.last().path(QUrl::FullyEncoded).split(QLatin1Char(','));
    recipients.sort();
    // Ann is left out because the message is hers. In the odd address the comma, the question mark
    // and the equals sign become %2C, %3F and %3D, while the @ stays.
    EXPECT_EQ(recipients, (QStringList{"bob@example.com", "carol@example.com", "odd%2Cname%3Fcc%3Dx@example.com"}));

    panel->show();
    select({odd});
    panel->emailSelectedTeam();
    EXPECT_EQ(opened.last().toString(QUrl::FullyEncoded), QStringLiteral("mailto:odd%2Cname%3Fcc%3Dx@example.com"));
    // Decoded again, the path gives the address exactly as the server holds it.
    EXPECT_EQ(opened.last().path(), odd);

    panel->table()->clearSelection();
    panel->emailSelectedTeam();
    // Still the two URLs from before, one for the whole team and one for the selected person.
    EXPECT_EQ(opened.size(), 2) << "nobody selected, no message";

    // Alone in the project, the user writes to themself.
    TODOList* solo = project(QStringLiteral("Solo"), 2002);
    // The server has to know the project and its only member before setProject asks for them.
    server.projects().seed({{"idd", 2002}, {"name", "Solo"}, {"creator_username", kMe}});
    server.collaboration().owners.insert(2002, {kMe});
    panel->setProject(solo);
    waitForRows({"ann@example.com: member invited creator"});
    panel->emailAllTeam();
    // Leaving out the user would give an empty recipient list here, so the user's own address is
    // kept.
    EXPECT_EQ(opened.last().toString(), QStringLiteral("mailto:ann@example.com"));
}

TEST_F(ProjectMembersPanelTest, TheItemFilterFollowsTheSelectionAndTheListFollowsTheFilter)
{
    RecordingFilter filter;
    panel->setFilterController(&filter);
    invite(kCarol);
    panel->show();
    panel->setProject(home);
    waitForRows({"ann@example.com: member invited creator", "bob@example.com: member invited", "carol@example.com: invited"});

    // Bob is clicked first, yet the filter below gets Carol first: the order of the clicks is not
    // kept.
    select({kBob, kCarol});
    panel->addToFilter();
    ASSERT_EQ(filter.owners.size(), 2);
    EXPECT_EQ(filter.owners.first().email, kCarol) << "in the order of the rows";
    ASSERT_TRUE(filter.delegatedTo.has_value());
    // Delegation takes a single person, and with two selected it is the first in row order.
    EXPECT_EQ(filter.delegatedTo->email, kCarol);
    EXPECT_EQ(filter.updates, 1);

    // Keeps Bob alone, the second of the two, as if the user had dropped Carol in the filter.
    filter.owners = {filter.owners.last()};
    // The rebuild reads the filter's people again, so the selection loses Carol without a click in
    // the table.
    panel->refreshData();
    EXPECT_EQ(selected(), QStringList{kBob});
}

// With the program's item filter in place, loading the members again (the Refresh button, or the
// server's replies that follow) keeps the people the user selected; the rows follow the filter only
// when its people change.
TEST_F(ProjectMembersPanelTest, AReloadKeepsTheSelectedPeopleUntilTheFiltersPeopleChange)
{
    RecordingFilter filter;
    panel->setFilterController(&filter);
    invite(kCarol);
    panel->show();
    panel->setProject(home);
    waitForRows({"ann@example.com: member invited creator", "bob@example.com: member invited", "carol@example.com: invited"});
    select({kBob, kCarol});
    // Sorted because the row order may change between reloads, and what matters here is who is
    // selected.
    const auto selectedSorted = [this] {
        QStringList emails = selected();
        emails.sort();
        return emails;
    };
    ASSERT_EQ(selectedSorted(), (QStringList{kBob, kCarol}));

    // The click lists the people at once, then again as the members and the invitations arrive.
    QSignalSpy rebuilds(panel->table()->model(), &QAbstractItemModel::modelReset);
    ASSERT_TRUE(panel->refreshButton()->isEnabled());
    QTest::mouseClick(panel->refreshButton(), Qt::LeftButton);
    // Checked right after the click, when the first rebuild is done and no reply has been handled
    // yet.
    EXPECT_EQ(selectedSorted(), (QStringList{kBob, kCarol}));
    // Three resets are the list shown at once, the members' reply and the invitations' reply; the
    // selection is then compared after all of them.
    ASSERT_TRUE(testsupport::waitUntil([&] { return rebuilds.size() >= 3; }));
    EXPECT_EQ(selectedSorted(), (QStringList{kBob, kCarol}));

    // The filter named nobody until now, so this is the first change of its people, and it
    // outweighs the selection made by hand.
    filter.owners = {panel->rows().at(rowOf(kBob))};
    QTest::mouseClick(panel->refreshButton(), Qt::LeftButton);
    // No wait is needed, as the rebuild within the click already follows the filter.
    EXPECT_EQ(selected(), QStringList{kBob});
}

TEST_F(ProjectMembersPanelTest, TenAvatarNoticesWithinASecondRebuildTheListOnceTwoAndAHalfSecondsAfterTheFirst)
{
    panel->setProject(home);
    waitForRows({"ann@example.com: member invited creator", "bob@example.com: member invited"});
    // Watched only after the members have been loaded, so that the resets of that load are not
    // counted.
    QSignalSpy rebuilds(panel->table()->model(), &QAbstractItemModel::modelReset);
    // The first notice falls at 0 seconds and the last at 0.9; after the loop the clock stands at
    // 1.0.
    for (int notice = 0; notice < 10; ++notice) {
        NotificationCenter::defaultCenter().post(AvatarManager::kAvatarsUpdatedNotification);
        time.advanceSeconds(0.1);
    }
    // Brings the clock to 1.0 + 1.499 = 2.499 seconds, just short of the rebuild. A delay started
    // again by the later notices would not end at 2.5 either, so the next step tells the two
    // apart.
    time.advanceSeconds(1.5 - 0.001);
    EXPECT_EQ(rebuilds.size(), 0);
    time.advanceSeconds(0.001);
    // At 2.5 seconds after the first notice the list is rebuilt once for all ten.
    EXPECT_EQ(rebuilds.size(), 1);
    // Passes the time at which rebuilds for the later notices would have come, had each set its
    // own.
    time.advanceSeconds(5);
    EXPECT_EQ(rebuilds.size(), 1);
}

TEST_F(ProjectMembersPanelTest, AProjectGetsItsMembersWhenItReachesTheServerAndAnotherProjectsRepliesChangeNothing)
{
    TODOList* local = project(QStringLiteral("Garden"), -7);
    panel->setProject(local);
    testsupport::spinEventLoop(std::chrono::milliseconds(50));
    // Neither members nor invitations are asked for, since a negative id means nothing to the
    // server.
    EXPECT_EQ(requests("GET", "project/*"), 0);
    EXPECT_EQ(requests("GET", "sharing_request/*"), 0);
    EXPECT_FALSE(panel->addButton()->isEnabled());

    server.projects().seed({{"idd", 2003}, {"name", "Garden"}, {"creator_username", kMe}});
    server.collaboration().owners.insert(2003, {kMe, kDan});
    // The id changes the way a sync would change it, without being registered as an edit by the
    // user.
    rest->processPendingChangesDisablingRegistrationWithBlock([&] { local->setId_(2003); });
    // Lets the context announce the change, which is how the panel learns that the shown project
    // can now have members.
    context->processPendingChanges();
    EXPECT_TRUE(panel->addButton()->isEnabled());
    waitForRows({"ann@example.com: member invited creator", "dan@example.com: member invited"});

    // Home asked for, then Garden shown again before Home's members arrive: Garden keeps its own.
    const int homeLoads = requests("GET", "project/2001/owners/");
    server.failures().delayNext("GET", "project/2001/owners/", std::chrono::milliseconds(200));
    panel->setProject(home);
    panel->setProject(local);
    // Asks for Garden's members while Home's reply is still held back, so replies for two projects
    // are under way together.
    panel->refresh();
    // Waits until Home has been asked for and no request is open any more. Only then has the late
    // reply had its chance to do harm, and the rows can be compared.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return requests("GET", "project/2001/owners/") > homeLoads && rest->manager().requestsInFlight() == 0;
    }, std::chrono::seconds(20))) << "Home's members never arrived";
    EXPECT_EQ(listed(), (QStringList{"ann@example.com: member invited creator", "dan@example.com: member invited"}));
    // The late reply must not have written Home's members into Garden's record either.
    EXPECT_EQ(local->collaborators(), QVariantList({kMe, kDan}));

    // A change reported for a project not shown is loaded, with force, when it is shown next.
    const int ownerLoads = requests("GET", "project/2001/owners/");
    // Garden is on show, so this only notes that Home is out of date; the request goes out when
    // Home is shown again.
    panel->refreshProject(home);
    panel->setProject(home);
    EXPECT_TRUE(testsupport::waitUntil([&] { return requests("GET", "project/2001/owners/") == ownerLoads + 1; }));
}

} // namespace
