#pragma once

#include "platform/ObjectHandle.h"

#include "ui/lists/RestoreSheet.h"

#include <QList>

#include <functional>

class AlertPresenter;
class ObjectContext;
class Scheduler;
class TODOList;

// The sheet that brings back projects: every project whose state is above 0 (deleted for everybody,
// deleted or left, or whose creation was cancelled), by name. "Restore" gives each marked project
// and its items new identifiers, so that they upload as new objects, makes the project active
// again, selects it a second later and offers to restore its trashed items too. "Clear" removes
// every listed project from this computer's store after a question; nothing is sent.
class UndeleteProjectViewController : public RestoreSheet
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
    void clearUndeleteCandidates() override;
    QList<TODOList*> projects() const;

    // The project and its items get new identifiers, the project state 0, the items keep theirs.
    // Returns how many of its items are trashed or deleted.
    int undeleteProject(TODOList* project);
    // Its trashed and deleted items get new identifiers and state 0.
    static void undeleteTrashedItemsInProject(TODOList* project);
    static int countActiveItems(const TODOList* project);

    void undeleteAndClose() override;
    void clearAll() override;
    // Ends the sheet (code 0) and forgets the candidates.
    void closeSheet() override;
    // The sheet became the active window again: the list is read anew, unless a restore is asking
    // its questions.
    void windowDidBecomeKey();

protected:
    void changeEvent(QEvent* event) override;

private:
    Services m_services;
    QList<ObjectHandle<TODOList>> m_projects;
    bool m_undeleting = false;
};
