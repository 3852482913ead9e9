#pragma once

#include "collaboration/CollaboratorTableModel.h"
#include "collaboration/ContextMenuHelper.h"
#include "collaboration/ProjectMembers.h"
#include "collaboration/SharingRequest.h"
#include "collaboration/Timing.h"
#include "model/TODOList.h"
#include "model/User.h"
#include "platform/widgets/AlertDialog.h"
#include "sync/SyncError.h"

#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class AccountManager;
class AlertPresenter;
class CollaborationManager;
class MembersFilter;
class QComboBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QTableView;
class QToolButton;
class QXRestManager;
class UserDefaults;

// The project members panel: the people of the shown project (its members and the people with a
// pending invitation) and, in the wider mode, every collaborator of the signed-in user's account.
// From it the user invites a person by e-mail, withdraws an invitation, takes a member out of the
// project, e-mails the team or the chosen people, converts the project into a team project and
// narrows the item filter to the chosen people. What it lists and the requests it sends are
// ProjectMembers'; the panel holds the widgets, the rows and their selection.
//
// Whoever shows the panel hands it the shown project (setProject). Main thread only.
class SimpleCollaboratorsController : public QWidget, public ContextMenuHelperInvitingProjectDelegate
{
    Q_OBJECT
    Q_PROPERTY(bool suggestAddMoreCollaborators READ suggestAddMoreCollaborators NOTIFY suggestAddMoreCollaboratorsChanged)
public:
    // Members and pending invitations (the mode at start), or the account's other collaborators too.
    enum Mode { AllCollaboratorsMode = 0, MembersMode = 1 };

    static constexpr std::chrono::milliseconds kAvatarRebuildDelay{2500};
    // Batch invitations and removals leave this far apart.
    static constexpr std::chrono::seconds kBatchSpacing{1};

    SimpleCollaboratorsController(CollaborationManager& collaboration, QXRestManager& rest, AccountManager& account,
                                  AlertPresenter& alerts, UserDefaults& defaults, const Timing& timing,
                                  QWidget* parent = nullptr);

    // The program's item filter (none: the panel's selection is its own).
    void setFilterController(MembersFilter* filter) { m_filter = filter; }
    // Opens mailto links; the desktop's mail program unless a test sets another.
    void setUrlOpener(std::function<bool(const QUrl&)> opener) { m_openUrl = std::move(opener); }
    // While the program is quitting the busy indicator is left alone.
    void setTerminating(std::function<bool()> terminating) { m_terminating = std::move(terminating); }

    // ---- The shown project ----
    TODOList* project() const;
    // Loads the project's people unless it is the shown one already and `force` is not set. A
    // project that changed while another was shown is loaded with force.
    void setProject(TODOList* project, bool force = false);
    // The project loop reports a changed project: loaded now when shown, else when next shown.
    void refreshProject(TODOList* project);
    void refresh();
    void forceRefresh();
    // Loads run only while the panel is showing; showing it again loads.
    void setPanelVisible(bool visible);
    int mode() const { return m_mode; }
    void setMode(int mode);

    // ---- Loading and listing ----
    // Rebuilds the rows from the collaborators, members and pending invitations held now.
    void refreshData();
    void refreshProgressIndicator();
    // Selects exactly the rows of these people.
    void updateSelectedWithOwners(const QList<User>& owners);
    const QList<User>& rows() const { return m_model.rows(); }
    // At least one and fewer than five collaborators: the panel suggests adding more.
    bool suggestAddMoreCollaborators() const { return m_suggestAddMoreCollaborators; }
    bool isBusy() const;

    // ---- People ----
    // Invites the person to the shown project. Neither callback runs for an empty text or a
    // project that is not on the server; a refusal by the server calls `failure` without error.
    void addOwner(const QString& email, std::function<void()> success, SyncFailure failure);
    // The same, telling the welcome tutorial when the server took the invitation.
    void addOwner(const QString& email);
    // The check box of a row: invites a person not invited, withdraws a pending invitation.
    void inviteCollaborator(int clickedRow);
    // Invite or remove every selected person, after a question; one request a second.
    void inviteCollaborators();
    void removeCollaborators();
    // The e-mail prompt: "Ok" invites the address typed.
    void showAddCollaboratorViewController();
    void emailAllTeam();
    void emailSelectedTeam();
    // The item filter shows the items of the selected people.
    void addToFilter();

    // ---- The share-project menu ----
    void contextMenuHelperAddOwnerByEmail(QAction* entry) override;
    void contextMenuHelperAddOwner(QAction* entry) override;
    void contextMenuHelperConvertToTeamProject(QAction* entry) override;

    // ---- Look-ups ----
    QStringList currentOwnerUsernames() const;
    std::optional<User> findUserWithEmail(const QString& email) const;
    std::optional<SharingRequest> findRequestWithTargetUser(const QString& email) const;

    // ---- Controls ----
    QTableView* table() const { return m_table; }
    QComboBox* modePopUp() const { return m_modePopUp; }
    QToolButton* addButton() const { return m_addButton; }
    QPushButton* removeButton() const { return m_removeButton; }
    QPushButton* refreshButton() const { return m_refreshButton; }
    QProgressBar* progressIndicator() const { return m_progressIndicator; }
    QLabel* offlineLabel() const { return m_offlineLabel; }
    QMenu* teamContextMenu() const { return m_teamContextMenu; }
    AlertDialog* emailAlert() const { return m_emailAlert; }

Q_SIGNALS:
    void suggestAddMoreCollaboratorsChanged(bool suggest);

private:
    void buildControls();
    void showSuggestion();
    void projectReachedServer();
    void enableButtons();
    bool teamFeaturesCheck() const;
    void confirmBatch(const QString& message, const QString& informativeFormat, bool invite);
    void openMail(const QStringList& addresses);
    void rebuildShareMenu(QMenu* menu);
    void avatarsUpdated();
    QList<User> selectedRows() const;
    bool creatorOf(const User& user) const;

    QXRestManager& m_rest;
    AccountManager& m_account;
    AlertPresenter& m_alerts;
    Timing m_timing;
    ContextMenuHelper m_menus;
    MembersFilter* m_filter = nullptr;
    // The item filter's people the rows last followed.
    QList<User> m_followedOwners;
    std::function<bool(const QUrl&)> m_openUrl;
    std::function<bool()> m_terminating;

    ProjectMembers m_members;
    int m_mode = MembersMode;
    bool m_suggestAddMoreCollaborators = false;
    bool m_avatarRebuildPending = false;

    CollaboratorTableModel m_model;
    QTableView* m_table = nullptr;
    QComboBox* m_modePopUp = nullptr;
    QToolButton* m_addButton = nullptr;
    QPushButton* m_removeButton = nullptr;
    QPushButton* m_refreshButton = nullptr;
    QProgressBar* m_progressIndicator = nullptr;
    QLabel* m_offlineLabel = nullptr;
    QLabel* m_suggestionLabel = nullptr;
    QMenu* m_teamContextMenu = nullptr;
    QPointer<AlertDialog> m_emailAlert;
};
