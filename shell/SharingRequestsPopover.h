#pragma once

#include "ui/main/SharingRequestsPanel.h"

#include <QPointer>

class AlertPresenter;
class CollaborationManager;
class PendingSharingRequestsViewController;
class Popover;
class QXRestManager;

// The main window's invitations: the pending sharing requests panel, shown in a popover next to
// the control that asked for it after each reload. The count of listed invitations uncovers the
// window's invitations strip.
class SharingRequestsPopover final : public SharingRequestsPanel
{
    Q_OBJECT
public:
    SharingRequestsPopover(CollaborationManager& collaboration, QXRestManager& rest, AlertPresenter& alerts,
                           QObject* parent = nullptr);
    ~SharingRequestsPopover() override;

    PendingSharingRequestsViewController& panel() const { return *m_panel; }
    Popover& popover() const { return *m_popover; }

    int pendingCount() const override;
    void showPendingRequests(QWidget* anchor, bool reportOnlyIfNew, bool reportIfEmpty) override;
    void acceptRequestWithIdentifier(qint64 identifier) override;

private:
    AlertPresenter& m_alerts;
    Popover* m_popover;                            // owns the panel
    PendingSharingRequestsViewController* m_panel;
    int m_pendingCount = 0; // listed by the last reload
};
