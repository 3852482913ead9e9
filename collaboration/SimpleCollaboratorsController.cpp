/*
 * Runs the panel that lists a project's people and lets the user invite, remove, mail and filter
 * by them. m_members holds the shown project and its people and signals changes; refreshData()
 * answers by merging the people into the rows of m_model, which the table displays. User actions
 * go the other way: they start from a clicked row, the selection or a menu entry and call
 * m_members, after a question where several people are affected. Because a rebuild may move rows,
 * the selection is carried over by person and not by row number.
 */
#include "collaboration/SimpleCollaboratorsController.h"

#include "collaboration/AvatarManager.h"
#include "collaboration/CollaborationManager.h"
#include "collaboration/EmailAddressSheet.h"
#include "collaboration/MembersFilter.h"
#include "collaboration/ProjectMembers.h"
#include "model/OnboardingAnnouncement.h"
#include "model/TODOList.h"
#include "model/Utils.h"
#include "platform/DesktopLinks.h"
#include "platform/NotificationCenter.h"
#include "platform/widgets/AlertDialog.h"
#include "platform/widgets/AlertPresenter.h"
#include "platform/widgets/CVTextFieldCell.h"
#include "sync/AccountManager.h"
#include "sync/QXRestManager.h"

#include <QComboBox>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A click on the check box column leaves the selection as it is: it invites or withdraws instead.
class CollaboratorTableView : public QTableView
{
public:
    using QTableView::QTableView;

protected:
    // Qt asks here how an event should change the selection. With three rows selected, a click on
    // the box of a fourth keeps those three; keyboard moves and calls without an event take the
    // usual path.
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index, const QEvent* event) const override
    {
        if (event && index.column() == CollaboratorTableModel::InviteStateColumn
            && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease
                || event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonDblClick))
            return QItemSelectionModel::NoUpdate;
        return QTableView::selectionCommand(index, event);
    }
};

QStringList emailsOf(const QList<User>& users)
{
    QStringList emails;
    for (const User& user : users)
        emails.append(user.email);
    return emails;
}

} // namespace

SimpleCollaboratorsController::SimpleCollaboratorsController(CollaborationManager& collaboration, QXRestManager& rest,
                                                             AccountManager& account, AlertPresenter& alerts,
                                                             UserDefaults& defaults, const Timing& timing,
                                                             QWidget* parent)
    : QWidget(parent),
      m_rest(rest),
      m_account(account),
      m_alerts(alerts),
      m_timing(timing),
      m_menus(collaboration, account),
      m_openUrl(DesktopLinks::open),
      m_members(collaboration, account, defaults)
{
    // The controls come first, because the slots connected below and the calls at the end of this
    // constructor write to them.
    buildControls();
    connect(&m_members, &ProjectMembers::peopleChanged, this, &SimpleCollaboratorsController::refreshData);
    connect(&m_members, &ProjectMembers::workingChanged, this, &SimpleCollaboratorsController::refreshProgressIndicator);
    connect(&m_members, &ProjectMembers::collaboratorsChanged, this, &SimpleCollaboratorsController::showSuggestion);
    connect(&m_members, &ProjectMembers::shownProjectIdChanged, this, &SimpleCollaboratorsController::projectReachedServer);
    NotificationCenter::defaultCenter().addObserver(this, AvatarManager::kAvatarsUpdatedNotification,
                                                    [this](const Notification&) { avatarsUpdated(); });
    connect(&m_rest, &QXRestManager::isOnlineChanged, this, [this] {
        m_offlineLabel->setVisible(!m_rest.isOnline());
        refreshProgressIndicator();
    });
    // The signal reports only later changes, so the starting state is set by hand.
    m_offlineLabel->setVisible(!m_rest.isOnline());
    enableButtons();
    refreshProgressIndicator();
}

