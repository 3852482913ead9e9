#pragma once

#include "sync/UndoRegistrationSwitch.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

class ObjectContext;
class QXRestManager;
class UndoManager;
struct ObjectChanges;

// Marks the user's changes to projects, items and reminders for upload: while the switch is on,
// every change event of the main context hands its changed projects and items to the REST
// client's edit marking, its reminders to the reminder uploader, and asks the project loop and the
// item loop to send three seconds later (each only when a project or an item of the event is
// marked). Merges switch it off through the merge bracket, so merged values are never taken for
// user edits. The main window owns the program's instance; the REST client keeps one of its own
// until then. The wait runs on the REST client's scheduler.
class ContextEditMarking : public QObject, public UndoRegistrationSwitch
{
    Q_OBJECT
public:
    ContextEditMarking(ObjectContext* context, QXRestManager* restManager, QObject* parent = nullptr);
    ~ContextEditMarking() override;

    void disableUndoRegistration() override;
    void enableUndoRegistration() override;
    bool isMarking() const { return bool(m_connection); }

    static constexpr int kSendDelayMs = 3000;

private:
    void markChanges(const ObjectChanges& changes);
    UndoManager* undoManager() const;

    QPointer<ObjectContext> m_context;
    QXRestManager* m_restManager;
    QMetaObject::Connection m_connection;
    bool m_switchedOff = false;
};
