#include "platform/PersistentStore.h"

#include "platform/AsciiText.h"
#include "platform/ManagedObject.h"
#include "platform/ObjectContext.h"
#include "platform/StoreFault.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUuid>
#include <QtDebug>
#include <QVarLengthArray>

#include <sqlite3.h>

#include <bit>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <system_error>
#include <sys/stat.h>

namespace {

// The texts read from one column during a load. Many columns repeat a few values over every row (an
// icon, a frequency, the user names): those rows share one copy of each value instead of keeping
// their own. A column whose first values hardly repeat (titles, addresses) stops being pooled, so
// unique texts cost no more than a plain read.
class ColumnTextPool
{
public:
    QString text(const char* utf8, int size)
    {
        if (!m_pooling || size > kLongestPooled)
            return QString::fromUtf8(utf8, size);
        // Rows often come in runs of one value (one owner's items, one icon): the value of the
        // row before is compared first, without hashing.
        if (m_lastKey && m_lastKey->size() == size && std::memcmp(m_lastKey->constData(), utf8, size_t(size)) == 0) {
            ++m_repeats;
            return *m_lastText;
        }
        const QByteArray key = QByteArray::fromRawData(utf8, size);
        if (const auto found = m_texts.constFind(key); found != m_texts.cend()) {
            ++m_repeats;
            remember(found);
            return found.value();
        }
        QString text = QString::fromUtf8(utf8, size);
        ++m_distinct;
        if (m_distinct >= kTrialValues && m_repeats < m_distinct) {
            // Mostly unique so far: not worth a look-up per row.
            m_pooling = false;
            m_lastKey = nullptr;
            m_lastText = nullptr;
            m_texts = {};
        } else if (m_texts.size() < kMostValues) {
            remember(m_texts.insert(QByteArray(utf8, size), text));
        }
        return text;
    }

private:
    static constexpr int kLongestPooled = 256;
    static constexpr int kTrialValues = 64;
    static constexpr qsizetype kMostValues = 4096;
    using Pool = QHash<QByteArray, QString>;
    void remember(Pool::const_iterator entry)
    {
        m_lastKey = &entry.key();
        m_lastText = &entry.value();
    }
    Pool m_texts;
    // The pooled value given last, inside the pool: set again at every insertion, which may move
    // the entries.
    const QByteArray* m_lastKey = nullptr;
    const QString* m_lastText = nullptr;
    int m_distinct = 0;
    int m_repeats = 0;
    bool m_pooling = true;
};

// How long a connection waits for another program's lock: a while as the store opens (before any
// window is up), a quarter of a second once it is open, so that a save that finds the store locked
// fails soon and is tried again later instead of freezing the window.
constexpr int kOpenBusyTimeoutMs = 2000;
constexpr int kSaveBusyTimeoutMs = 250;
// The write-ahead log is cut back to this size after a checkpoint, so it never stays large.
constexpr qint64 kWriteAheadLogLimit = 4 * 1024 * 1024;
// The first bytes of every SQLite database file.
constexpr char kSqliteHeader[] = "SQLite format 3";

QString quoted(const QString& name)
{
    QString escaped = name;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString columnType(AttributeType type)
{
    switch (type) {
    case AttributeType::Double:
    case AttributeType::Date:
        return QStringLiteral("REAL");
    case AttributeType::String:
        return QStringLiteral("TEXT");
    case AttributeType::Binary:
        return QStringLiteral("BLOB");
    default:
        return QStringLiteral("INTEGER");
    }
}

QString sqliteError(sqlite3* db, const QString& what)
{
    return QStringLiteral("%1: %2").arg(what, QString::fromUtf8(sqlite3_errmsg(db)));
}

// Finalizes a statement when it goes out of scope.
struct Statement
{
    sqlite3_stmt* handle = nullptr;
    ~Statement() { sqlite3_finalize(handle); }
};

bool prepare(sqlite3* db, const QString& sql, sqlite3_stmt** statement)
{
    const QByteArray utf8 = sql.toUtf8();
    return sqlite3_prepare_v3(db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, statement, nullptr)
        == SQLITE_OK;
}

// Rolls the open transaction back unless committed.
class Transaction
{
public:
    explicit Transaction(sqlite3* db) : m_db(db) {}
    ~Transaction()
    {
        if (m_open)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    bool begin() { return m_open = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK; }
    bool commit()
    {
        if (sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            return false;
        m_open = false;
        return true;
    }

private:
    sqlite3* m_db;
    bool m_open = false;
};

// The metadata key of an entity's highest row number.
const QString kHighestRowIDPrefix = QStringLiteral("highest_row_id:");
// The store numbers rows from 1 up, one at a time, so a row number beyond this was never handed out
// here; the bound leaves room for every number still to come without overflowing.
constexpr qint64 kHighestRowNumber = qint64(1) << 62;

bool isRowNumber(qint64 number)
{
    return number >= 1 && number <= kHighestRowNumber;
}

// A link, a join row or a recorded highest number names a row by an integer row number; any other
// value names nothing.
bool linkedRow(sqlite3_value* value, qint64* row)
{
    if (sqlite3_value_type(value) != SQLITE_INTEGER)
        return false;
    *row = sqlite3_value_int64(value);
    return isRowNumber(*row);
}

// Keeps one read snapshot of the file until it goes out of scope.
class ReadTransaction
{
public:
    explicit ReadTransaction(sqlite3* db) : m_db(db) {}
    ~ReadTransaction()
    {
        if (m_open)
            sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    }
    bool begin() { return m_open = sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK; }

private:
    sqlite3* m_db;
    bool m_open = false;
};

// Room for the texts of a row kept between writes; a larger buffer goes after its row.
constexpr qsizetype kKeptRowTextBytes = 64 * 1024;

std::vector<int> toOneRelationships(const EntityDescription& entity)
{
    std::vector<int> result;
    for (size_t i = 0; i < entity.relationships().size(); ++i)
        if (!entity.relationships()[i].toMany)
            result.push_back(int(i));
    return result;
}

} // namespace

struct PersistentStore::PreparedStatement
{
    sqlite3_stmt* handle = nullptr;
    ~PreparedStatement() { sqlite3_finalize(handle); }
};

struct PersistentStore::JoinStatements
{
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* removePair = nullptr;
    sqlite3_stmt* removeSource = nullptr;
    sqlite3_stmt* removeTarget = nullptr;
    ~JoinStatements()
    {
        sqlite3_finalize(insert);
        sqlite3_finalize(removePair);
        sqlite3_finalize(removeSource);
        sqlite3_finalize(removeTarget);
    }
};

struct PersistentStore::EntityStatements
{
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* update = nullptr;
    sqlite3_stmt* remove = nullptr;
    // The parameter of each number, text and bytes slot of the entity in the insert and update
    // (both list the attributes in the same order), and whether a number slot holds a double.
    struct NumberColumn
    {
        int column = 0;
        bool isDouble = false;
    };
    std::vector<NumberColumn> numberColumns;
    std::vector<int> textColumns;
    std::vector<int> bytesColumns;
    ~EntityStatements()
    {
        sqlite3_finalize(insert);
        sqlite3_finalize(update);
        sqlite3_finalize(remove);
    }
};

PersistentStore::PersistentStore(QString path, const ObjectModel& model, bool readOnly)
    : m_path(std::move(path)), m_model(model), m_readOnly(readOnly)
{
    m_nextRowID.assign(m_model.entities().size(), 1);
    m_statements.resize(m_model.entities().size());
    for (const auto& entity : m_model.entities())
        m_toOneRelationships.push_back(toOneRelationships(*entity));
}

PersistentStore::~PersistentStore()
{
    m_statements.clear();
    m_joinStatements.clear();
    m_clearLinkStatements.clear();
    sqlite3_finalize(m_recordHighestRowID);
    if (!m_db)
        return;
    // Closing folds the log into the file at the path. When that file is no longer the store
    // (another program wrote over it, replaced or removed it), nothing goes into it, and the log,
    // ours, must not stay beside it either: the next opening would read it into that file.
    const bool opened = m_identity.inode != 0;
    const bool foreignFile = !m_readOnly && opened && !isStillTheOpenedFile(nullptr);
    if (foreignFile)
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close_v2(m_db);
    if (foreignFile && m_logIdentity && identityOf(m_path + QStringLiteral("-wal")) == m_logIdentity)
        setLogAside(m_path);
}

std::shared_ptr<PersistentStore> PersistentStore::open(const QString& path, const ObjectModel& model, QString* error,
                                                       StoreFault* fault)
{
    std::shared_ptr<PersistentStore> store(new PersistentStore(path, model, false));
    const bool existed = QFileInfo::exists(path);
    const auto failed = [&]() -> std::shared_ptr<PersistentStore> {
        if (fault)
            *fault = store->m_lastFault == StoreFault::None ? StoreFault::Other : store->m_lastFault;
        store.reset();
        // A store this call began to make and could not finish is no store: nothing of it stays.
        if (!existed)
            removeStoreFiles(path);
        return nullptr;
    };
    if (existed)
        mendPermissions(path);
    else if (!createStoreFile(path, model, error, store->m_lastFault))
        return failed();
    const LogOwner logOwner = ownerOfLog(path);
    if (logOwner == LogOwner::AnotherFile) {
        qWarning().noquote() << "The write-ahead log beside" << path << "belongs to another file; it is set aside";
        if (!setLogAside(path)) {
            if (error)
                *error = QStringLiteral("The write-ahead log of another file beside %1 could not be set aside").arg(path);
            return failed();
        }
    }
    if (!store->openConnection(error))
        return failed();
    {
        // Until the file has passed, closing this connection must leave its write-ahead log as it is.
        sqlite3_db_config(store->m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        switch (store->checkIntegrity(logOwner == LogOwner::Unknown, error)) {
        case Integrity::Sound:
            sqlite3_db_config(store->m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
            break;
        case Integrity::Unreadable:
            return failed();
        case Integrity::Damaged:
            // Keep the damaged file and its journals for whoever can rescue it, and start afresh.
            sqlite3_close_v2(store->m_db);
            store->m_db = nullptr;
            if (!store->moveDamagedFilesAside(error) || !store->openConnection(error))
                return failed();
            store->m_outcome = OpenOutcome::ReplacedDamaged;
            break;
        }
    }
    if (!existed)
        store->m_outcome = OpenOutcome::Created;
    if (!store->finishOpening(error))
        return failed();
    return store;
}

bool PersistentStore::finishOpening(QString* error)
{
    if (sqlite3_db_readonly(m_db, "main") == 1) {
        m_lastFault = StoreFault::ReadOnly;
        if (error)
            *error = QStringLiteral("The store %1 can only be read, not written").arg(m_path);
        return false;
    }
    configureConnection();
    if (!prepareSchema(error) || !recordFileIdentity(error))
        return false;
    sqlite3_busy_timeout(m_db, kSaveBusyTimeoutMs);
    return true;
}

std::unique_ptr<ObjectContext> PersistentStore::openAndLoad(const QString& path, const ObjectModel& model,
                                                            QString* error, StoreFault* fault)
{
    if (std::unique_ptr<ObjectContext> context = loadWhileChecking(path, model))
        return context;
    std::shared_ptr<PersistentStore> store = open(path, model, error, fault);
    if (!store)
        return nullptr;
    auto context = std::make_unique<ObjectContext>(store);
    if (!context->loadError().isEmpty()) {
        if (error)
            *error = context->loadError();
        return nullptr;
    }
    return context;
}

std::unique_ptr<ObjectContext> PersistentStore::loadWhileChecking(const QString& path, const ObjectModel& model)
{
    // A new store has nothing to check, and a log of another file must be set aside before
    // anything reads the store: open() does both.
    if (!QFileInfo::exists(path))
        return nullptr;
    const LogOwner logOwner = ownerOfLog(path);
    if (logOwner == LogOwner::AnotherFile)
        return nullptr;
    mendPermissions(path);
    std::shared_ptr<PersistentStore> store(new PersistentStore(path, model, false));
    if (!store->openConnection(nullptr))
        return nullptr;
    // Closing must leave the file and its log as they are until the file has passed.
    sqlite3_db_config(store->m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    const bool thorough = logOwner == LogOwner::Unknown;
    std::future<Integrity> check;
    try {
        check = std::async(std::launch::async, [&path, &model, thorough] {
            return checkOnOwnConnection(path, model, thorough);
        });
    } catch (const std::system_error&) {
        return nullptr; // no thread to spare: open() checks first and loads after
    }
    std::unique_ptr<ObjectContext> context;
    if (store->readIdentifier(nullptr))
        context = std::make_unique<ObjectContext>(store);
    // The objects of a file that did not pass are never handed out.
    if (check.get() != Integrity::Sound || !context || !context->loadError().isEmpty())
        return nullptr;
    sqlite3_db_config(store->m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    if (!store->finishOpening(nullptr))
        return nullptr;
    return context;
}

PersistentStore::Integrity PersistentStore::checkOnOwnConnection(const QString& path, const ObjectModel& model,
                                                                 bool thorough)
{
    PersistentStore checker(path, model, true);
    if (!checker.openConnection(nullptr))
        return Integrity::Unreadable;
    sqlite3_db_config(checker.m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    return checker.checkIntegrity(thorough, nullptr);
}

void PersistentStore::removeStoreFiles(const QString& path)
{
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
        QFile::remove(path + suffix);
    QFile::remove(logOwnerPath(path));
}

std::optional<PersistentStore::FileIdentity> PersistentStore::identityOf(const QString& path)
{
    struct statx info {};
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), 0, STATX_INO | STATX_BTIME, &info) != 0)
        return std::nullopt;
    FileIdentity identity;
    identity.device = (quint64(info.stx_dev_major) << 32) | info.stx_dev_minor;
    identity.inode = info.stx_ino;
    if (info.stx_mask & STATX_BTIME)
        identity.birth = qint64(info.stx_btime.tv_sec) * 1000000000 + info.stx_btime.tv_nsec;
    return identity;
}

QString PersistentStore::logOwnerPath(const QString& path)
{
    return path + QStringLiteral("-logowner");
}

PersistentStore::LogOwner PersistentStore::ownerOfLog(const QString& path)
{
    if (!QFileInfo::exists(path + QStringLiteral("-wal")))
        return LogOwner::NoLog;
    QFile note(logOwnerPath(path));
    if (!note.open(QIODevice::ReadOnly))
        return LogOwner::Unknown;
    const QList<QByteArray> fields = note.readAll().trimmed().split(' ');
    if (fields.size() != 3)
        return LogOwner::Unknown;
    bool read[3] = {};
    const FileIdentity owner{fields[0].toULongLong(&read[0]), fields[1].toULongLong(&read[1]),
                             fields[2].toLongLong(&read[2])};
    if (!read[0] || !read[1] || !read[2])
        return LogOwner::Unknown;
    return identityOf(path) == owner ? LogOwner::ThisFile : LogOwner::AnotherFile;
}

QString PersistentStore::setAside(const QString& path, const QString& label, const QStringList& suffixes)
{
    const QString stem = path + QLatin1Char('.') + label + QLatin1Char('-')
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = stem;
    const auto taken = [&] {
        for (const QString& suffix : suffixes)
            if (QFileInfo::exists(aside + suffix))
                return true;
        return false;
    };
    for (int copy = 2; taken(); ++copy)
        aside = stem + QStringLiteral("-%1").arg(copy);
    for (const QString& suffix : suffixes)
        if (QFileInfo::exists(path + suffix) && !QFile::rename(path + suffix, aside + suffix))
            return {};
    return aside;
}

bool PersistentStore::setLogAside(const QString& path)
{
    if (setAside(path, QStringLiteral("stale"), {QStringLiteral("-wal")}).isEmpty())
        return false;
    QFile::remove(path + QStringLiteral("-shm"));
    return true;
}

bool PersistentStore::createStoreFile(const QString& path, const ObjectModel& model, QString* error, StoreFault& fault)
{
    // A new store is made beside its place and moved there whole once its tables are written, so
    // a file at the store's path always held a store: a start ended while making it leaves nothing
    // there that a later start would take for a damaged store.
    const QString making = path + QStringLiteral(".new");
    removeStoreFiles(making);
    // A log at the path outlived its store (removed while it was open, or before its log was
    // folded in): it belongs to no file that will be there.
    if (QFileInfo::exists(path + QStringLiteral("-wal")) && !setLogAside(path)) {
        if (error)
            *error = QStringLiteral("The write-ahead log of a former store at %1 could not be set aside").arg(path);
        return false;
    }
    bool made = false;
    {
        PersistentStore maker(making, model, false);
        made = maker.openConnection(error) && (maker.configureConnection(), maker.prepareSchema(error));
        if (!made)
            fault = maker.m_lastFault;
    } // closing the only connection writes the log into the file and removes the log
    if (!made) {
        removeStoreFiles(making);
        return false;
    }
    if (!QFile::rename(making, path)) {
        removeStoreFiles(making);
        if (error)
            *error = QStringLiteral("The new store could not be moved to %1").arg(path);
        return false;
    }
    return true;
}

void PersistentStore::mendPermissions(const QString& path)
{
    // The store holds private data. SQLite gives its log and shared-memory files the store's mode
    // when it makes them, so a log made while the store was read-only stays read-only and would
    // keep the store from opening: all three are mended together.
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        if (QFileInfo::exists(path + suffix))
            QFile::setPermissions(path + suffix, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

std::shared_ptr<PersistentStore> PersistentStore::openReadOnly(const QString& path, const ObjectModel& model,
                                                               QString* error)
{
    std::shared_ptr<PersistentStore> store(new PersistentStore(path, model, true));
    if (!store->openConnection(error))
        return nullptr;
    store->configureConnection();
    if (!store->prepareSchema(error))
        return nullptr;
    return store;
}

bool PersistentStore::openConnection(QString* error)
{
    const QByteArray file = QFile::encodeName(m_path);
    const int flags = m_readOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (const int result = sqlite3_open_v2(file.constData(), &m_db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
        result != SQLITE_OK) {
        m_lastFault = storeFaultOfSqliteCode(result, m_db ? sqlite3_system_errno(m_db) : 0);
        if (error)
            *error = sqliteError(m_db, QStringLiteral("Cannot open the store %1").arg(m_path));
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        return false;
    }
    sqlite3_busy_timeout(m_db, kOpenBusyTimeoutMs);
    return true;
}

void PersistentStore::configureConnection()
{
    if (!m_readOnly) {
        // Before the log exists, so that it is made with the store's private mode.
        QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        sqlite3_exec(m_db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        // Without a limit the log keeps the largest size it ever reached, and a long stretch of
        // failing checkpoints would leave the data only in an ever-growing log.
        exec(QStringLiteral("PRAGMA journal_size_limit=%1").arg(kWriteAheadLogLimit), nullptr);
    }
    // A save that reports success is on the disk: every commit waits for the log to be flushed.
    sqlite3_exec(m_db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
}

PersistentStore::Integrity PersistentStore::checkIntegrity(bool thorough, QString* error)
{
    sqlite3_stmt* raw = nullptr;
    int result = sqlite3_prepare_v2(m_db, thorough ? "PRAGMA integrity_check(1)" : "PRAGMA quick_check", -1, &raw,
                                    nullptr);
    Statement statement{raw};
    if (result == SQLITE_OK)
        result = sqlite3_step(statement.handle);
    if (result == SQLITE_ROW) {
        const char* verdict = reinterpret_cast<const char*>(sqlite3_column_text(statement.handle, 0));
        if (!verdict || std::strcmp(verdict, "ok") != 0)
            return Integrity::Damaged;
        // An empty file, or one without a single table, passes the check but holds no store: it
        // was cut short or overwritten where a store was, and opening it as a new, empty store
        // would hide that.
        sqlite3_stmt* tables = nullptr;
        result = sqlite3_prepare_v2(m_db, "SELECT count(*) FROM sqlite_master", -1, &tables, nullptr);
        Statement count{tables};
        if (result == SQLITE_OK)
            result = sqlite3_step(count.handle);
        if (result == SQLITE_ROW)
            return sqlite3_column_int64(count.handle, 0) > 0 ? Integrity::Sound : Integrity::Damaged;
    }
    const int primary = result & 0xff;
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB)
        return Integrity::Damaged;
    m_lastFault = storeFaultOfSqliteCode(result, sqlite3_system_errno(m_db));
    if (error)
        *error = sqliteError(m_db, QStringLiteral("Cannot check the store %1").arg(m_path));
    return Integrity::Unreadable;
}

bool PersistentStore::moveDamagedFilesAside(QString* error)
{
    const QString aside = setAside(m_path, QStringLiteral("damaged"),
                                   {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")});
    if (aside.isEmpty()) {
        if (error)
            *error = QStringLiteral("The damaged store %1 could not be moved aside").arg(m_path);
        return false;
    }
    m_damagedCopyPath = aside;
    return true;
}

bool PersistentStore::exec(const QString& sql, QString* error)
{
    if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    const QString failure = sqliteFailure(QStringLiteral("Store schema"));
    if (error)
        *error = failure;
    return false;
}

QString PersistentStore::sqliteFailure(const QString& what)
{
    m_lastFault = storeFaultOfSqliteCode(sqlite3_extended_errcode(m_db), sqlite3_system_errno(m_db));
    return sqliteError(m_db, what);
}

bool PersistentStore::recordFileIdentity(QString* error)
{
    const std::optional<FileIdentity> identity = identityOf(m_path);
    if (!identity) {
        m_lastFault = StoreFault::FileReplaced;
        if (error)
            *error = QStringLiteral("The store %1 is gone").arg(m_path);
        return false;
    }
    m_identity = *identity;
    m_logIdentity = identityOf(m_path + QStringLiteral("-wal"));
    // The note is written again only when the file changed. Without it (it could not be written),
    // a later opening with a log checks the whole file.
    const QByteArray note =
        QByteArray::number(m_identity.device) + ' ' + QByteArray::number(m_identity.inode) + ' '
        + QByteArray::number(m_identity.birth) + '\n';
    QFile current(logOwnerPath(m_path));
    if (current.open(QIODevice::ReadOnly) && current.readAll() == note)
        return true;
    QSaveFile file(logOwnerPath(m_path));
    if (!file.open(QIODevice::WriteOnly) || file.write(note) != note.size() || !file.commit())
        qWarning().noquote() << "The owner of the write-ahead log of" << m_path << "could not be noted:" << file.errorString();
    return true;
}

bool PersistentStore::isStillTheOpenedFile(QString* error)
{
    // Another program may have moved a different file to the store's path, removed the store, or
    // written over it while it was open. Writing on would put the user's changes into a file that
    // is no longer there, or mix them with someone else's bytes.
    const bool sameFile = identityOf(m_path) == m_identity;
    bool soundHeader = false;
    if (sameFile) {
        // Read through SQLite's own handle: opening and closing another descriptor of the file
        // would drop the locks SQLite holds on it.
        sqlite3_file* file = nullptr;
        char header[sizeof kSqliteHeader] = {};
        soundHeader = sqlite3_file_control(m_db, "main", SQLITE_FCNTL_FILE_POINTER, &file) == SQLITE_OK && file
                      && file->pMethods
                      && file->pMethods->xRead(file, header, int(sizeof header), 0) == SQLITE_OK
                      && std::memcmp(header, kSqliteHeader, sizeof header) == 0;
    }
    if (sameFile && soundHeader)
        return true;
    m_lastFault = StoreFault::FileReplaced;
    if (error)
        *error = QStringLiteral("The store %1 was replaced, removed or overwritten by another program").arg(m_path);
    return false;
}

bool PersistentStore::checkOpenedFile(QString* error)
{
    m_lastFault = StoreFault::None;
    return m_readOnly || isStillTheOpenedFile(error);
}

bool PersistentStore::ensureTable(const QString& table, const std::vector<std::pair<QString, QString>>& columns,
                                  QString* error)
{
    QStringList definitions{QStringLiteral("Z_PK INTEGER PRIMARY KEY")};
    for (const auto& [name, type] : columns)
        definitions << quoted(name) + QLatin1Char(' ') + type;
    if (!exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)").arg(quoted(table), definitions.join(QStringLiteral(", "))),
              error))
        return false;
    // Columns that an older version of the program did not have yet.
    QSet<QString> existing;
    sqlite3_stmt* raw = nullptr;
    if (!prepare(m_db, QStringLiteral("PRAGMA table_info(%1)").arg(quoted(table)), &raw)) {
        const QString failure = sqliteFailure(QStringLiteral("Store schema"));
        if (error)
            *error = failure;
        return false;
    }
    {
        Statement statement{raw};
        while (sqlite3_step(statement.handle) == SQLITE_ROW)
            existing.insert(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement.handle, 1))));
    }
    for (const auto& [name, type] : columns) {
        if (!existing.contains(name)
            && !exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(quoted(table), quoted(name), type), error))
            return false;
    }
    return true;
}

bool PersistentStore::prepareSchema(QString* error)
{
    if (!m_readOnly) {
        Transaction transaction(m_db);
        if (!transaction.begin()) {
            const QString failure = sqliteFailure(QStringLiteral("Store schema"));
            if (error)
                *error = failure;
            return false;
        }
        if (!exec(QStringLiteral("CREATE TABLE IF NOT EXISTS Z_METADATA (key TEXT PRIMARY KEY, value)"), error))
            return false;
        for (const auto& entity : m_model.entities()) {
            std::vector<std::pair<QString, QString>> columns;
            for (const AttributeDescription& attribute : entity->attributes())
                columns.emplace_back(attribute.name, columnType(attribute.type));
            for (int relationship : toOneRelationships(*entity))
                columns.emplace_back(entity->relationship(relationship).name, QStringLiteral("INTEGER"));
            if (!ensureTable(entity->name(), columns, error))
                return false;
            for (int relationship : toOneRelationships(*entity)) {
                const QString column = entity->relationship(relationship).name;
                if (!exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                              .arg(quoted(entity->name() + QLatin1Char('_') + column + QStringLiteral("_index")),
                                   quoted(entity->name()), quoted(column)),
                          error))
                    return false;
            }
            for (const RelationshipDescription& relationship : entity->relationships()) {
                if (!relationship.ownsJoinTable)
                    continue;
                if (!ensureTable(relationship.joinTable,
                                 {{QStringLiteral("Z_SOURCE"), QStringLiteral("INTEGER")},
                                  {QStringLiteral("Z_TARGET"), QStringLiteral("INTEGER")}},
                                 error)
                    // One link is found by both ends at once; the pair's first column serves the
                    // look-ups by source. (Older stores had an index of the source alone.)
                    || !exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (Z_SOURCE, Z_TARGET)")
                                 .arg(quoted(relationship.joinTable + QStringLiteral("_pair")), quoted(relationship.joinTable)),
                             error)
                    || !exec(QStringLiteral("DROP INDEX IF EXISTS %1").arg(quoted(relationship.joinTable + QStringLiteral("_source"))),
                             error)
                    || !exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (Z_TARGET)")
                                 .arg(quoted(relationship.joinTable + QStringLiteral("_target")), quoted(relationship.joinTable)),
                             error))
                    return false;
            }
        }
        // A store without an identifier, or with a blank one, is given one.
        const QString identifier = QUuid::createUuid().toString(QUuid::WithoutBraces);
        if (!exec(QStringLiteral("UPDATE Z_METADATA SET value = '%1' WHERE key = 'identifier' AND (value IS NULL OR value = '')")
                      .arg(identifier),
                  error)
            || !exec(QStringLiteral("INSERT OR IGNORE INTO Z_METADATA (key, value) VALUES ('identifier', '%1')").arg(identifier),
                     error)
            // Written only when it differs: a transaction that changes nothing writes nothing, and
            // an opening of an unchanged store then waits for no flush of the log to the disk.
            || !exec(QStringLiteral("INSERT INTO Z_METADATA (key, value) VALUES ('model_version', %1) "
                                    "ON CONFLICT (key) DO UPDATE SET value = excluded.value WHERE value IS NOT excluded.value")
                         .arg(m_model.version()),
                     error)
            // Read before the commit: a file that cannot be opened is left as it was.
            || !readIdentifier(error))
            return false;
        if (!transaction.commit()) {
            const QString failure = sqliteFailure(QStringLiteral("Store schema"));
            if (error)
                *error = failure;
            return false;
        }
        return true;
    }
    return readIdentifier(error);
}

bool PersistentStore::readIdentifier(QString* error)
{
    sqlite3_stmt* raw = nullptr;
    if (!prepare(m_db, QStringLiteral("SELECT value FROM Z_METADATA WHERE key = 'identifier'"), &raw)) {
        const QString failure = sqliteFailure(QStringLiteral("Store metadata"));
        if (error)
            *error = failure;
        return false;
    }
    Statement statement{raw};
    if (sqlite3_step(statement.handle) == SQLITE_ROW)
        m_identifier = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement.handle, 0)));
    if (m_identifier.isEmpty() && error)
        *error = QStringLiteral("The store %1 has no identifier").arg(m_path);
    return !m_identifier.isEmpty();
}

