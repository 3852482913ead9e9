#pragma once

#include "webapps/HostedPageController.h"

#include <QSet>
#include <QString>

// The reports dashboard: a page that turns the projects of the project list, their open and
// completed items and the user's collaborators into reports. The page gets its data after every
// load and whenever the set of listed projects changed since the last delivery it took; changes
// inside the same projects reach it with its next load. It prints as it is shown.
class ReportsViewController : public HostedPageController
{
    Q_OBJECT
public:
    explicit ReportsViewController(const EmbeddedPageServices& services, QWidget* parent = nullptr);

    // Shown by the main window: delivers when the listed projects changed (forced: loads anew).
    void refreshReports(bool force = false);
    void printReport();
    // The sync server's reports page in the web browser, for the window's View menu and the button
    // above the page; both say when the browser could not be opened, since a command that silently
    // does nothing leaves the person waiting for a browser that never comes.
    void openReportWebPage();

    // The object URIs of the projects whose data the page holds.
    const QSet<QString>& loadedProjects() const { return m_loadedProjects; }

protected:
    void handOverUser(std::function<void()> next) override;
    void deliverData() override { refreshForProjects(); }
    void willLoadPage() override { m_loadedProjects.clear(); }

private:
    void refreshForProjects();
    QUrl reportsPageUrl() const;

    QSet<QString> m_loadedProjects;
};
