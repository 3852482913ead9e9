#pragma once

#include "platform/ObjectHandle.h"

#include "ui/lists/RestoreSheet.h"

#include <QList>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>

class AlertPresenter;
class QXRestManager;
class TODOItem;
class TODOList;

// The sheet that brings back trashed and deleted items (states 2 and 3) of the selected project.
// Every click on a row marks or unmarks it; "Restore" gives each marked item new identifiers and
// state 0 in its quadrant, so that it uploads as a new item. "Clear" ends every listed item for
// good: one the server never had leaves the store at once; one it knows is sent in the deleted
// state (3) and leaves the store once the server has it. While the sync engine is busy with an
// item its clear waits, unlisted, and goes out once the engine is done with it. A clear the server
// did not take (offline, refused) leaves the item listed and is told in one alert per click, and a
// click on Clear sends it again at once.
class UndeleteViewController : public RestoreSheet
{
    Q_OBJECT
public:
    struct Services
    {
        std::function<TODOList*()> selectedProject;
        QXRestManager* rest = nullptr; // sends the cleared items the server knows
        AlertPresenter* alerts = nullptr; // tells of the clears the server did not take
    };

    explicit UndeleteViewController(Services services, QWidget* parent = nullptr);

    // Lists the selected project's items in states 2 and 3, by name; none without a project.
    void loadUndeleteCandidates();
    void clearUndeleteCandidates() override;
    QList<TODOItem*> items() const;

    // The item gets new identifiers and the state.
    static void undeleteItem(TODOItem* item, int state);

    void undeleteAndClose() override;
    void clearAll() override;
    // Ends the sheet (code 1) and forgets the candidates.
    void closeSheet() override;

private:
    // The clears of one click on Clear; its refusals are told together once all have ended.
    struct ClearRun
    {
        int open = 1; // the click itself counts until every clear has been started
        QStringList refused;
    };

    void clearItem(TODOItem* item, const std::shared_ptr<ClearRun>& run);
    void clearEnded(const ObjectHandle<TODOItem>& item, bool onServer);
    void clearRunEnded(const std::shared_ptr<ClearRun>& run);

    Services m_services;
    QList<ObjectHandle<TODOItem>> m_items;
    // Cleared items on their way to the server: no longer listed.
    QSet<ObjectHandle<TODOItem>> m_clearing;
};
