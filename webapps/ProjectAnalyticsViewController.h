#pragma once

#include "model/TODOList.h"
#include "platform/ObjectHandle.h"
#include "webapps/HostedPageController.h"

class TODOList;

// The analytics of one project: a page fed with the project, its open and completed items and the
// user's collaborators. Another project delivers at once; edits to the shown project reach the
// page with its next load or an explicit refresh. An item link that asks for a new window selects
// the item in the main window instead.
class ProjectAnalyticsViewController : public HostedPageController
{
    Q_OBJECT
public:
    explicit ProjectAnalyticsViewController(const EmbeddedPageServices& services, QWidget* parent = nullptr);

    void setRepresentedObject(TODOList* project);
    TODOList* representedObject() const { return m_project.get(); }
    void refresh();

protected:
    void handOverUser(std::function<void()> next) override;
    void deliverData() override { refresh(); }
    void newWindowRequested(const QUrl& url) override;

private:
    ObjectHandle<TODOList> m_project;
};