void SimpleCollaboratorsController::buildControls()
{
    setObjectName(QStringLiteral("projectMembersPanel"));
    setAccessibleName(tr("Project members"));

    auto* modeLabel = new QLabel(tr("Show:"), this);
    m_modePopUp = new QComboBox(this);
    m_modePopUp->setObjectName(QStringLiteral("membersModePopUp"));
    m_modePopUp->setAccessibleName(tr("People shown"));
    // The mode is kept as the entry's data, and setMode() finds the entry by it, so the order of
    // the entries carries no meaning.
    m_modePopUp->addItem(tr("Project Members"), int(MembersMode));
    m_modePopUp->addItem(tr("All Collaborators"), int(AllCollaboratorsMode));
    modeLabel->setBuddy(m_modePopUp);
    // activated is sent when the user picks an entry but not by setCurrentIndex(), so setMode()
    // can move the pop-up without being called again.
    connect(m_modePopUp, &QComboBox::activated, this,
            [this](int index) { setMode(m_modePopUp->itemData(index).toInt()); });

    m_progressIndicator = new QProgressBar(this);
    m_progressIndicator->setObjectName(QStringLiteral("membersProgressIndicator"));
    m_progressIndicator->setAccessibleName(tr("Loading members"));
    m_progressIndicator->setRange(0, 0);
    m_progressIndicator->setTextVisible(false);
    m_progressIndicator->setMaximumSize(60, 6);
    m_offlineLabel = new QLabel(tr("Offline"), this);
    m_offlineLabel->setObjectName(QStringLiteral("membersOfflineLabel"));
    m_refreshButton = new QPushButton(tr("Refresh"), this);
    m_refreshButton->setObjectName(QStringLiteral("membersRefreshButton"));
    m_refreshButton->setAccessibleName(tr("Load the members again"));
    connect(m_refreshButton, &QPushButton::clicked, this, &SimpleCollaboratorsController::forceRefresh);

    m_table = new CollaboratorTableView(this);
    m_table->setObjectName(QStringLiteral("membersTable"));
    m_table->setAccessibleName(tr("Members"));
    // Tab then leaves the table for the next control instead of walking through the cells.
    m_table->setTabKeyNavigation(false);
    // The model is set before the column settings below, since the header knows no columns until a
    // model supplies them.
    m_table->setModel(&m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setShowGrid(false);
    m_table->setIconSize(QSize(20, 20));
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(26);
    m_table->horizontalHeader()->hide();
    m_table->horizontalHeader()->setSectionResizeMode(CollaboratorTableModel::InviteStateColumn, QHeaderView::Fixed);
    m_table->horizontalHeader()->resizeSection(CollaboratorTableModel::InviteStateColumn, 28);
    m_table->horizontalHeader()->setSectionResizeMode(CollaboratorTableModel::NameColumn, QHeaderView::Stretch);
    // Names stand level with the avatars beside them.
    m_table->setItemDelegateForColumn(CollaboratorTableModel::NameColumn, new CVTextFieldCell(m_table));
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&m_model, &CollaboratorTableModel::inviteStateClicked, this,
            &SimpleCollaboratorsController::inviteCollaborator);

    m_suggestionLabel = new QLabel(tr("Add more people to your team to work on projects together."), this);
    m_suggestionLabel->setObjectName(QStringLiteral("membersSuggestionLabel"));
    m_suggestionLabel->setWordWrap(true);
    m_suggestionLabel->hide();

    // The add button invites by e-mail; its arrow offers the people the user works with.
    m_addButton = new QToolButton(this);
    m_addButton->setObjectName(QStringLiteral("membersAddButton"));
    m_addButton->setText(tr("Invite…"));
    m_addButton->setAccessibleName(tr("Invite a person by e-mail"));
    m_addButton->setPopupMode(QToolButton::MenuButtonPopup);
    auto* shareMenu = new QMenu(m_addButton);
    shareMenu->setObjectName(QStringLiteral("membersShareMenu"));
    // Filled anew each time just before it opens, so that the entries fit the project shown at
    // that moment.
    connect(shareMenu, &QMenu::aboutToShow, this, [this, shareMenu] { rebuildShareMenu(shareMenu); });
    m_addButton->setMenu(shareMenu);
    connect(m_addButton, &QToolButton::clicked, this, &SimpleCollaboratorsController::showAddCollaboratorViewController);

    m_removeButton = new QPushButton(tr("Remove…"), this);
    m_removeButton->setObjectName(QStringLiteral("membersRemoveButton"));
    m_removeButton->setAccessibleName(tr("Remove the selected people from the project"));
    connect(m_removeButton, &QPushButton::clicked, this, &SimpleCollaboratorsController::removeCollaborators);

    auto* emailButton = new QToolButton(this);
    emailButton->setObjectName(QStringLiteral("membersEmailButton"));
    emailButton->setText(tr("Email"));
    emailButton->setAccessibleName(tr("Email the team"));
    // This button has no action of its own: pressing it opens the menu at once.
    emailButton->setPopupMode(QToolButton::InstantPopup);
    auto* emailMenu = new QMenu(emailButton);
    emailMenu->addAction(tr("Email All Team"), this, &SimpleCollaboratorsController::emailAllTeam)
        ->setObjectName(QStringLiteral("emailAllTeamAction"));
    emailMenu->addAction(tr("Email Selected"), this, &SimpleCollaboratorsController::emailSelectedTeam)
        ->setObjectName(QStringLiteral("emailSelectedTeamAction"));
    emailButton->setMenu(emailMenu);

    auto* filterButton = new QPushButton(tr("Show Their Items"), this);
    filterButton->setObjectName(QStringLiteral("membersFilterButton"));
    filterButton->setAccessibleName(tr("Show the items of the selected people"));
    connect(filterButton, &QPushButton::clicked, this, &SimpleCollaboratorsController::addToFilter);

    // The table's menu: the people to add first, then what can be done with the selected rows.
    m_teamContextMenu = new QMenu(this);
    m_teamContextMenu->setObjectName(QStringLiteral("teamContextMenu"));
    QMenu* shareSubmenu = m_teamContextMenu->addMenu(tr("Share project"));
    connect(m_teamContextMenu, &QMenu::aboutToShow, this, [this, shareSubmenu] { rebuildShareMenu(shareSubmenu); });
    m_teamContextMenu->addAction(tr("Invite Selected…"), this, &SimpleCollaboratorsController::inviteCollaborators)
        ->setObjectName(QStringLiteral("inviteSelectedAction"));
    m_teamContextMenu->addAction(tr("Remove Selected…"), this, &SimpleCollaboratorsController::removeCollaborators)
        ->setObjectName(QStringLiteral("removeSelectedAction"));
    m_teamContextMenu->addSeparator();
    m_teamContextMenu->addAction(tr("Email All Team"), this, &SimpleCollaboratorsController::emailAllTeam);
    m_teamContextMenu->addAction(tr("Email Selected"), this, &SimpleCollaboratorsController::emailSelectedTeam);
    m_teamContextMenu->addAction(tr("Show Their Items"), this, &SimpleCollaboratorsController::addToFilter);
    m_teamContextMenu->addSeparator();
    m_teamContextMenu->addAction(tr("Convert to Team Project…"), this, [this] { contextMenuHelperConvertToTeamProject(nullptr); })
        ->setObjectName(QStringLiteral("convertToTeamProjectAction"));
    // For a scroll area the signal gives the position in the viewport's coordinates, so the
    // viewport, not the table, has to map it to the screen.
    connect(m_table, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_teamContextMenu->popup(m_table->viewport()->mapToGlobal(at)); });

    auto* top = new QGridLayout;
    top->addWidget(modeLabel, 0, 0);
    top->addWidget(m_modePopUp, 0, 1, 1, 3);
    top->addWidget(m_progressIndicator, 1, 0, 1, 2);
    top->addWidget(m_offlineLabel, 1, 2);
    top->addWidget(m_refreshButton, 1, 3);
    top->setColumnStretch(1, 1);
    // Two rows of two, so that the panel fits the narrowest side pane.
    auto* bottom = new QGridLayout;
    bottom->addWidget(m_addButton, 0, 0);
    bottom->addWidget(m_removeButton, 0, 1);
    bottom->addWidget(emailButton, 1, 0);
    bottom->addWidget(filterButton, 1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(top);
    // The stretch factor hands spare height to the table, while the controls around it keep
    // theirs.
    layout->addWidget(m_table, 1);
    layout->addWidget(m_suggestionLabel);
    layout->addLayout(bottom);
}