bool PersistentStore::load(ObjectContext& context, QString* error)
{
    struct PendingLink
    {
        ManagedObject* object;
        int relationship;
        qint64 targetRow;
    };
    std::vector<PendingLink> links;
    // One read transaction: every table is read at the same moment, never half of another save.
    ReadTransaction transaction(m_db);
    if (!transaction.begin()) {
        if (error)
            *error = sqliteError(m_db, QStringLiteral("Cannot read the store"));
        return false;
    }
    QHash<QString, qint64> highestRowIDs;
    {
        sqlite3_stmt* raw = nullptr;
        if (!prepare(m_db, QStringLiteral("SELECT key, value FROM Z_METADATA"), &raw)) {
            if (error)
                *error = sqliteError(m_db, QStringLiteral("Cannot read the store metadata"));
            return false;
        }
        Statement statement{raw};
        int step;
        while ((step = sqlite3_step(statement.handle)) == SQLITE_ROW) {
            const QString key = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement.handle, 0)));
            if (!key.startsWith(kHighestRowIDPrefix))
                continue;
            // A number that is not one the store could have handed out tells nothing.
            qint64 highest = 0;
            if (linkedRow(sqlite3_column_value(statement.handle, 1), &highest))
                highestRowIDs.insert(key.mid(kHighestRowIDPrefix.size()), highest);
        }
        if (step != SQLITE_DONE) {
            if (error)
                *error = sqliteError(m_db, QStringLiteral("Cannot read the store metadata"));
            return false;
        }
    }
    for (const auto& entity : m_model.entities()) {
        const std::vector<int> toOne = toOneRelationships(*entity);
        QStringList columns{QStringLiteral("Z_PK")};
        for (const AttributeDescription& attribute : entity->attributes())
            columns << quoted(attribute.name);
        for (int relationship : toOne)
            columns << quoted(entity->relationship(relationship).name);
        sqlite3_stmt* raw = nullptr;
        if (!prepare(m_db, QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QLatin1Char(',')), quoted(entity->name())), &raw)) {
            if (error)
                *error = sqliteError(m_db, QStringLiteral("Cannot read %1").arg(entity->name()));
            return false;
        }
        Statement statement{raw};
        const int attributeCount = int(entity->attributes().size());
        // What each column is read as, worked out once for the whole table.
        struct ColumnReading
        {
            ValueStorage storage;
            bool floating; // a number kept as the bits of a double
            int slot;
            unsigned acceptedTypes; // bit n set: a value of SQLite's type n is read, any other skipped
        };
        // A number is read only from a number: a text or blob where one belongs (another program's
        // writing, a damaged value) leaves the attribute without a value instead of reading as 0.
        constexpr unsigned kNumbers = (1u << SQLITE_INTEGER) | (1u << SQLITE_FLOAT);
        constexpr unsigned kAnyValue = kNumbers | (1u << SQLITE_TEXT) | (1u << SQLITE_BLOB);
        std::vector<ColumnReading> readings;
        readings.reserve(size_t(attributeCount));
        for (const AttributeDescription& attribute : entity->attributes())
            readings.push_back({attribute.storage(),
                                attribute.holdsDoubleBits(),
                                attribute.slot, attribute.storage() == ValueStorage::Number ? kNumbers : kAnyValue});
        // Each column's value is taken once per row: every sqlite3_column_* call looks the column
        // up again, and a row of an item has some fifty of them.
        std::vector<sqlite3_value*> values(static_cast<size_t>(attributeCount));
        std::vector<ColumnTextPool> textPools(size_t(entity->textSlots()));
        qint64 maxRow = 0;
        int step;
        while ((step = sqlite3_step(statement.handle)) == SQLITE_ROW) {
            const qint64 rowID = sqlite3_column_int64(statement.handle, 0);
            // A row the store could not have numbered (another program's) is left in the file
            // unread: its number would name no object, or overflow the numbers to come.
            if (!isRowNumber(rowID))
                continue;
            maxRow = std::max(maxRow, rowID);
            quint64 numbers = 0;
            quint64 texts = 0;
            for (int a = 0; a < attributeCount; ++a) {
                sqlite3_value* value = sqlite3_column_value(statement.handle, a + 1);
                const ColumnReading& reading = readings[size_t(a)];
                if (!(reading.acceptedTypes & (1u << sqlite3_value_type(value)))) {
                    values[size_t(a)] = nullptr;
                    continue;
                }
                values[size_t(a)] = value;
                if (reading.storage == ValueStorage::Number)
                    numbers |= quint64(1) << reading.slot;
                else if (reading.storage == ValueStorage::Text)
                    texts |= quint64(1) << reading.slot;
            }
            ManagedObject* object = context.adoptLoaded(*entity, rowID, numbers, texts);
            // Slots follow the order of the attributes, so the entries fill from the first on.
            qint64* numberEntry = object->loadedNumberEntries();
            QString* textEntry = object->loadedTextEntries();
            for (int a = 0; a < attributeCount; ++a) {
                sqlite3_value* value = values[size_t(a)];
                if (!value)
                    continue;
                const ColumnReading& reading = readings[size_t(a)];
                switch (reading.storage) {
                case ValueStorage::Number:
                    if (reading.floating) {
                        const double number = sqlite3_value_double(value);
                        qint64 bits;
                        std::memcpy(&bits, &number, sizeof bits);
                        *numberEntry++ = bits;
                    } else {
                        *numberEntry++ = sqlite3_value_int64(value);
                    }
                    break;
                case ValueStorage::Text: {
                    const char* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
                    *textEntry++ = textPools[size_t(reading.slot)].text(text, sqlite3_value_bytes(value));
                    break;
                }
                case ValueStorage::Bytes: {
                    const char* bytes = static_cast<const char*>(sqlite3_value_blob(value));
                    const int size = sqlite3_value_bytes(value);
                    object->loadBytes(reading.slot, size > 0 ? QByteArray(bytes, size) : QByteArray(""));
                    break;
                }
                }
            }
            for (size_t r = 0; r < toOne.size(); ++r) {
                qint64 target = 0;
                if (linkedRow(sqlite3_column_value(statement.handle, attributeCount + 1 + int(r)), &target))
                    links.push_back({object, toOne[r], target});
            }
        }
        if (step != SQLITE_DONE) {
            if (error)
                *error = sqliteError(m_db, QStringLiteral("Cannot read %1").arg(entity->name()));
            return false;
        }
        m_nextRowID[size_t(entity->index())] = std::max(maxRow, highestRowIDs.value(entity->name())) + 1;
    }
    // Relationships once every object exists; rows that point at nothing are left unlinked.
    bool oneToOneLinks = false;
    for (const PendingLink& link : links) {
        const RelationshipDescription& relationship = link.object->entity().relationship(link.relationship);
        ManagedObject* target = context.m_byRowID[size_t(relationship.destination->index())].value(link.targetRow);
        if (!target)
            continue;
        link.object->m_relationships[link.relationship].one = target;
        if (relationship.destination->relationship(relationship.inverseIndex).toMany)
            target->m_relationships[relationship.inverseIndex].many.insert(link.object);
        else
            oneToOneLinks = true;
    }
    // Both ends of a one-to-one link keep a column of their own. Ends that do not name each other
    // (a file another program wrote, a damaged value) are not a link: kept on one side only, it
    // would outlive the object it points at, which lets go only of the links it holds itself.
    if (oneToOneLinks) {
        for (const PendingLink& link : links) {
            const RelationshipDescription& relationship = link.object->entity().relationship(link.relationship);
            ManagedObject*& target = link.object->m_relationships[link.relationship].one;
            if (target && !relationship.destination->relationship(relationship.inverseIndex).toMany
                && target->m_relationships[relationship.inverseIndex].one != link.object)
                target = nullptr;
        }
    }
    for (const auto& entity : m_model.entities()) {
        for (size_t r = 0; r < entity->relationships().size(); ++r) {
            const RelationshipDescription& relationship = entity->relationships()[r];
            if (!relationship.ownsJoinTable)
                continue;
            sqlite3_stmt* raw = nullptr;
            if (!prepare(m_db, QStringLiteral("SELECT Z_SOURCE, Z_TARGET FROM %1").arg(quoted(relationship.joinTable)), &raw)) {
                if (error)
                    *error = sqliteError(m_db, QStringLiteral("Cannot read %1").arg(relationship.joinTable));
                return false;
            }
            Statement statement{raw};
            const auto& sources = context.m_byRowID[size_t(entity->index())];
            const auto& targets = context.m_byRowID[size_t(relationship.destination->index())];
            int step;
            while ((step = sqlite3_step(statement.handle)) == SQLITE_ROW) {
                qint64 sourceRow = 0;
                qint64 targetRow = 0;
                if (!linkedRow(sqlite3_column_value(statement.handle, 0), &sourceRow)
                    || !linkedRow(sqlite3_column_value(statement.handle, 1), &targetRow))
                    continue;
                ManagedObject* source = sources.value(sourceRow);
                ManagedObject* target = targets.value(targetRow);
                if (!source || !target)
                    continue;
                source->m_relationships[r].many.insert(target);
                target->m_relationships[relationship.inverseIndex].many.insert(source);
            }
            if (step != SQLITE_DONE) {
                if (error)
                    *error = sqliteError(m_db, QStringLiteral("Cannot read %1").arg(relationship.joinTable));
                return false;
            }
        }
    }
    return true;
}

