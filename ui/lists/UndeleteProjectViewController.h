#pragma once

#include "platform/ObjectHandle.h"

#include <QDialog>
#include <QList>

#include <functional>

class AlertPresenter;
class ObjectContext;
class QListView;
class RestoreChecklistModel;
class Scheduler;
class TODOList;

// The sheet that brings back projects: every project whose state is above 0 (deleted for everybody,
// deleted or left, or whose creation was cancelled), by name. "Restore" gives each marked project
// and its items new identifiers, so that they upload as new objects, makes the project active
// again, selects it a second later and offers to restore its trashed items too. "Clear" removes
// every listed project from this computer's store after a question; nothing is sent.
class UndeleteProjectViewController : public QDialog
{
    Q_OBJECT
public:
    struct Services
    {
        ObjectContext* context = nullptr;
        AlertPresenter* alerts = nullptr;
        Scheduler* scheduler = nullptr;
        // Shows the project in the main window.
        std::function<void(TODOList*)> selectProject;
    };

    explicit UndeleteProjectViewController(Services services, QWidget* parent = nullptr);

    void loadUndeleteCandidates();
    void clearUndeleteCandidates();
    bool isLoaded() const { return m_loaded; }
    QList<TODOList*> projects() const;

    // The project and its items get new identifiers, the project state 0, the items keep theirs.
    // Returns how many of its items are trashed or deleted.
    int undeleteProject(TODOList* project);
    // Its trashed and deleted items get new identifiers and state 0.
    static void undeleteTrashedItemsInProject(TODOList* project);
    static int countActiveItems(const TODOList* project);

    void undeleteAndClose();
    void clearAll();
    // Ends the sheet (code 0) and forgets the candidates.
    void closeSheet();
    // The sheet became the active window again: the list is read anew, unless a restore is asking
    // its questions.
    void windowDidBecomeKey();

    QListView* tableView() const { return m_tableView; }
    RestoreChecklistModel* checklist() const { return m_checklist; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void rowClicked(int row);

    Services m_services;
    QList<ObjectHandle<TODOList>> m_projects;
    bool m_loaded = false;
    bool m_undeleting = false;
    RestoreChecklistModel* m_checklist = nullptr;
    QListView* m_tableView = nullptr;
};
