#include "shell/SharingRequestsPopover.h"

#include "collaboration/PendingSharingRequestsViewController.h"
#include "platform/widgets/AlertPresenter.h"
#include "platform/widgets/Popover.h"

SharingRequestsPopover::SharingRequestsPopover(CollaborationManager& collaboration, QXRestManager& rest,
                                               AlertPresenter& alerts, QObject* parent)
    : SharingRequestsPanel(parent), m_alerts(alerts), m_popover(new Popover),
      m_panel(new PendingSharingRequestsViewController(collaboration, rest))
{
    m_popover->setObjectName(QStringLiteral("sharingRequestsPopover"));
    m_panel->setAccessibleName(QStringLiteral("Pending Invitations"));
    m_popover->setContentWidget(m_panel);
    connect(m_panel, &PendingSharingRequestsViewController::dismissRequested, m_popover, &Popover::close);
}

SharingRequestsPopover::~SharingRequestsPopover()
{
    delete m_popover;
}

int SharingRequestsPopover::pendingCount() const
{
    return m_pendingCount;
}

void SharingRequestsPopover::showPendingRequests(QWidget* anchor, bool reportOnlyIfNew, bool reportIfEmpty)
{
    if (m_popover->isShown())
        m_popover->close();
    const qsizetype listed = m_panel->requests().size();
    const QPointer<QWidget> shownAt(anchor);
    const QPointer<SharingRequestsPopover> self(this);
    m_panel->reloadAll(true, [self, shownAt, listed, reportOnlyIfNew, reportIfEmpty](const QList<SharingRequest>& requests) {
        if (!self)
            return;
        self->m_pendingCount = int(requests.size());
        Q_EMIT self->pendingCountChanged(self->m_pendingCount);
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
        if (reportOnlyIfNew && requests.size() == listed)
            return;
        if (shownAt)
            self->m_popover->showRelativeTo(shownAt->rect(), shownAt, Qt::BottomEdge);
    });
}

void SharingRequestsPopover::acceptRequestWithIdentifier(qint64 identifier)
{
    m_panel->acceptRequestWithIdentifier(identifier);
}