// ---- The shown project ----

TODOList* SimpleCollaboratorsController::project() const
{
    return m_members.project();
}

void SimpleCollaboratorsController::setProject(TODOList* project, bool force)
{
    // The switch comes first, because enableButtons() asks m_members whether the project now shown
    // is on the server.
    m_members.setProject(project, force);
    enableButtons();
}

// A project that has just reached the server gets its members.
void SimpleCollaboratorsController::projectReachedServer()
{
    enableButtons();
    TODOList* project = m_members.project();
    if (project->id_() > 0 && m_model.rows().isEmpty())
        m_members.reloadDataForProject(project, false);
}

void SimpleCollaboratorsController::refreshProject(TODOList* project)
{
    m_members.refreshProject(project);
}

void SimpleCollaboratorsController::refresh()
{
    m_members.reloadDataForProject(m_members.project(), true);
}

void SimpleCollaboratorsController::forceRefresh()
{
    refresh();
}

void SimpleCollaboratorsController::setPanelVisible(bool visible)
{
    // Only a real change passes, so showing a panel that is already active starts no second load,
    // while each change from hidden to visible reloads the people.
    if (visible == m_members.isActive())
        return;
    m_members.setActive(visible);
    if (visible)
        refresh();
}

void SimpleCollaboratorsController::setMode(int mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    // Does nothing visible when the user picked the mode in the pop-up, but is needed when
    // setMode() is called from code.
    m_modePopUp->setCurrentIndex(m_modePopUp->findData(mode));
    refreshData();
}

