#pragma once

#include <QObject>

class QWidget;

// The invitations to projects that wait for the user's answer. While any are pending the window
// uncovers a red strip above the project list.
class SharingRequestsPanel : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual int pendingCount() const = 0;
    // Loads the incoming requests again and shows them in a popover at `anchor` (none: the list is
    // only loaded), only when new ones came when asked, and says there are none only when asked.
    virtual void showPendingRequests(QWidget* anchor, bool reportOnlyIfNew, bool reportIfEmpty) = 0;
    // Accepts the listed invitation with this identifier (a click on its notification).
    virtual void acceptRequestWithIdentifier(qint64 identifier) = 0;

Q_SIGNALS:
    void pendingCountChanged(int count);
};
