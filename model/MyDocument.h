#pragma once

#include "model/DataModelProtocol.h"
#include "platform/StoreFault.h"

#include <QDateTime>
#include <QObject>
#include <QPageLayout>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class PersistentStore;

// The input event being handled, as far as the save gate needs to know it.
struct InputEvent
{
    enum Type { KeyDown = 10, KeyUp = 11, FlagsChanged = 12, Other = 0 };
    Type type = Other;
    QString characters;           // ignoring modifiers
    bool commandModifier = false; // the shortcut modifier (Control on this desktop)
};

// The error a refused autosave reports.
struct DocumentError
{
    QString domain;
    int code = 0;
};

// Print settings of the document.
struct DocumentPrintSettings
{
    QPageLayout layout;
    bool fitHorizontally = true;
    bool centeredHorizontally = true;
    bool centeredVertically = true;
};

// The one persistent document of the process: the store file, its main context and the rules
// for when it may be written. The first document made is the shared one; a later one uses the
// same context and never replaces it.
class MyDocument : public QObject, public DataModelProtocol
{
    Q_OBJECT
public:
    // What the document asks of the layers above it; the program's composition root fills these in.
    struct Services
    {
        std::function<bool()> hasObjectsBeingEdited;   // the REST client's editing hold is not empty
        std::function<bool()> isFullSyncRunning;       // a full sync is running
        std::function<bool()> isMigrating;             // the shell is migrating store files
        std::function<QString()> signedInEmail;        // the signed-in user's e-mail
        std::function<std::optional<InputEvent>()> currentEvent;
        // Run in order by makeWindowControllers (converter, REST client, account manager, main window).
        std::vector<std::function<void(MyDocument&)>> windowControllerSteps;
        std::function<bool()> shouldTerminate;             // the main window's answer
        std::function<void(MyDocument&)> askTerminate;      // terminate, become an agent, or ask
    };
    static Services& services();

    enum class SaveOperation { Save, SaveAs, SaveTo, AutosaveInPlace, AutosaveElsewhere };
    static constexpr int kUserCancelledError = 3072;
    static const QString kErrorDomain;

    // Opens the store at `storePath`, creating it when missing.
    explicit MyDocument(const QString& storePath, QObject* parent = nullptr);
    ~MyDocument() override;

    static MyDocument* sharedInstance();
    static bool autosavesInPlace() { return true; }

    bool isOpen() const { return m_context != nullptr; }
    QString openError() const { return m_openError; }
    StoreFault openFault() const { return m_openFault; }
    PersistentStore* store() const;
    QString fileName() const { return m_path; }

    // DataModelProtocol
    TODOList* newProject() override;
    TODOList* newProjectToCopy(ObjectContext* context = nullptr) override;
    ItemTag* newTagWithName(const QString& name, TODOItem* item) override;
    ListTag* newTagWithName(const QString& name, TODOList* project) override;
    qint64 generateItemId() override { return drawItemId(); }
    qint64 newUniqueIdForItemInProject(TODOList* project) override { return uniqueIdForItemInProject(project); }
    TODOItem* newItemToCopy(ObjectContext* context = nullptr) override;
    TODOItem* newItemForProject(TODOList* project) override;
    TODOItem* newItemForProject(TODOList* project, int quadrant) override;
    TODOItem* newItemForProject(TODOList* project, const QString& name) override;
    TODOItem* newItemForProject(TODOList* project, const QString& name, const QString& notes) override;
    TODOItem* newItemForProject(TODOList* project, const QString& name, int quadrant) override;
    TODOItem* newItemForProject(TODOList* project, const QString& name, int quadrant, int index) override;
    ItemFile* newFileForItem(TODOItem* item) override;
    ItemReminder* newReminderForItem(TODOItem* item) override;

