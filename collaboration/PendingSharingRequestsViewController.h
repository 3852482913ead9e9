#pragma once

#include "collaboration/SharingRequest.h"
#include "collaboration/SharingRequestTableModel.h"

#include <QList>
#include <QWidget>

#include <functional>

class CollaborationManager;
class MainWindowSelection;
class QProgressBar;
class QPushButton;
class QTableView;
class QXNotificationManager;
class QXRestManager;

// The invitations to other people's projects that wait for the signed-in user's answer. The main
// window shows this panel in a popover after reloading it. Accepting an invitation makes the
// server add the user to the project; the panel then downloads the project with its items and has
// the main window select it. The list changes only by reloads: a completed reload replaces it, a
// failed one empties it, and while one runs every further reload request is ignored. An answer
// changes the row's status in place until the reload that follows the server's reply.
class PendingSharingRequestsViewController : public QWidget
{
    Q_OBJECT
public:
    using Run = std::function<void(const QList<SharingRequest>& requests)>;

    PendingSharingRequestsViewController(CollaborationManager& collaboration, QXRestManager& rest,
                                         QWidget* parent = nullptr);

    // Who withdraws the notification of an answered invitation, and who selects a downloaded
    // project; each may be absent.
    void setNotificationManager(QXNotificationManager* notifications) { m_notifications = notifications; }
    void setMainWindow(MainWindowSelection* mainWindow) { m_mainWindow = mainWindow; }

    QTableView* table() const { return m_table; }
    const QList<SharingRequest>& requests() const { return m_model.requests(); }
    bool isReloading() const { return m_reloading; }

    // Loads the invitations addressed to the signed-in user, unless a reload runs or, unforced,
    // the list holds some already. `run` gets the new list (empty after a failure), and is called
    // only when a reload took place.
    void reloadAll(bool force, Run run = {});

    void acceptSharingRequest(const SharingRequest& request);
    void rejectSharingRequest(const SharingRequest& request);
    // The request of a clicked row, when the row is listed.
    void acceptRequest(int clickedRow);
    void rejectRequest(int clickedRow);
    // Every selected request in selection order, then the popover is asked to close.
    void acceptSelected();
    void rejectSelected();
    // The first listed request with this identifier; nothing when none is listed.
    void acceptRequestWithIdentifier(qint64 identifier);
    // Fetches the request's project with its items and has the main window select it.
    void downloadProjectForSharingRequest(const SharingRequest& request);

    void showProgress();
    void hideProgress();

Q_SIGNALS:
    // The popover that shows the panel should close.
    void dismissRequested();

protected:
    void changeEvent(QEvent* event) override;

private:
    // Makes the table wide enough for every column's title and values at the current text size;
    // the popover takes its width from the panel.
    void fitTableToColumns();
    // Takes a copy: the request may be a row that the answer changes.
    void answer(SharingRequest request, const QString& status);
    void answerSelected(const QString& status);
    void cellClicked(const QModelIndex& index);

    CollaborationManager& m_collaboration;
    QXRestManager& m_rest;
    QXNotificationManager* m_notifications = nullptr;
    MainWindowSelection* m_mainWindow = nullptr;
    SharingRequestTableModel m_model;
    bool m_reloading = false;
    QTableView* m_table = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_acceptButton = nullptr;
    QPushButton* m_rejectButton = nullptr;
};
