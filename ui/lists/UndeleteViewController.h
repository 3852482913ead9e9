#pragma once

#include "platform/ObjectHandle.h"

#include "ui/lists/RestoreSheet.h"

#include <QList>
#include <QSet>

#include <functional>

class QXRestManager;
class TODOItem;
class TODOList;

// The sheet that brings back trashed and deleted items (states 2 and 3) of the selected project.
// Every click on a row marks or unmarks it; "Restore" gives each marked item new identifiers and
// state 0 in its quadrant, so that it uploads as a new item. "Clear" ends every listed item for
// good: one the server never had leaves the store at once; one it knows is sent in the deleted
// state (3) and leaves the store once the server has it. A clear the server did not take (offline,
// refused) leaves the item listed, so that it can be cleared again.
class UndeleteViewController : public RestoreSheet
{
    Q_OBJECT
public:
    struct Services
    {
        std::function<TODOList*()> selectedProject;
        QXRestManager* rest = nullptr; // sends the cleared items the server knows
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
    void clearItem(TODOItem* item);
    void clearEnded(const ObjectHandle<TODOItem>& item, bool onServer);

    Services m_services;
    QList<ObjectHandle<TODOItem>> m_items;
    // Cleared items on their way to the server: no longer listed.
    QSet<ObjectHandle<TODOItem>> m_clearing;
};
