#include "FuzzQuiet.h"

#include "platform/ObjectContext.h"
#include "platform/PersistentStore.h"
#include "tests/platform/TestModel.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdlib>
#include <memory>

// Loads store files that another program wrote or a damaged disk changed. An input is SQL run on a
// sound, empty store of the store tests' model (the seeds write rows, links and metadata as the
// store does, and the fuzzer bends them), optionally followed by a line "-- bytes" and lines of
// an offset into the file and a byte written there, both in decimal: damage below what SQL can
// write. The load must fail, or hand out objects whose links are in step and whose values read;
// a load that fails leaves every row of the file as it was, and a file set aside is moved whole.

namespace {

using testmodel::testModel;

constexpr QByteArrayView kBytesMark = "\n-- bytes\n";

QString folder()
{
    // In memory where the system has room for it: every load syncs the file several times.
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/quexel-store-fuzz-XXXXXX")
                                                                        : QDir::tempPath() + QStringLiteral("/quexel-store-fuzz-XXXXXX"));
    return dir.path();
}

QString storePath()
{
    return folder() + QStringLiteral("/store.sqlite");
}

void clearFolder()
{
    QDir dir(folder());
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden))
        dir.remove(name);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A sound store of the model with no objects, made by the store itself.
const QByteArray& emptyStore()
{
    static const QByteArray bytes = [] {
        clearFolder();
        {
            QString error;
            if (!PersistentStore::open(storePath(), testModel(), &error))
                std::abort();
        }
        return readFile(storePath());
    }();
    return bytes;
}

// What the SQL of an input may do: read, write rows and make tables and indexes. Nothing that
// reaches outside the file (attaching others, vacuuming into them) or that runs code later in the
// store's own statements (triggers, views).
int authorize(void*, int action, const char*, const char*, const char*, const char*)
{
    switch (action) {
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_INDEX:
    case SQLITE_DELETE:
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_READ:
    case SQLITE_SELECT:
    case SQLITE_FUNCTION:
    case SQLITE_TRANSACTION:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    default:
        return SQLITE_DENY;
    }
}

// Runs the input's SQL on the store file, within bounds of time and size.
void runSql(const QByteArray& sql)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(storePath()).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return;
    }
    sqlite3_exec(db, "PRAGMA synchronous=OFF; PRAGMA max_page_count=2000", nullptr, nullptr, nullptr);
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, 100000);
    sqlite3_set_authorizer(db, authorize, nullptr);
    int steps = 0;
    sqlite3_progress_handler(db, 1000, [](void* count) { return ++*static_cast<int*>(count) > 10000 ? 1 : 0; }, &steps);
    sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
    sqlite3_close_v2(db);
}

// Writes the byte of each line "<offset> <byte>" at its offset (past the end: from the start again).
void damage(const QByteArray& lines)
{
    QByteArray file = readFile(storePath());
    if (file.isEmpty())
        return;
    for (const QByteArray& line : lines.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        bool read[2] = {};
        const qulonglong offset = fields.value(0).toULongLong(&read[0]);
        const uint byte = fields.value(1).toUInt(&read[1]);
        if (read[0] && read[1])
            file[qsizetype(offset % qulonglong(file.size()))] = char(byte);
    }
    writeFile(storePath(), file);
}

// Every row of every table of the file, as SQLite reads it, with what could not be read. An open
// brings the schema and the store's own two keys (its identifier, its model's version) up to date
// before its objects load: those are not rows a user made.
QByteArray rowsOf(const QString& path)
{
    QByteArray rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return "unreadable";
    }
    const auto readAll = [&](const char* sql, int firstColumn, const auto& eachRow) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
            rows += "cannot read: " + QByteArray(sql) + '\n';
            return;
        }
        int step;
        while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
            for (int c = firstColumn; c < sqlite3_column_count(statement); ++c) {
                rows += QByteArray::number(sqlite3_column_type(statement, c)) + ':';
                const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, c));
                rows += QByteArray(bytes, sqlite3_column_bytes(statement, c)).toHex() + ' ';
            }
            rows += '\n';
            eachRow(statement);
        }
        if (step != SQLITE_DONE)
            rows += "stopped: " + QByteArray::number(step) + '\n';
        sqlite3_finalize(statement);
    };
    QList<QByteArray> tables;
    readAll("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", 0, [&](sqlite3_stmt* statement) {
        tables << QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    });
    for (const QByteArray& table : tables) {
        QByteArray quoted = table;
        quoted.replace('"', "\"\"");
        const QByteArray sql = table == "Z_METADATA"
            ? "SELECT rowid, * FROM Z_METADATA WHERE key NOT IN ('identifier', 'model_version') ORDER BY rowid"
            : "SELECT rowid, * FROM \"" + quoted + "\" ORDER BY rowid";
        rows += table + '\n';
        readAll(sql.constData(), 0, [](sqlite3_stmt*) {});
    }
    sqlite3_close_v2(db);
    return rows;
}

// The objects of a loaded store: every link has its inverse and points at a live object of the
// same context, and every value reads.
void expectSound(const ObjectContext& context)
{
    for (const auto& entity : testModel().entities()) {
        for (ManagedObject* object : context.objectsOfEntity(entity->name())) {
            for (const AttributeDescription& attribute : entity->attributes())
                object->value(attribute.name);
            for (size_t r = 0; r < entity->relationships().size(); ++r) {
                const RelationshipDescription& relationship = entity->relationships()[r];
                QList<ManagedObject*> targets;
                if (relationship.toMany)
                    targets = QList<ManagedObject*>(object->objectsAt(int(r)).begin(), object->objectsAt(int(r)).end());
                else if (ManagedObject* target = object->objectAt(int(r)))
                    targets << target;
                for (ManagedObject* target : targets) {
                    if (target->isDeleted() || target->context() != &context)
                        std::abort();
                    const RelationshipDescription& inverse = target->entity().relationship(relationship.inverseIndex);
                    if (inverse.toMany ? !target->objectsAt(relationship.inverseIndex).contains(object)
                                       : target->objectAt(relationship.inverseIndex) != object)
                        std::abort();
                }
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    silenceLogging();
    emptyStore();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype mark = input.indexOf(kBytesMark);
    clearFolder();
    if (!writeFile(storePath(), emptyStore()))
        std::abort();
    runSql(input.left(mark < 0 ? input.size() : mark));
    if (mark >= 0)
        damage(input.mid(mark + kBytesMark.size()));
    const QByteArray before = readFile(storePath());
    const QByteArray rowsBefore = rowsOf(storePath());

    QString error;
    std::unique_ptr<ObjectContext> context = PersistentStore::openAndLoad(storePath(), testModel(), &error);
    if (!context) {
        if (error.isEmpty() || rowsOf(storePath()) != rowsBefore)
            std::abort();
        return 0;
    }
    if (context->store()->outcome() == PersistentStore::OpenOutcome::ReplacedDamaged
        && readFile(context->store()->damagedCopyPath()) != before)
        std::abort();
    expectSound(*context);
    return 0;
}