void SimpleCollaboratorsController::enableButtons()
{
    const bool onServer = m_members.isShownOnServer();
    m_addButton->setEnabled(onServer);
    m_removeButton->setEnabled(onServer);
    // Refresh has one condition more than the buttons above: it also stays disabled while a load
    // runs with no rows listed yet.
    m_refreshButton->setEnabled(onServer && !isBusy());
}

// ---- Loading and listing ----

void SimpleCollaboratorsController::showSuggestion()
{
    const bool suggest = m_members.hasFewCollaborators();
    m_suggestionLabel->setVisible(suggest);
    // The label is set on every call, but the signal goes out only when the answer differs from
    // the last one, which m_suggestAddMoreCollaborators remembers.
    if (suggest == m_suggestAddMoreCollaborators)
        return;
    m_suggestAddMoreCollaborators = suggest;
    Q_EMIT suggestAddMoreCollaboratorsChanged(suggest);
}

bool SimpleCollaboratorsController::creatorOf(const User& user) const
{
    // An empty creator name is ruled out first, or it would match a user whose username is empty
    // as well. Case is ignored, so "Ann" and "ann" are the same creator.
    const TODOList* project = m_members.project();
    return project && !project->creatorUsername().isEmpty()
           && project->creatorUsername().toLower() == user.username.toLower();
}

void SimpleCollaboratorsController::refreshData()
{
    // The merge keeps the order on screen steady: listed rows come first in their present order,
    // then the newcomers. With rows A, B, C and people C, D, A the result is A, C, D: B has left
    // and D is appended.
    QList<User> people = m_members.people(m_mode == AllCollaboratorsMode);
    // Rows listed already keep their record and take the new marks.
    QList<User> rows;
    for (const User& row : m_model.rows()) {
        const qsizetype at = people.indexOf(row);
        if (at < 0)
            continue;
        User kept = row;
        kept.owner = people.at(at).owner;
        kept.invited = people.at(at).invited;
        kept.creator = creatorOf(kept);
        rows.append(kept);
        // Taking out each matched person leaves only the newcomers for the loop below.
        people.removeAt(at);
    }
    for (User person : std::as_const(people)) {
        person.creator = creatorOf(person);
        rows.append(person);
    }

    // Read before setRows(), because selectedRows() turns row numbers into people by means of the
    // old rows. Someone selected in row 4 who moves to row 2 stays selected, and someone who is no
    // longer listed drops out.
    const QList<User> selected = selectedRows();
    m_model.setRows(rows);
    const QSet<User> keep(selected.begin(), selected.end());
    QItemSelection selection;
    for (int row = 0; row < m_model.rowCount(); ++row)
        if (keep.contains(m_model.rows().at(row)))
            selection.select(m_model.index(row, 0), m_model.index(row, CollaboratorTableModel::NameColumn));
    m_table->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    // The rows follow the item filter's people when these change; a reload alone keeps the people
    // the user selected.
    if (m_filter) {
        const QList<User> owners = m_filter->selectedOwners();
        // The lists are compared in order, so the same people in another order also count as a
        // change. Storing the new list first makes the next reload leave the user's selection
        // alone.
        if (owners != m_followedOwners) {
            m_followedOwners = owners;
            updateSelectedWithOwners(owners);
        }
    }
    refreshProgressIndicator();
}

