#pragma once

#include "model/TODOList.h"
#include "platform/ObjectHandle.h"
#include "webapps/HostedPageController.h"

#include <QHash>
#include <QPointer>
#include <QVariantMap>

class QNetworkReply;
class TODOItem;
class TODOList;
struct Notification;

// A Gantt chart of items: of one project (mode 0, the represented project) or of every project the
// project list shows (mode 1). The chart edits and adds items, which go to the store, and follows
// the sync engine's merges so that it stays current. Its PDF is rendered by the sync server and
// downloaded from there, with the session's cookies, into a file the user picks.
class GanttViewController : public HostedPageController
{
    Q_OBJECT
public:
    enum Mode : quint32 { ProjectMode = 0, GlobalMode = 1 };

    explicit GanttViewController(const EmbeddedPageServices& services, QWidget* parent = nullptr);
    ~GanttViewController() override;

    quint32 mode() const { return m_mode; }
    // Does not draw: the main window refreshes or sets the project next.
    void setMode(quint32 mode) { m_mode = mode; }
    void setRepresentedObject(TODOList* project);
    TODOList* representedObject() const { return m_project.get(); }

    void refreshGantt();
    void refresh() { refreshGantt(); }
    // The page adds an item in the quadrant of the shown project; nothing in the global chart.
    void createNewItemInQuadrant(int quadrant);
    // Downloads the chart's PDF, only from the sync server's own address.
    void getPDFGantt(const QUrl& url);

protected:
    void deliverData() override { refreshGantt(); }
    bool followPageLink(const QUrl& url) override;
    void scriptMessage(const QString& name, const QString& body) override;

private:
    void projectUpdater(const Notification& notification);
    void itemUpdater(const Notification& notification);
    void downloadFinished(QNetworkReply* reply);
    void selectItem(TODOItem* item, bool again);

    quint32 m_mode = ProjectMode;
    ObjectHandle<TODOList> m_project;
    QPointer<QNetworkReply> m_download;
    // What the last merges looked like: a project's properties by id, and the item version and
    // time that last refreshed the project chart.
    QHash<qint64, QVariantMap> m_projectProperties;
    qint64 m_lastVersion = -1;
    qint64 m_lastTimestamp = -1;
};
