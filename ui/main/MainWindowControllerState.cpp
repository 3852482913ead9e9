// The window's state as the other parts see it: panel flags, the active quadrant, counts, whether
// objects can be linked, and the invitations.
#include "ui/main/MainWindowController.h"

#include "exchange/PrintDialogController.h"
#include "model/MyDocument.h"
#include "model/Overdue.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "model/User.h"
#include "platform/UserDefaults.h"
#include "platform/widgets/AlertPresenter.h"
#include "platform/widgets/ArrayController.h"
#include "sync/AccountManager.h"
#include "ui/main/ClickableTextField.h"
#include "ui/main/ProjectInspector.h"
#include "ui/main/ItemFilter.h"
#include "ui/main/ItemPanel.h"
#include "ui/main/ProjectListView.h"
#include "ui/main/QuadrantsView.h"
#include "ui/main/SharingRequestsPanel.h"

#include <QLabel>


// ---- Panel flags ------------------------------------------------------------------------------------

bool MainWindowController::isShowingProjects() const
{
    return m_services.defaults->boolValue(kShowingProjects);
}

// The setting and the button go together: the button that opens the projects shows just while the
// panel is hidden.
void MainWindowController::setShowingProjects(bool showing)
{
    m_services.defaults->setValue(kShowingProjects, showing);
    if (showing)
        hideOpenProjectsButton();
    else
        showOpenProjectsButton();
}

bool MainWindowController::isShowingDetail() const
{
    return m_services.defaults->boolValue(kShowingDetail);
}

void MainWindowController::setShowingDetail(bool showing)
{
    m_services.defaults->setValue(kShowingDetail, showing);
}

bool MainWindowController::isShowingFeed() const
{
    return m_services.defaults->boolValue(kShowingFeed);
}

void MainWindowController::setShowingFeed(bool showing)
{
    m_services.defaults->setValue(kShowingFeed, showing);
}

// ---- Active quadrant -------------------------------------------------------------------------------

void MainWindowController::setActiveQuadrant(int quadrant)
{
    // The number is kept even when it is out of range, such as -1: the detail panel then gets no
    // list and no quadrant takes the focus. showQuadrants and showTotalView fall back to quadrant
    // 0 when they find such a value.
    m_activeQuadrant = quadrant;
    const bool inRange = quadrant >= 0 && quadrant <= 3;
    representController(inRange ? controllerForQuadrant(quadrant) : nullptr);
    if (inRange)
        m_quadrants->focusQuadrant(quadrant);
    updateAddMenus();
}

// ---- Counts ------------------------------------------------------------------------------------------

MainWindowController::OpenItemCounts MainWindowController::countOpenItems() const
{
    // Without a user, overdue items count whoever owns them. That is so when the collaboration
    // hook is unset or answers false, when nobody is signed in, and when the signed-in user has an
    // empty email.
    std::optional<User> user;
    if (m_services.hasCollaboration && m_services.hasCollaboration())
        user = m_services.account->signedInUser();
    if (user && user->email.isEmpty())
        user.reset();
    OpenItemCounts counts;
    const OverdueCutoff cutoff;
    for (TODOList* project : getAllProjects()) {
        for (TODOItem* item : project->contains()) {
            if (item->isDeleted() || item->state() != 0)
                continue;
            ++counts.open;
            // Overdue items are part of the open ones, and the owner narrows only the overdue
            // count. With 5 open items, 2 of them overdue and one of those owned by somebody else,
            // a signed-in user gets 5 open and 1 overdue.
            if (cutoff.isOverdue(*item) && (!user || item->ownerUsername() == user->username))
                ++counts.overdue;
        }
    }
    return counts;
}

qint64 MainWindowController::totalNumberOfLists() const
{
    return m_projectList->numProjects();
}

void MainWindowController::updateProjectCounts()
{
    // Without a document the label keeps its last text.
    if (!m_services.document)
        return;
    const qint64 projects = totalNumberOfLists();
    const OpenItemCounts items = countOpenItems();
    // The singular is for exactly 1, so zero reads "0 projects, 0 open items". The overdue part is
    // left out at zero; 1 project with 3 open items, 2 of them late, gives "1 project, 3 open
    // items, 2 overdue".
    QString text = projects == 1 ? QStringLiteral("1 project") : QStringLiteral("%1 projects").arg(projects);
    text += items.open == 1 ? QStringLiteral(", 1 open item") : QStringLiteral(", %1 open items").arg(items.open);
    if (items.overdue > 0)
        text += QStringLiteral(", %1 overdue").arg(items.overdue);
    m_projectCounts->setText(text);
}

// An empty text takes the message away. The label gets the size the quadrants have at the time of
// the call; nothing here follows a later resize.
void MainWindowController::setNoQuadrantsMessageLabel(const QString& text)
{
    m_fetchingMessage = text;
    m_noQuadrantsMessage->setText(text);
    m_noQuadrantsMessage->setGeometry(m_quadrants->widget()->rect());
    m_noQuadrantsMessage->setVisible(!text.isEmpty());
    m_noQuadrantsMessage->raise();
}

// ---- Links, help project, invitations, print options ------------------------------------------------

bool MainWindowController::checkProjectIsLinkable(TODOList* project, const QString& retry)
{
    // A null project is refused without an alert; only a project that exists but has no valid id
    // yet is explained to the user.
    if (!project)
        return false;
    if (project->isValidUniID())
        return true;
    Alert alert;
    alert.message = tr("Unsynced project");
    alert.informativeText = tr("This project is not synced yet. Please make sure that you are signed in, and that the "
                               "project has synced to our server. %1")
                                .arg(retry.isEmpty() ? tr("Then try again.") : retry);
    alert.buttons = {QStringLiteral("OK")};
    m_services.alerts->runModal(alert);
    return false;
}

bool MainWindowController::checkItemIsLinkable(TODOItem* item)
{
    if (!item)
        return false;
    if (item->isValidUniID())
        return true;
    Alert alert;
    alert.message = tr("Unsynced item");
    alert.informativeText = tr("This item is not synced yet. Please make sure that you are signed in, and that the "
                               "item has synced. Then try again.");
    alert.buttons = {QStringLiteral("OK")};
    m_services.alerts->runModal(alert);
    return false;
}

bool MainWindowController::shouldDownloadHelpList() const
{
    // An onboarding window that was not made yet counts as not visible, so the download is
    // allowed.
    return !(m_onboardingWindow && m_onboardingWindow->isVisible());
}

void MainWindowController::checkForSharingRequests(QWidget* sender)
{
    // Without a sender the shared alert view is passed in its place, and the last argument tells
    // the two cases apart.
    m_sharingRequests->showPendingRequests(sender ? sender : static_cast<QWidget*>(m_sharedAlertView), false,
                                           sender != nullptr);
}

void MainWindowController::checkForSharingRequestsForTimer()
{
    m_sharingRequests->showPendingRequests(nullptr, true, false);
}

void MainWindowController::reloadCollaboratorsForCurrentProject()
{
    m_projectInspector->reloadCollaborators();
}

PrintDialogController* MainWindowController::getPrintDialogController()
{
    // Made at the first call and kept, so later calls get the same controller.
    if (!m_printDialogController)
        m_printDialogController = new PrintDialogController(*m_services.defaults, this);
    return m_printDialogController;
}