// Selects exactly the rows of the given people. Owners without a row are passed over, and an empty
// list clears the selection.
void SimpleCollaboratorsController::updateSelectedWithOwners(const QList<User>& owners)
{
    const QSet<User> wanted(owners.begin(), owners.end());
    QItemSelection selection;
    QList<int> wantedRows;
    for (int row = 0; row < m_model.rowCount(); ++row) {
        if (!wanted.contains(m_model.rows().at(row)))
            continue;
        wantedRows.append(row);
        selection.select(m_model.index(row, 0), m_model.index(row, CollaboratorTableModel::NameColumn));
    }
    QList<int> selectedNow;
    for (const QModelIndex& index : m_table->selectionModel()->selectedRows())
        selectedNow.append(index.row());
    // The selection model promises no order, whereas wantedRows is built from top to bottom.
    // Sorting makes the two comparable: a selection reported as 5, 2 becomes 2, 5. When they are
    // equal the selection is not touched.
    std::sort(selectedNow.begin(), selectedNow.end());
    if (selectedNow != wantedRows)
        m_table->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

bool SimpleCollaboratorsController::isBusy() const
{
    // Busy means loading with nothing to show yet. Once rows are listed, a reload runs without the
    // bar and leaves Refresh usable.
    return m_model.rows().isEmpty() && m_members.isWorking();
}

void SimpleCollaboratorsController::refreshProgressIndicator()
{
    // m_terminating is an optional callback; while it returns true the controls are left as they
    // are.
    if (m_terminating && m_terminating())
        return;
    const bool busy = isBusy();
    // Offline, the bar stays hidden even when busy, so it never runs beside the offline label.
    m_progressIndicator->setVisible(busy && m_rest.isOnline());
    m_refreshButton->setEnabled(!busy && m_members.isShownOnServer());
}

void SimpleCollaboratorsController::avatarsUpdated()
{
    // Pictures arrive in bursts: one rebuild for all that came within the wait.
    if (m_avatarRebuildPending)
        return;
    // Of ten notifications within one wait, the first sets this flag and starts the timer, and the
    // other nine return above. The flag is cleared before the rebuild, so a later picture starts a
    // new wait.
    m_avatarRebuildPending = true;
    m_timing.callAfter(kAvatarRebuildDelay, this, [this] {
        m_avatarRebuildPending = false;
        refreshData();
    });
}

// ---- People ----

bool SimpleCollaboratorsController::teamFeaturesCheck() const
{
    return Utils::teamFeaturesCheck(m_rest.collaborationEnabled());
}

void SimpleCollaboratorsController::addOwner(const QString& email)
{
    // The callback may run after the panel is gone; the guarded pointer then hands on null instead
    // of a dangling address.
    const QPointer<SimpleCollaboratorsController> self(this);
    addOwner(email, [self] { announceOnboardingStep(OnboardingStepID::kOwnerAdded, self); }, {});
}

// Acts on the project shown at the time of the call. The delayed calls of confirmBatch() go to
// m_members directly instead, because they must name the project they were started for.
void SimpleCollaboratorsController::addOwner(const QString& email, std::function<void()> success, SyncFailure failure)
{
    m_members.inviteToProject(m_members.project(), email, std::move(success), std::move(failure));
}

// The box works as a switch: a click invites a person who is not yet marked as invited, and
// withdraws the invitation of one whose request is still pending.
void SimpleCollaboratorsController::inviteCollaborator(int clickedRow)
{
    if (!teamFeaturesCheck())
        return;
    if (clickedRow < 0 || clickedRow >= m_model.rows().size())
        return;
    // A copy and not a reference, so that it stays valid if the rows are replaced while the
    // invitation is being sent or withdrawn.
    const User person = m_model.rows().at(clickedRow);
    if (!person.invited) {
        addOwner(person.email);
    } else {
        const std::optional<SharingRequest> request = findRequestWithTargetUser(person.email);
        // Only a request with status "init" is withdrawn by a click. Taking out a member goes
        // through removeCollaborators(), which asks first.
        if (!request || request->status != SharingRequest::kStatusInit)
            return; // a member: the box shows them checked again
        m_members.withdrawInvitation(*request, person.email);
    }
    m_table->clearSelection();
    refreshData();
}

void SimpleCollaboratorsController::inviteCollaborators()
{
    if (!teamFeaturesCheck())
        return;
    confirmBatch(QStringLiteral("Invite Project Members"), QStringLiteral("Do you want to invite %1 to project?"), true);
}

void SimpleCollaboratorsController::removeCollaborators()
{
    if (!teamFeaturesCheck())
        return;
    confirmBatch(QStringLiteral("Remove Project Member"), QStringLiteral("Do you want to remove %1 from this project?"),
                 false);
}

// Asks once for all selected people, then acts for each a second after the one before, always on
// the project that was shown when the user answered.
void SimpleCollaboratorsController::confirmBatch(const QString& message, const QString& informativeFormat, bool invite)
{
    const QStringList emails = currentOwnerUsernames();
    if (emails.isEmpty())
        return;
    // The question stays short for any number of people: one gives "A", two give "A and B", and
    // four give "A, B and 2 more".
    QString names = emails.first();
    if (emails.size() == 2)
        names += QStringLiteral(" and %1").arg(emails.at(1));
    else if (emails.size() > 2)
        names += QStringLiteral(", %1 and %2 more").arg(emails.at(1)).arg(emails.size() - 2);
    Alert alert;
    alert.message = message;
    alert.informativeText = informativeFormat.arg(names);
    alert.buttons = {QStringLiteral("Ok"), QStringLiteral("Cancel")};
    // Any answer but the first button, "Ok", ends here with nothing sent and the selection kept.
    if (m_alerts.runModal(alert) != AlertPresenter::kFirstButton)
        return;
    const ObjectHandle<TODOList> project(m_members.project());
    for (int k = 0; k < emails.size(); ++k) {
        const QString email = emails.at(k);
        // For three people the calls wait 0, 1 and 2 times kBatchSpacing. They capture the address
        // and the project by value, as the loop's variables are gone by the time they run.
        m_timing.callAfter(k * kBatchSpacing, this, [this, project, email, invite] {
            if (invite)
                m_members.inviteToProject(project.get(), email,
                                          [this] { announceOnboardingStep(OnboardingStepID::kOwnerAdded, this); }, {});
            else
                m_members.removeFromProject(project.get(), email);
        });
    }
    // The selection can go at once, because the pending calls carry their own addresses and do not
    // read it again.
    m_table->clearSelection();
}

void SimpleCollaboratorsController::showAddCollaboratorViewController()
{
    if (!teamFeaturesCheck())
        return;
    // The sheet is made on first use and then reused, so its answer handler is connected once.
    // Connecting on each opening would send one invitation per connection for a single answer.
    if (!m_emailAlert) {
        m_emailAlert = EmailAddressSheet::create(window(), QStringLiteral("membersEmailSheet"),
                                                 QStringLiteral("membersEmailField"));
        connect(m_emailAlert, &AlertDialog::answered, this, [this] {
            const AlertAnswer answer = m_emailAlert->answer();
            if (answer.button == AlertPresenter::kFirstButton)
                addOwner(answer.accessoryText);
        });
    }
    EmailAddressSheet::open(*m_emailAlert);
}

void SimpleCollaboratorsController::emailAllTeam()
{
    QStringList addresses;
    const auto add = [&addresses](const QString& address) {
        // An address that is both an owner's and an invited person's is taken once, also when the
        // two differ in case. Owners are added first, so their spelling is the one kept.
        if (!address.isEmpty() && !addresses.contains(address, Qt::CaseInsensitive))
            addresses.append(address);
    };
    for (const User& owner : m_members.owners())
        add(owner.username);
    for (const SharingRequest& request : m_members.pending())
        add(request.targetUsername);
    // Writing to oneself only when one is the whole team.
    if (addresses.size() > 1)
        addresses.removeIf([this](const QString& address) {
            // Without a signed-in user, or with an empty e-mail, no address is dropped. A team of
            // the user and one other person thus gives one address, the other's.
            const std::optional<User> me = m_account.signedInUser();
            return me && !me->email.isEmpty() && me->email.compare(address, Qt::CaseInsensitive) == 0;
        });
    openMail(addresses);
}

void SimpleCollaboratorsController::emailSelectedTeam()
{
    openMail(currentOwnerUsernames());
}

// Each address is encoded on its own, so that none can add a recipient, a header or a body.
void SimpleCollaboratorsController::openMail(const QStringList& addresses)
{
    if (addresses.isEmpty())
        return;
    QByteArrayList encoded;
    // "@" is left as it is, while ",", "?" and "&" become %2C, %3F and %26. The commas that join
    // the list below are therefore the only separators in it.
    for (const QString& address : addresses)
        encoded.append(QUrl::toPercentEncoding(address, "@"));
    // The text is encoded already, so it is parsed as it stands; StrictMode does not repair it.
    m_openUrl(QUrl::fromEncoded("mailto:" + encoded.join(','), QUrl::StrictMode));
}

void SimpleCollaboratorsController::addToFilter()
{
    if (!m_filter)
        return;
    const QList<User> selected = selectedRows();
    m_filter->setSelectedOwners(selected);
    // Read back from the filter, so that the next refreshData() compares like with like and does
    // not take this change for a new one.
    m_followedOwners = m_filter->selectedOwners();
    // Many owners can be filtered by, but only one person for delegation: the topmost selected
    // row. An empty selection clears both settings.
    m_filter->setDelegatedTo(selected.isEmpty() ? std::nullopt : std::optional<User>(selected.first()));
    m_filter->updateFilters();
}

// ---- The share-project menu ----

void SimpleCollaboratorsController::rebuildShareMenu(QMenu* menu)
{
    // Without this, each opening would append its entries to those of the last.
    menu->clear();
    m_menus.buildMenuForInvitingToProject(menu, m_members.project(), this);
}

void SimpleCollaboratorsController::contextMenuHelperAddOwnerByEmail(QAction*)
{
    showAddCollaboratorViewController();
}

void SimpleCollaboratorsController::contextMenuHelperAddOwner(QAction* entry)
{
    // The address comes from the entry's data and not from its label.
    if (entry)
        addOwner(entry->data().toString());
}

void SimpleCollaboratorsController::contextMenuHelperConvertToTeamProject(QAction*)
{
    TODOList* project = m_members.project();
    if (!project)
        return;
    Alert alert;
    alert.message = QStringLiteral("Converting to Team Project");
    alert.informativeText =
        QStringLiteral("All team members will be able to access this project. Do you want to continue?");
    alert.buttons = {QStringLiteral("No"), QStringLiteral("Yes")};
    // The buttons stand in the opposite order to confirmBatch(): agreement is the second one here,
    // so any other answer leaves the project unchanged.
    if (m_alerts.runModal(alert) == AlertPresenter::kSecondButton)
        project->convertToTeamProject();
}

// ---- Look-ups ----

QList<User> SimpleCollaboratorsController::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& index : m_table->selectionModel()->selectedRows())
        rows.append(index.row());
    // Puts the people in table order whatever order they were selected in. addToFilter() depends
    // on this when it takes the first as the topmost row, and confirmBatch() names and handles
    // people in the same order.
    std::sort(rows.begin(), rows.end());
    QList<User> users;
    for (int row : std::as_const(rows))
        users.append(m_model.rows().at(row));
    return users;
}

QStringList SimpleCollaboratorsController::currentOwnerUsernames() const
{
    // The result holds the email field of the selected people, not their username, and is empty
    // when nothing is selected.
    return emailsOf(selectedRows());
}

std::optional<User> SimpleCollaboratorsController::findUserWithEmail(const QString& email) const
{
    // The match is exact, including case, and the first matching row wins. Only listed rows are
    // searched, so the result depends on the mode shown.
    for (const User& row : m_model.rows())
        if (row.email == email)
            return row;
    return std::nullopt;
}

std::optional<SharingRequest> SimpleCollaboratorsController::findRequestWithTargetUser(const QString& email) const
{
    return m_members.findRequestWithTargetUser(email);
}
