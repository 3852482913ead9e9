#pragma once

#include "platform/EntityDescription.h"
#include "platform/StoreFault.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
class ManagedObject;
class ObjectContext;
struct ObjectChanges;

// The SQLite file behind an object context. One table per entity (an integer primary key
// "Z_PK", a column per attribute and per to-one relationship), one join table per many-to-many
// pair. Opening adds what an older schema lacks (tables, columns) in place; a file that fails
// SQLite's check, or holds no table at all, is moved aside, never deleted, and a new store takes
// its place. Every write first makes sure that the file at the path is still the one opened.
//
// SQLite finds the write-ahead log by the store's name alone and reads whatever log is there into
// the file. So the store keeps beside itself a note of the file its log belongs to ("-logowner",
// the file's identity): a log left by a file that is no longer at the path is set aside, never
// read; a log of unknown owner makes the opening check the whole file (SQLite's integrity check,
// which finds what a foreign log breaks where the quick check does not). A store closed while the
// file at its path is not the one it opened leaves that file alone: no checkpoint, and its own log
// is set aside.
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
    // Opens the store as open() does and loads every object of it into a new main context. An
    // existing file is checked on a second, read-only connection on another thread while its rows
    // load, and the context is handed out only once the file has passed; until then nothing is
    // written into the file. A file that did not pass, or could not be checked, is opened again
    // the way open() opens it (a damaged file is set aside, an unreadable one gives its error).
    // Returns nothing, with the reason (and the fault when the store could not be opened), when
    // the store cannot be opened or loaded.
    static std::unique_ptr<ObjectContext> openAndLoad(const QString& path, const ObjectModel& model,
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
    // A file by its device, inode and, where the file system keeps it, the time it was made (an
    // inode number alone is handed again to a later file).
    struct FileIdentity
    {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 birth = 0;
        bool operator==(const FileIdentity&) const = default;
    };
    static std::optional<FileIdentity> identityOf(const QString& path);
    // Whose log lies beside the store file: none, the file's own, another file's, or unknown (no
    // note of its owner).
    enum class LogOwner { NoLog, ThisFile, AnotherFile, Unknown };
    static LogOwner ownerOfLog(const QString& path);
    static QString logOwnerPath(const QString& path);
    // Moves the files `path` + suffix that exist to `path`.<label>-<time>[-n] + suffix; returns that
    // stem, or nothing when one could not be moved.
    static QString setAside(const QString& path, const QString& label, const QStringList& suffixes);
    // Sets aside a log that does not belong to the file at `path`; its shared-memory file (a cache
    // SQLite rebuilds from the log) goes.
    static bool setLogAside(const QString& path);
    // Gives the store and the log and shared-memory files beside it the owner-only mode.
    static void mendPermissions(const QString& path);
    static void removeStoreFiles(const QString& path);
    static bool createStoreFile(const QString& path, const ObjectModel& model, QString* error, StoreFault& fault);
    bool openConnection(QString* error);
    void configureConnection();
    enum class Integrity { Sound, Damaged, Unreadable };
    // SQLite's quick check, or its whole integrity check when `thorough`. A file that is busy or
    // cannot be read is not damaged: it is left alone.
    Integrity checkIntegrity(bool thorough, QString* error);
    // The check on a read-only connection of its own, for another thread.
    static Integrity checkOnOwnConnection(const QString& path, const ObjectModel& model, bool thorough);
    // Loads an existing store while it is checked; nothing when the file did not pass, could not be
    // read or checked, or has a log of another file beside it.
    static std::unique_ptr<ObjectContext> loadWhileChecking(const QString& path, const ObjectModel& model);
    bool moveDamagedFilesAside(QString* error);
    // Readies a checked file for use: its schema brought up to date, its identity noted.
    bool finishOpening(QString* error);
    bool prepareSchema(QString* error);
    bool readIdentifier(QString* error);
    bool ensureTable(const QString& table, const std::vector<std::pair<QString, QString>>& columns, QString* error);
    bool exec(const QString& sql, QString* error);
    // The connection's last error as text; notes its fault.
    QString sqliteFailure(const QString& what);
    // Notes the opened file and its log, and ties the log to the file.
    bool recordFileIdentity(QString* error);
    bool isStillTheOpenedFile(QString* error);
    // A save with nothing to write still vouches for the file: whether it is still the one opened.
    bool checkOpenedFile(QString* error);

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
    FileIdentity m_identity;                 // the opened file
    std::optional<FileIdentity> m_logIdentity; // its write-ahead log, as opened
    QString m_damagedCopyPath;
    std::vector<qint64> m_nextRowID; // per entity index
    std::vector<std::unique_ptr<EntityStatements>> m_statements;
    std::vector<std::vector<int>> m_toOneRelationships; // per entity index, each with a column of its own
    QByteArray m_rowTexts; // the UTF-8 of the texts of the row being written
    std::map<QString, std::unique_ptr<JoinStatements>> m_joinStatements; // by join table
    struct PreparedStatement;
    std::map<QString, std::unique_ptr<PreparedStatement>> m_clearLinkStatements; // by "table.column"
    sqlite3_stmt* m_recordHighestRowID = nullptr;
};
