#pragma once

#include "platform/EntityDescription.h"
#include "platform/StoreFault.h"

#include <QHash>
#include <QString>

#include <map>
#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
class ManagedObject;
class ObjectContext;
struct ObjectChanges;

// The SQLite file behind an object context. One table per entity (an integer primary key
// "Z_PK", a column per attribute and per to-one relationship), one join table per many-to-many
// pair. Opening adds what an older schema lacks (tables, columns) in place; a file that fails
// SQLite's quick check, or holds no table at all, is moved aside, never deleted, and a new store
// takes its place. Every write first makes sure that the file at the path is still the one opened.
class PersistentStore
{
public:
    enum class OpenOutcome { Opened, Created, ReplacedDamaged };

    ~PersistentStore();
    PersistentStore(const PersistentStore&) = delete;
    PersistentStore& operator=(const PersistentStore&) = delete;

    // Opens or creates the store at `path`. Returns nothing (with the reason and its fault) when
    // the file cannot be opened or created at all; a store it began to create is then removed.
    static std::shared_ptr<PersistentStore> open(const QString& path, const ObjectModel& model,
                                                 QString* error = nullptr, StoreFault* fault = nullptr);
    // A second, read-only connection to an existing store (for work on another thread).
    static std::shared_ptr<PersistentStore> openReadOnly(const QString& path, const ObjectModel& model,
                                                         QString* error = nullptr);

    const QString& path() const { return m_path; }
    const ObjectModel& model() const { return m_model; }
    // The store's own identifier, part of every object-ID URI.
    const QString& identifier() const { return m_identifier; }
    OpenOutcome outcome() const { return m_outcome; }
    // Where a damaged file was moved to (ReplacedDamaged only).
    const QString& damagedCopyPath() const { return m_damagedCopyPath; }
    bool isReadOnly() const { return m_readOnly; }
    // Why the last save failed; None after a successful one.
    StoreFault lastSaveFault() const { return m_lastFault; }
    sqlite3* handle() const { return m_db; }

private:
    friend class ObjectContext;

    PersistentStore(QString path, const ObjectModel& model, bool readOnly);
    // Gives the store and the log and shared-memory files beside it the owner-only mode.
    static void mendPermissions(const QString& path);
    static void removeStoreFiles(const QString& path);
    static bool createStoreFile(const QString& path, const ObjectModel& model, QString* error, StoreFault& fault);
    bool openConnection(QString* error);
    void configureConnection();
    enum class Integrity { Sound, Damaged, Unreadable };
    // SQLite's quick check. A file that is busy or cannot be read is not damaged: it is left alone.
    Integrity checkIntegrity(QString* error);
    bool moveDamagedFilesAside(QString* error);
    bool prepareSchema(QString* error);
    bool ensureTable(const QString& table, const std::vector<std::pair<QString, QString>>& columns, QString* error);
    bool exec(const QString& sql, QString* error);
    // The connection's last error as text; notes its fault.
    QString sqliteFailure(const QString& what);
    bool recordFileIdentity(QString* error);
    bool isStillTheOpenedFile(QString* error);

    bool load(ObjectContext& context, QString* error);
    // A row number no object of the entity had or will have: handed to a new object before its
    // first save, and never given again even when that save fails.
    qint64 takeRowID(const EntityDescription& entity);
    // Every inserted object already has its row number.
    bool save(const ObjectChanges& changes, QString* error);
    // Deletes the rows in one transaction with their join rows, and clears the links that other
    // rows keep to them.
    bool deleteRows(const std::map<const EntityDescription*, std::vector<qint64>>& rows, QString* error);

    struct EntityStatements;
    EntityStatements& statements(const EntityDescription& entity);
    struct JoinStatements;
    // Nothing when they cannot be prepared.
    JoinStatements* joinStatements(const RelationshipDescription& relationship);
    bool writeRow(sqlite3_stmt* statement, const ManagedObject& object, qint64 rowID, bool rowIDLast, QString* error);
    bool writeJoinRows(const ManagedObject& object, QString* error);
    bool deleteJoinRows(const EntityDescription& entity, qint64 rowID, QString* error);
    // Clears the to-one links of other rows that name a deleted row.
    bool clearLinksTo(const EntityDescription& entity, qint64 rowID, QString* error);
    qint64 rowIDOf(const ManagedObject* object) const;
    // Keeps the highest row number handed out per entity in the metadata, so that the number of a
    // deleted row is never given to a new object (old links and URIs must not name a stranger).
    bool recordHighestRowIDs(const std::vector<qint64>& nextRowID, const std::vector<bool>& entities, QString* error);

    QString m_path;
    const ObjectModel& m_model;
    bool m_readOnly;
    sqlite3* m_db = nullptr;
    QString m_identifier;
    OpenOutcome m_outcome = OpenOutcome::Opened;
    StoreFault m_lastFault = StoreFault::None;
    quint64 m_device = 0; // the opened file, by device and inode
    quint64 m_inode = 0;
    QString m_damagedCopyPath;
    std::vector<qint64> m_nextRowID; // per entity index
    std::vector<std::unique_ptr<EntityStatements>> m_statements;
    std::map<QString, std::unique_ptr<JoinStatements>> m_joinStatements; // by join table
    struct PreparedStatement;
    std::map<QString, std::unique_ptr<PreparedStatement>> m_clearLinkStatements; // by "table.column"
    sqlite3_stmt* m_recordHighestRowID = nullptr;
};
