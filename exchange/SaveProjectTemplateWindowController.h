#pragma once

#include "exchange/TemplateManager.h"
#include "model/TODOList.h"
#include "platform/ObjectHandle.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class ProtoManager;

// A member of the project as the sheet lists it.
struct ProjectMember
{
    QString username;
    QString resourceURI;
};

// The sheet that saves a project as a server template: the template's name and notes, one row per
// item with its due day counted from the base day and its time of day, and the switches that make
// every item open again and that take the members along. Saving builds a one-project envelope whose
// dates are seconds from day 0 at 00:00 and uploads it. The project in the store is never changed.
// The window itself is the host's; this class holds its state and logic.
class SaveProjectTemplateWindowController : public QObject
{
    Q_OBJECT
public:
    // One row of the due-date table.
    struct DueDateRow
    {
        qint64 id = 0; // the item's local id
        QString name;
        std::optional<qint64> days;   // whole days from the base day, never below 0
        std::optional<QDateTime> hour; // its local time of day is the due time
    };

    // What the sheet asks of its window.
    class Host
    {
    public:
        virtual ~Host() = default;
        virtual void endSheet(int code) = 0;
    };

    // The project's members: success gets them, failure gets nothing.
    using OwnersFetcher = std::function<void(TODOList* project,
                                             std::function<void(const QList<ProjectMember>& members)> success,
                                             std::function<void()> failure)>;

    explicit SaveProjectTemplateWindowController(Host* host = nullptr, QObject* parent = nullptr);

    void setTemplateManager(TemplateManager* manager) { m_templateManager = manager; }
    void setConverter(ProtoManager* converter) { m_converter = converter; }
    void setOwnersFetcher(OwnersFetcher fetcher) { m_ownersFetcher = std::move(fetcher); }
    // The delay before the sheet ends after a successful upload.
    void setCloseDelay(int milliseconds) { m_closeDelayMs = milliseconds; }

    void setProject(TODOList* project);
    TODOList* templatingProject() const { return m_project; }

    QString name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    QString notes() const { return m_notes; }
    void setNotes(const QString& notes) { m_notes = notes; }
    bool markAllAsIncomplete() const { return m_markAllAsIncomplete; }
    void setMarkAllAsIncomplete(bool on) { m_markAllAsIncomplete = on; }
    bool saveOwners() const { return m_saveOwners; }
    void setSaveOwners(bool on) { m_saveOwners = on; }
    QString message() const { return m_message; }
    bool controlsEnabled() const { return m_controlsEnabled; }
    bool isBusy() const { return m_busy; }

    // Sorted by "days", largest first; rows without a due day last.
    const QList<DueDateRow>& dueDatesArray() const { return m_rows; }
    QList<DueDateRow>& dueDatesArray() { return m_rows; }
    const QList<ProjectMember>& projectOwners() const { return m_owners; }
    // "Include %lu project members in template".
    QString ownersSwitchTitle() const;

    // The project's template day (when set) or today, at local midnight.
    QDateTime templateCreationDate() const;
    QByteArray makeDataFromTemplate();

    void uploadToServer();
    void cancel();
    void clearAllDates();
    bool validate();
    void closeWithCode(int code);

Q_SIGNALS:
    void changed();

private:
    void setMessage(const QString& message);
    void sortRows();
    TemplateManager& templates() const;
    ProtoManager& converter() const;

    Host* m_host;
    QPointer<TemplateManager> m_templateManager;
    ProtoManager* m_converter = nullptr;
    OwnersFetcher m_ownersFetcher;
    int m_closeDelayMs = 1000;

    ObjectHandle<TODOList> m_project; // stays in memory while the sheet is open
    QString m_name;
    QString m_notes;
    bool m_markAllAsIncomplete = true;
    bool m_saveOwners = true;
    QString m_message;
    bool m_controlsEnabled = true;
    bool m_busy = false;
    QList<DueDateRow> m_rows;
    QList<ProjectMember> m_owners;
};
