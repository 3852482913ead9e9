#pragma once

#include <QDialog>
#include <QList>

#include <functional>

class QListView;
class QXRestManager;
class RestoreChecklistModel;
class TODOItem;
class TODOList;

// The sheet that brings back trashed and deleted items (states 2 and 3) of the selected project.
// Every click on a row marks or unmarks it; "Restore" gives each marked item new identifiers and
// state 0 in its quadrant, so that it uploads as a new item. "Clear" gives every listed item the
// deleted state (3), keeps it in its project and tells the server of those it knows.
class UndeleteViewController : public QDialog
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
    void clearUndeleteCandidates();
    bool isLoaded() const { return m_loaded; }
    const QList<TODOItem*>& items() const { return m_items; }

    // The item gets new identifiers and the state.
    static void undeleteItem(TODOItem* item, int state);

    void undeleteAndClose();
    void clearAll();
    // Ends the sheet (code 1) and forgets the candidates.
    void closeSheet();

    QListView* tableView() const { return m_tableView; }
    RestoreChecklistModel* checklist() const { return m_checklist; }

private:
    void rowClicked(int row);

    Services m_services;
    QList<TODOItem*> m_items;
    bool m_loaded = false;
    RestoreChecklistModel* m_checklist = nullptr;
    QListView* m_tableView = nullptr;
};
