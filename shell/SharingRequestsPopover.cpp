/*
 * Checks for pending invitations and shows them in a popover that is built on demand. The popover
 * and panel are made together, so a null panel means neither exists yet; the window and
 * notification manager set before then are kept and handed over on creation. Model resets in the
 * panel update the count and signal it, whether or not the popover is then shown.
 */
#include "shell/SharingRequestsPopover.h"

#include "collaboration/PendingSharingRequestsViewController.h"
#include "platform/widgets/AlertPresenter.h"
#include "platform/widgets/Popover.h"

#include <QTableView>

SharingRequestsPopover::SharingRequestsPopover(CollaborationManager& collaboration, QXRestManager& rest,
                                               AlertPresenter& alerts, QObject* parent)
    : SharingRequestsPanel(parent), m_collaboration(collaboration), m_rest(rest), m_alerts(alerts)
{
}

void SharingRequestsPopover::makePopover()
{
    // Every entry point that needs the panel calls this, so a second call must neither build
    // another popover nor connect the model twice.
    if (m_popover)
        return;
    m_popover = new Popover;
    m_panel = new PendingSharingRequestsViewController(m_collaboration, m_rest);
    m_panel->setMainWindow(m_mainWindow);
    m_panel->setNotificationManager(m_notifications);
    m_popover->setObjectName(QStringLiteral("sharingRequestsPopover"));
    m_panel->setAccessibleName(QStringLiteral("Pending Invitations"));
    m_popover->setContentWidget(m_panel);
    connect(m_panel, &PendingSharingRequestsViewController::dismissRequested, m_popover, &Popover::close);
    // Every reload counts, also the one that follows an answer: the strip goes with the last invitation.
    connect(m_panel->table()->model(), &QAbstractItemModel::modelReset, this, [this] {
        m_pendingCount = int(m_panel->requests().size());
        Q_EMIT pendingCountChanged(m_pendingCount);
    });
}

SharingRequestsPopover::~SharingRequestsPopover()
{
    // Made without a parent, so it is deleted here, and its panel with it; null when nothing was
    // ever checked.
    delete m_popover;
}

PendingSharingRequestsViewController& SharingRequestsPopover::panel()
{
    makePopover();
    return *m_panel;
}

Popover& SharingRequestsPopover::popover()
{
    makePopover();
    return *m_popover;
}

void SharingRequestsPopover::setMainWindow(MainWindowSelection* mainWindow)
{
    m_mainWindow = mainWindow;
    // Before the panel exists the stored pointer is enough, since makePopover() passes it on.
    if (m_panel)
        m_panel->setMainWindow(mainWindow);
}

void SharingRequestsPopover::setNotificationManager(QXNotificationManager* notifications)
{
    m_notifications = notifications;
    if (m_panel)
        m_panel->setNotificationManager(notifications);
}

int SharingRequestsPopover::pendingCount() const
{
    return m_pendingCount;
}

void SharingRequestsPopover::showPendingRequests(QWidget* anchor, bool reportOnlyIfNew, bool reportIfEmpty)
{
    makePopover();
    if (m_popover->isShown())
        m_popover->close();
    // Taken before the reload, which replaces the list, so that the answer can be compared with
    // what was listed earlier.
    const qsizetype listed = m_panel->requests().size();
    const QPointer<QWidget> shownAt(anchor);
    // The answer may arrive after the anchor or this object is gone, hence the guarded pointers
    // instead of a captured this.
    const QPointer<SharingRequestsPopover> self(this);
    m_panel->reloadAll(true, [self, shownAt, listed, reportOnlyIfNew, reportIfEmpty](const QList<SharingRequest>& requests) {
        if (!self)
            return;
        if (requests.isEmpty()) {
            if (reportIfEmpty) {
                Alert alert;
                alert.style = Alert::Style::Warning;
                alert.message = QStringLiteral("No new projects are currently shared with you");
                alert.buttons = {QStringLiteral("OK")};
                self->m_alerts.runModal(alert);
            }
            return;
        }
        // Compared by number: with 2 listed before, an answer of 2 stays silent and an answer of 3
        // opens the popover.
        if (reportOnlyIfNew && requests.size() == listed)
            return;
        // Without its anchor the popover has no place to open; the count has its own path through
        // the model reset.
        if (shownAt)
            self->m_popover->showRelativeTo(shownAt->rect(), shownAt, Qt::BottomEdge);
    });
}

void SharingRequestsPopover::acceptRequestWithIdentifier(qint64 identifier)
{
    // Nothing is listed before the first check.
    if (m_panel)
        m_panel->acceptRequestWithIdentifier(identifier);
}