    QList<TODOList*> getAllProjectsWithFilter(const Predicate& filter, ObjectContext* context = nullptr) override;
    QList<TODOItem*> getAllItemsForTODOList(TODOList* project, const Predicate& filter,
                                            ObjectContext* context = nullptr) override;
    QList<ItemFile*> getAllFilesForTODOItem(TODOItem* item, ObjectContext* context = nullptr) override;
    QList<ItemReminder*> getAllReminderForTODOItem(TODOItem* item, ObjectContext* context = nullptr) override;
    static FetchRequest fetchRequestOfItemsInProject(TODOList* project, const Predicate& filter);
    quint64 countItemsForProject(TODOList* project, const Predicate& filter, ObjectContext* context = nullptr,
                                 qint64 limit = 0) override;
    bool hasItemsProject(TODOList* project, const Predicate& filter, ObjectContext* context = nullptr) override;
    std::optional<QList<TODOItem*>> itemsWithProperties(const QStringList& properties, TODOList* project,
                                                        const Predicate& filter,
                                                        ObjectContext* context = nullptr) override;
    // Saves when the gate allows and there are changes; a failure is logged and the changes stay.
    // True only when nothing is left unsaved.
    bool saveContext() override;
    // Why saves fail now: None while they succeed. From the first failed save to the next one
    // that succeeds, autosave tries again after ever longer waits.
    StoreFault saveFault() const { return m_saveFault; }
    // The objects whose changes the last save could not write.
    int unsavedChangeCount() const;

    const ObjectModel& managedObjectModel() const override;
    ObjectContext* managedObjectContext() const override { return m_context; }

    // A random item id in 0..2147483639, and one that no item of the project has.
    static qint64 drawItemId();
    static qint64 uniqueIdForItemInProject(TODOList* project);

    bool isUserTyping() const;
    bool canBeSaved() const;
    // The document save: autosaves in place pass the gate first; every other save goes ahead.
    void saveToURL(SaveOperation operation, const std::function<void(std::optional<DocumentError>)>& completion);
    // How long after a change the autosave runs; while saves fail, the wait doubles with every
    // failure up to kLongestRetryDelayMs.
    void setAutosaveDelay(int milliseconds) { m_autosaveDelay = milliseconds; }
    static constexpr int kLongestRetryDelayMs = 60 * 1000;
    // When the next autosave runs, in milliseconds from its scheduling; -1 when none is scheduled.
    int scheduledAutosaveDelay() const { return m_autosaveTimer.isActive() ? m_autosaveTimer.interval() : -1; }

    void makeWindowControllers();
    // Asks the main window whether the program may quit, tells the caller, then lets the main
    // window terminate, become an agent or ask.
    void canCloseDocument(const std::function<void(MyDocument*, bool shouldClose, void* contextInfo)>& callback,
                          void* contextInfo);
    void presentError(const QString& operation, const QString& error);
    QString willPresentError(const QString& error);

    QString displayName() const { return QStringLiteral("Quexel"); }
    QDateTime fileModificationDate() const;
    DocumentPrintSettings printInfo() const;

Q_SIGNALS:
    // Every failed write of the store.
    void saveFailed(StoreFault fault, const QString& error);
    // saveFault() changed: saves began to fail, fail for another reason, or work again.
    void saveFaultChanged();

private:
    TODOItem* newDefaultItemForProjectWithoutAdding(TODOList* project);
    TODOItem* finishNewItem(TODOItem* item, TODOList* project);
    ObjectContext* contextOr(ObjectContext* context) const { return context ? context : m_context; }
    bool writeContext(QString* error);
    void scheduleAutosave();
    int retryDelay() const;

    QString m_path;
    QString m_openError;
    StoreFault m_openFault = StoreFault::None;
    StoreFault m_saveFault = StoreFault::None;
    int m_failedSaves = 0; // in a row
    int m_autosaveDelay = 5000;
    std::shared_ptr<ObjectContext> m_sharedContext;
    ObjectContext* m_context = nullptr;
    QTimer m_autosaveTimer;
};
