#pragma once

#include "ui/main/SharingRequestsPanel.h"

#include <QPointer>

class AlertPresenter;
class CollaborationManager;
class MainWindowSelection;
class PendingSharingRequestsViewController;
class Popover;
class QXNotificationManager;
class QXRestManager;

// The main window's invitations: the pending sharing requests panel, shown in a popover next to
// the control that asked for it after each reload. The count of listed invitations uncovers the
// window's invitations strip; it follows every reload of the panel, also those after an answer.
// The popover and its panel are made at their first use (the first check, which is never before
// the window is drawn): until then nothing is listed and the count is 0.
class SharingRequestsPopover final : public SharingRequestsPanel
{
    Q_OBJECT
public:
    SharingRequestsPopover(CollaborationManager& collaboration, QXRestManager& rest, AlertPresenter& alerts,
                           QObject* parent = nullptr);
    ~SharingRequestsPopover() override;

    PendingSharingRequestsViewController& panel();
    Popover& popover();
    // Handed on to the panel, now or when it is made.
    void setMainWindow(MainWindowSelection* mainWindow);
    void setNotificationManager(QXNotificationManager* notifications);

    int pendingCount() const override;
    void showPendingRequests(QWidget* anchor, bool reportOnlyIfNew, bool reportIfEmpty) override;
    void acceptRequestWithIdentifier(qint64 identifier) override;

private:
    void makePopover();

    CollaborationManager& m_collaboration;
    QXRestManager& m_rest;
    AlertPresenter& m_alerts;
    MainWindowSelection* m_mainWindow = nullptr;
    QXNotificationManager* m_notifications = nullptr;
    Popover* m_popover = nullptr;                            // owns the panel
    PendingSharingRequestsViewController* m_panel = nullptr;
    int m_pendingCount = 0; // listed by the panel's last reload
};