PersistentStore::EntityStatements& PersistentStore::statements(const EntityDescription& entity)
{
    auto& slot = m_statements[size_t(entity.index())];
    if (slot)
        return *slot;
    slot = std::make_unique<EntityStatements>();
    QStringList columns;
    QStringList assignments;
    slot->numberColumns.resize(size_t(entity.numberSlots()));
    slot->textColumns.resize(size_t(entity.textSlots()));
    slot->bytesColumns.resize(size_t(entity.bytesSlots()));
    for (const AttributeDescription& attribute : entity.attributes()) {
        columns << quoted(attribute.name);
        assignments << quoted(attribute.name) + QStringLiteral("=?");
        const int column = int(columns.size());
        const size_t at = size_t(attribute.slot);
        switch (attribute.storage()) {
        case ValueStorage::Number:
            slot->numberColumns[at] = {column, attribute.holdsDoubleBits()};
            break;
        case ValueStorage::Text:
            slot->textColumns[at] = column;
            break;
        case ValueStorage::Bytes:
            slot->bytesColumns[at] = column;
            break;
        }
    }
    for (int relationship : toOneRelationships(entity)) {
        columns << quoted(entity.relationship(relationship).name);
        assignments << quoted(entity.relationship(relationship).name) + QStringLiteral("=?");
    }
    QStringList marks;
    for (int i = 0; i <= columns.size(); ++i)
        marks << QStringLiteral("?");
    prepare(m_db, QStringLiteral("INSERT INTO %1 (%2, Z_PK) VALUES (%3)")
                      .arg(quoted(entity.name()), columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
            &slot->insert);
    prepare(m_db, QStringLiteral("UPDATE %1 SET %2 WHERE Z_PK=?").arg(quoted(entity.name()), assignments.join(QLatin1Char(','))),
            &slot->update);
    prepare(m_db, QStringLiteral("DELETE FROM %1 WHERE Z_PK=?").arg(quoted(entity.name())), &slot->remove);
    return *slot;
}

qint64 PersistentStore::takeRowID(const EntityDescription& entity)
{
    return m_nextRowID[size_t(entity.index())]++;
}

qint64 PersistentStore::rowIDOf(const ManagedObject* object) const
{
    return object && object->rowID() > 0 ? object->rowID() : 0;
}

bool PersistentStore::writeRow(sqlite3_stmt* statement, const ManagedObject& object, qint64 rowID, bool, QString* error)
{
    if (!statement) {
        if (error)
            *error = sqliteError(m_db, QStringLiteral("Cannot prepare a write"));
        return false;
    }
    sqlite3_reset(statement);
    const EntityDescription& entity = object.entity();
    const EntityStatements& columns = statements(entity);
    // Every parameter is null here (each write clears its bindings at the end), so only the
    // values the object holds are bound, straight from its arrays: present slot by present slot,
    // each at the parameter of its attribute. The row's texts are gathered as UTF-8 in one buffer
    // that the store keeps from row to row, and bound in place once all are in (the buffer may
    // move while it grows); the bindings are cleared before the buffer changes again.
    struct TextColumn
    {
        int column;
        qsizetype offset;
        qsizetype size;
    };
    QVarLengthArray<TextColumn, 32> texts;
    const qint64* numbers = object.m_numbers.get();
    for (quint64 present = object.m_numberPresent; present != 0; present &= present - 1) {
        const EntityStatements::NumberColumn& number = columns.numberColumns[size_t(std::countr_zero(present))];
        const qint64 bits = *numbers++;
        if (number.isDouble) {
            double value;
            std::memcpy(&value, &bits, sizeof value);
            sqlite3_bind_double(statement, number.column, value);
        } else {
            sqlite3_bind_int64(statement, number.column, bits);
        }
    }
    // Each text as QString::toUtf8 makes it. The buffer is sized once for the row's texts as ASCII,
    // the usual case, a byte a unit; a text that is not ASCII is written again through the
    // encoder, and the texts after it make their own room.
    const QString* entries = object.m_texts.get();
    const int textCount = std::popcount(object.m_textPresent);
    qsizetype units = 0;
    for (int entry = 0; entry < textCount; ++entry)
        units += entries[entry].size();
    m_rowTexts.resize(units);
    qsizetype used = 0;
    for (quint64 present = object.m_textPresent; present != 0; present &= present - 1) {
        const QString& text = *entries++;
        if (text.isNull())
            continue;
        const qsizetype size = text.size();
        if (m_rowTexts.size() < used + size)
            m_rowTexts.resize(used + size);
        const qsizetype offset = used;
        if (putAscii(m_rowTexts.data() + used, reinterpret_cast<const char16_t*>(text.constData()), size)) {
            used += size;
        } else {
            m_rowTexts.resize(used);
            m_rowTexts.append(text.toUtf8());
            used = m_rowTexts.size();
        }
        texts.append({columns.textColumns[size_t(std::countr_zero(present))], offset, used - offset});
    }
    for (size_t slot = 0; slot < columns.bytesColumns.size(); ++slot) {
        const QByteArray& bytes = object.m_bytes[slot];
        if (!bytes.isNull())
            sqlite3_bind_blob(statement, columns.bytesColumns[slot], bytes.constData(), int(bytes.size()), SQLITE_STATIC);
    }
    // An empty text is bound as one, never as a null pointer, which SQLite would store as NULL.
    for (const TextColumn& text : texts)
        sqlite3_bind_text(statement, text.column, text.size ? m_rowTexts.constData() + text.offset : "", int(text.size),
                          SQLITE_STATIC);
    int column = int(entity.attributes().size()) + 1;
    for (int relationship : m_toOneRelationships[size_t(entity.index())]) {
        const qint64 target = rowIDOf(object.objectAt(relationship));
        if (target > 0)
            sqlite3_bind_int64(statement, column, target);
        ++column;
    }
    sqlite3_bind_int64(statement, column, rowID);
    const bool written = sqlite3_step(statement) == SQLITE_DONE;
    if (!written && error)
        *error = sqliteError(m_db, QStringLiteral("Cannot write %1").arg(entity.name()));
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    if (m_rowTexts.capacity() > kKeptRowTextBytes)
        m_rowTexts = QByteArray(); // a row with a very long text does not keep its room for good
    return written;
}

bool PersistentStore::deleteJoinRows(const EntityDescription& entity, qint64 rowID, QString* error)
{
    for (const RelationshipDescription& relationship : entity.relationships()) {
        if (!relationship.manyToMany)
            continue;
        JoinStatements* join = joinStatements(relationship);
        sqlite3_stmt* statement = !join ? nullptr : relationship.ownsJoinTable ? join->removeSource : join->removeTarget;
        bool removed = statement != nullptr;
        if (removed) {
            sqlite3_reset(statement);
            sqlite3_bind_int64(statement, 1, rowID);
            removed = sqlite3_step(statement) == SQLITE_DONE;
            sqlite3_reset(statement);
        }
        if (!removed) {
            if (error)
                *error = sqliteError(m_db, QStringLiteral("Cannot update %1").arg(relationship.joinTable));
            return false;
        }
    }
    return true;
}

bool PersistentStore::clearLinksTo(const EntityDescription& entity, qint64 rowID, QString* error)
{
    for (const RelationshipDescription& relationship : entity.relationships()) {
        const RelationshipDescription& inverse = relationship.destination->relationship(relationship.inverseIndex);
        if (inverse.toMany)
            continue; // kept on this side, or in a join table
        const QString table = relationship.destination->name();
        std::unique_ptr<PreparedStatement>& slot = m_clearLinkStatements[table + QLatin1Char('.') + inverse.name];
        if (!slot) {
            sqlite3_stmt* raw = nullptr;
            if (!prepare(m_db, QStringLiteral("UPDATE %1 SET %2=NULL WHERE %2=?").arg(quoted(table), quoted(inverse.name)), &raw)) {
                if (error)
                    *error = sqliteError(m_db, QStringLiteral("Cannot update %1").arg(table));
                return false;
            }
            slot = std::make_unique<PreparedStatement>();
            slot->handle = raw;
        }
        sqlite3_reset(slot->handle);
        sqlite3_bind_int64(slot->handle, 1, rowID);
        const bool cleared = sqlite3_step(slot->handle) == SQLITE_DONE;
        sqlite3_reset(slot->handle);
        if (!cleared) {
            if (error)
                *error = sqliteError(m_db, QStringLiteral("Cannot update %1").arg(table));
            return false;
        }
    }
    return true;
}

PersistentStore::JoinStatements* PersistentStore::joinStatements(const RelationshipDescription& relationship)
{
    std::unique_ptr<JoinStatements>& slot = m_joinStatements[relationship.joinTable];
    if (slot)
        return slot.get();
    auto statements = std::make_unique<JoinStatements>();
    const QString table = quoted(relationship.joinTable);
    if (!prepare(m_db, QStringLiteral("INSERT INTO %1 (Z_SOURCE, Z_TARGET) VALUES (?, ?)").arg(table), &statements->insert)
        || !prepare(m_db, QStringLiteral("DELETE FROM %1 WHERE Z_SOURCE=? AND Z_TARGET=?").arg(table), &statements->removePair)
        || !prepare(m_db, QStringLiteral("DELETE FROM %1 WHERE Z_SOURCE=?").arg(table), &statements->removeSource)
        || !prepare(m_db, QStringLiteral("DELETE FROM %1 WHERE Z_TARGET=?").arg(table), &statements->removeTarget))
        return nullptr;
    slot = std::move(statements);
    return slot.get();
}

bool PersistentStore::writeJoinRows(const ManagedObject& object, QString* error)
{
    const EntityDescription& entity = object.entity();
    const qint64 rowID = rowIDOf(&object);
    // Runs one statement with the source row and, when given, a target row.
    const auto run = [&](sqlite3_stmt* statement, qint64 targetRow) {
        sqlite3_reset(statement);
        sqlite3_bind_int64(statement, 1, rowID);
        if (targetRow > 0)
            sqlite3_bind_int64(statement, 2, targetRow);
        const bool done = sqlite3_step(statement) == SQLITE_DONE;
        sqlite3_reset(statement);
        return done;
    };
    for (size_t r = 0; r < entity.relationships().size(); ++r) {
        const RelationshipDescription& relationship = entity.relationships()[r];
        if (!relationship.ownsJoinTable)
            continue;
        const ManagedObject::ManyDelta* delta = object.manyChangesSinceSave(int(r));
        if (!object.isInserted() && !delta)
            continue;
        JoinStatements* statements = joinStatements(relationship);
        bool written = statements != nullptr;
        if (written && object.isInserted()) {
            // A new row (or one brought back by undo after its deletion was saved): all its links.
            written = run(statements->removeSource, 0);
            for (ManagedObject* target : object.objectsAt(int(r)))
                if (written && rowIDOf(target) > 0 && !target->isDeleted())
                    written = run(statements->insert, rowIDOf(target));
        } else if (written) {
            // Only the links that changed since the last save.
            for (ManagedObject* target : delta->removed)
                if (written && rowIDOf(target) > 0)
                    written = run(statements->removePair, rowIDOf(target));
            for (ManagedObject* target : delta->added)
                if (written && rowIDOf(target) > 0 && !target->isDeleted())
                    written = run(statements->insert, rowIDOf(target));
        }
        if (!written) {
            if (error)
                *error = sqliteError(m_db, QStringLiteral("Cannot update %1").arg(relationship.joinTable));
            return false;
        }
    }
    return true;
}

bool PersistentStore::recordHighestRowIDs(const std::vector<qint64>& nextRowID, const std::vector<bool>& entities,
                                          QString* error)
{
    if (!m_recordHighestRowID
        && !prepare(m_db, QStringLiteral("INSERT OR REPLACE INTO Z_METADATA (key, value) VALUES (?, ?)"),
                    &m_recordHighestRowID)) {
        if (error)
            *error = sqliteError(m_db, QStringLiteral("Cannot record row numbers"));
        return false;
    }
    for (size_t i = 0; i < entities.size(); ++i) {
        if (!entities[i])
            continue;
        const QByteArray key = (kHighestRowIDPrefix + m_model.entities()[i]->name()).toUtf8();
        sqlite3_reset(m_recordHighestRowID);
        sqlite3_bind_text(m_recordHighestRowID, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(m_recordHighestRowID, 2, nextRowID[i] - 1);
        const bool written = sqlite3_step(m_recordHighestRowID) == SQLITE_DONE;
        sqlite3_reset(m_recordHighestRowID);
        if (!written) {
            if (error)
                *error = sqliteError(m_db, QStringLiteral("Cannot record row numbers"));
            return false;
        }
    }
    return true;
}

bool PersistentStore::save(const ObjectChanges& changes, QString* error)
{
    if (m_readOnly) {
        if (error)
            *error = QStringLiteral("The store is open for reading only");
        return false;
    }
    m_lastFault = StoreFault::None;
    if (!isStillTheOpenedFile(error))
        return false;
    Transaction transaction(m_db);
    auto fail = [&](const QString& what) {
        // Noted before the transaction's rollback replaces the connection's last error.
        const QString failure = sqliteFailure(what);
        if (error && error->isEmpty())
            *error = failure;
        return false;
    };
    if (!transaction.begin())
        return fail(QStringLiteral("Cannot start the save"));
    for (ManagedObject* object : changes.deleted) {
        if (object->rowID() <= 0)
            continue;
        EntityStatements& s = statements(object->entity());
        sqlite3_reset(s.remove);
        sqlite3_bind_int64(s.remove, 1, object->rowID());
        if (sqlite3_step(s.remove) != SQLITE_DONE) {
            sqlite3_reset(s.remove);
            return fail(QStringLiteral("Cannot delete from %1").arg(object->entity().name()));
        }
        sqlite3_reset(s.remove);
        if (!deleteJoinRows(object->entity(), object->rowID(), error))
            return fail(QStringLiteral("Cannot delete"));
    }
    for (ManagedObject* object : changes.inserted)
        if (!writeRow(statements(object->entity()).insert, *object, rowIDOf(object), true, error))
            return fail(QStringLiteral("Cannot insert"));
    // An object whose only changes are to-many relationships (a tag put on an item changes both
    // the item and the tag) keeps its row as it is: its links are written below.
    for (ManagedObject* object : changes.updated)
        if (object->ownRowChangedSinceSave()
            && !writeRow(statements(object->entity()).update, *object, object->rowID(), true, error))
            return fail(QStringLiteral("Cannot update"));
    for (const QSet<ManagedObject*>* set : {&changes.inserted, &changes.updated})
        for (ManagedObject* object : *set)
            if (!writeJoinRows(*object, error))
                return fail(QStringLiteral("Cannot write relationships"));
    std::vector<bool> numbered(m_model.entities().size(), false);
    for (const QSet<ManagedObject*>* set : {&changes.inserted, &changes.deleted})
        for (ManagedObject* object : *set)
            numbered[size_t(object->entity().index())] = true;
    if (!recordHighestRowIDs(m_nextRowID, numbered, error))
        return fail(QStringLiteral("Cannot record row numbers"));
    if (!transaction.commit())
        return fail(QStringLiteral("Cannot commit the save"));
    return true;
}

bool PersistentStore::deleteRows(const std::map<const EntityDescription*, std::vector<qint64>>& rows, QString* error)
{
    if (!isStillTheOpenedFile(error))
        return false;
    Transaction transaction(m_db);
    if (!transaction.begin()) {
        if (error)
            *error = sqliteError(m_db, QStringLiteral("Cannot start the delete"));
        return false;
    }
    std::vector<bool> numbered(m_model.entities().size(), false);
    for (const auto& [entity, rowIDs] : rows)
        numbered[size_t(entity->index())] = true;
    if (!recordHighestRowIDs(m_nextRowID, numbered, error))
        return false;
    for (const auto& [entity, rowIDs] : rows) {
        EntityStatements& s = statements(*entity);
        for (qint64 rowID : rowIDs) {
            sqlite3_reset(s.remove);
            sqlite3_bind_int64(s.remove, 1, rowID);
            const bool removed = sqlite3_step(s.remove) == SQLITE_DONE;
            sqlite3_reset(s.remove);
            if (!removed || !deleteJoinRows(*entity, rowID, error) || !clearLinksTo(*entity, rowID, error)) {
                if (error && error->isEmpty())
                    *error = sqliteError(m_db, QStringLiteral("Cannot delete from %1").arg(entity->name()));
                return false;
            }
        }
    }
    if (!transaction.commit()) {
        if (error)
            *error = sqliteError(m_db, QStringLiteral("Cannot commit the delete"));
        return false;
    }
    return true;
}
