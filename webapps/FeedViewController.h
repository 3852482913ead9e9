#pragma once

#include "model/TODOList.h"
#include "platform/ObjectHandle.h"
#include "webapps/EmbeddedPageServices.h"
#include "webapps/EmbeddedPageView.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

class ScheduledTimer;
class TODOList;

// The activity feed beside the main window: the feed page, which loads and draws the comments of
// the list it is told itself. Mode 0 shows every comment, 1 those of the shown project, 2 those of
// the items the user follows. The sync engine's merges mark the feed for a refresh, which happens
// at most every 5 seconds; picking an entry selects its item or project in the main window.
class FeedViewController : public QWidget
{
    Q_OBJECT
public:
    static const QString kFeedModeKey; // "_feedMode"
    static constexpr int kRefreshSeconds = 5;

    explicit FeedViewController(const EmbeddedPageServices& services, QWidget* parent = nullptr);
    ~FeedViewController() override;

    int mode() const { return m_mode; }
    // A different mode refreshes and is kept for the next start.
    void setMode(int mode);
    void setRepresentedObject(TODOList* project);
    TODOList* representedObject() const { return m_project.get(); }

    void refreshComments();
    void forceReload() { loadPage(); }
    void printFeed();
    bool needsToRefresh() const { return m_needsToRefresh; }
    // Online: the REST client is online and the server's collaboration switch is on.
    bool isOnline() const;

    EmbeddedPageView* webView() const { return m_webView; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QUrl feedBaseUrl() const;
    bool isFeedVisible() const;
    void catchUpWhenSeen();
    void loadPage();
    void pageDidLoad(bool ok);
    void selectObject(const QUrl& url);
    bool decideNavigation(const QUrl& url, WebNavigationType type);

    EmbeddedPageServices m_services;
    int m_mode = -1;
    ObjectHandle<TODOList> m_project;
    bool m_needsToRefresh = false;
    bool m_catchUpQueued = false;
    QString m_loadingScript;
    bool m_loading = false;
    QPointer<EmbeddedPageView> m_webView;
    std::unique_ptr<ScheduledTimer> m_refreshTimer;
};
