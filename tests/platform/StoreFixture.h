#pragma once

#include "TestModel.h"
#include "platform/ObjectContext.h"
#include "platform/PersistentStore.h"
#include "platform/UndoManager.h"
#include "support/TestSupport.h"
#include "support/TextPrinting.h"

#include <QStringList>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <memory>

// Readable failure messages for the other Qt values the store tests compare.
inline void PrintTo(const QVariant& value, std::ostream* out)
{
    if (value.metaType().id() == QMetaType::QDateTime)
        *out << "date " << value.toDateTime().toMSecsSinceEpoch() << " ms";
    else if (value.metaType().id() == QMetaType::QByteArray)
        *out << "bytes(" << value.toByteArray().size() << ')';
    else
        *out << value.typeName() << ' ' << value.toString().toStdString();
}

namespace storetest {

using namespace testmodel;

// A second, plain SQLite connection to a store file: to look at rows behind the store's back, to
// hold locks and to plant triggers.
class RawConnection
{
public:
    explicit RawConnection(const QString& path)
    {
        sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(m_db, 5000);
    }
    ~RawConnection() { sqlite3_close_v2(m_db); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool exec(const QString& sql)
    {
        char* message = nullptr;
        const bool ok = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &message) == SQLITE_OK;
        if (!ok)
            ADD_FAILURE() << sql.toStdString() << ": " << (message ? message : "?");
        sqlite3_free(message);
        return ok;
    }

    // The first column of every row of a query, as texts.
    QStringList column(const QString& sql)
    {
        QStringList values;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql.toStdString() << ": " << sqlite3_errmsg(m_db);
            return values;
        }
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            values << (text ? QString::fromUtf8(text) : QString());
        }
        sqlite3_finalize(statement);
        return values;
    }

    qint64 scalar(const QString& sql) { return column(sql).value(0).toLongLong(); }

private:
    sqlite3* m_db = nullptr;
};

// Opens, closes and reopens a store of the test model, and builds a small scene of objects:
//   projects alpha (tasks a1 a2, members ann bob) and beta (task b1, member bob), an empty project
//   gamma, a task "loose" in no project, people ann (tasks a1 b1) and bob (task a2), and the note
//   "a1 note" on a1.
class StoreFixture
{
public:
    QString path() const { return m_folder.file(m_fileName); }
    // Switches to another store file of the same folder (closing the current one).
    void useFile(const QString& fileName)
    {
        close();
        m_fileName = fileName;
        open();
    }

    void open()
    {
        QString error;
        context = PersistentStore::openAndLoad(path(), testModel(), &error);
        ASSERT_TRUE(context) << error.toStdString();
        store = context->store();
    }

    void close()
    {
        context.reset();
        store = nullptr;
    }

    void save()
    {
        QString error;
        ASSERT_TRUE(context->save(&error)) << error.toStdString();
    }

    void saveAndReopen()
    {
        save();
        close();
        open();
    }

    template <class T> T* insert(const QString& name)
    {
        T* object = context->insert<T>();
        object->setName(name);
        return object;
    }

    // The live object of the entity with that name, or nothing.
    template <class T> T* named(const QString& name) const
    {
        return static_cast<T*>(
            context->fetchFirst(FetchRequest(T::entityName(), Predicate::key(QStringLiteral("name")) == name)));
    }

    qint64 countOf(const QString& entity, const Predicate& where = {}) const
    {
        return context->count(FetchRequest(entity, where));
    }

    // Names of objects, sorted, for comparisons that ignore order.
    template <class List> static QStringList names(const List& objects)
    {
        QStringList result;
        for (const auto* object : objects)
            result << object->value(QStringLiteral("name")).toString();
        result.sort();
        return result;
    }

    void buildScene()
    {
        auto* alpha = insert<Project>(QStringLiteral("alpha"));
        auto* beta = insert<Project>(QStringLiteral("beta"));
        insert<Project>(QStringLiteral("gamma"));
        auto* ann = insert<Person>(QStringLiteral("ann"));
        auto* bob = insert<Person>(QStringLiteral("bob"));
        auto* a1 = insert<Task>(QStringLiteral("a1"));
        auto* a2 = insert<Task>(QStringLiteral("a2"));
        auto* b1 = insert<Task>(QStringLiteral("b1"));
        auto* loose = insert<Task>(QStringLiteral("loose"));
        auto* note = insert<Note>(QStringLiteral("a1 note"));
        a1->setRank(1);
        a2->setRank(2);
        b1->setRank(3);
        loose->setRank(4);
        a2->setDone(true);
        a1->setProject(alpha);
        alpha->addTask(a2);
        b1->setProject(beta);
        a1->setAssignee(ann);
        b1->setAssignee(ann);
        a2->setAssignee(bob);
        a1->setNote(note);
        alpha->addMember(ann);
        alpha->addMember(bob);
        bob->addProject(beta);
    }

    // Every relationship of every live object has its inverse in step, and points only at live
    // objects of the same context.
    void expectConsistent(const ObjectContext* of = nullptr) const
    {
        const ObjectContext* in = of ? of : context.get();
        for (const auto& entity : testModel().entities()) {
            for (ManagedObject* object : in->objectsOfEntity(entity->name())) {
                for (size_t r = 0; r < entity->relationships().size(); ++r) {
                    const RelationshipDescription& relationship = entity->relationships()[r];
                    QList<ManagedObject*> targets;
                    if (relationship.toMany)
                        targets = QList<ManagedObject*>(object->objectsAt(int(r)).begin(), object->objectsAt(int(r)).end());
                    else if (ManagedObject* target = object->objectAt(int(r)))
                        targets << target;
                    for (ManagedObject* target : targets) {
                        SCOPED_TRACE(describe(object) + " ." + relationship.name.toStdString() + " -> " + describe(target));
                        EXPECT_FALSE(target->isDeleted());
                        EXPECT_EQ(target->context(), in);
                        const RelationshipDescription& inverse = target->entity().relationship(relationship.inverseIndex);
                        if (inverse.toMany)
                            EXPECT_TRUE(target->objectsAt(relationship.inverseIndex).contains(object));
                        else
                            EXPECT_EQ(target->objectAt(relationship.inverseIndex), object);
                    }
                }
            }
        }
    }

    // Every live object with its attributes and relationships, as text.
    QStringList snapshot(const ObjectContext* of = nullptr) const
    {
        QStringList lines;
        for (const auto& entity : testModel().entities()) {
            for (ManagedObject* object : (of ? of : context.get())->objectsOfEntity(entity->name())) {
                QStringList parts{entity->name()};
                for (const AttributeDescription& attribute : entity->attributes()) {
                    const QVariant value = object->value(attribute.name);
                    QString text = QStringLiteral("-");
                    if (value.metaType().id() == QMetaType::QDateTime)
                        text = value.toDateTime().toUTC().toString(Qt::ISODateWithMs);
                    else if (value.metaType().id() == QMetaType::QByteArray)
                        text = QString::fromLatin1(value.toByteArray().toHex());
                    else if (value.isValid())
                        text = QStringLiteral("'%1'").arg(value.toString());
                    parts << attribute.name + QLatin1Char('=') + text;
                }
                for (size_t r = 0; r < entity->relationships().size(); ++r) {
                    const RelationshipDescription& relationship = entity->relationships()[r];
                    QStringList targets;
                    if (relationship.toMany)
                        targets = names(object->objectsAt(int(r)));
                    else if (ManagedObject* target = object->objectAt(int(r)))
                        targets << target->value(QStringLiteral("name")).toString();
                    parts << relationship.name + QStringLiteral("=[") + targets.join(QLatin1Char(',')) + QLatin1Char(']');
                }
                lines << parts.join(QLatin1Char(' '));
            }
        }
        lines.sort();
        return lines;
    }

    // What the file holds now, read through a second connection while this context stays open.
    QStringList fileSnapshot() const
    {
        QString error;
        std::unique_ptr<ObjectContext> reader = context->openReadOnlySnapshot(&error);
        EXPECT_TRUE(reader) << error.toStdString();
        if (!reader)
            return {};
        expectConsistent(reader.get());
        return snapshot(reader.get());
    }

    // What is in memory now is exactly what the file gives back after a save and a reopen.
    void expectSameAfterReopen()
    {
        expectConsistent();
        const QStringList before = snapshot();
        saveAndReopen();
        EXPECT_EQ(snapshot(), before);
        expectConsistent();
    }

    static std::string describe(const ManagedObject* object)
    {
        return (object->entity().name() + QLatin1Char(' ') + object->value(QStringLiteral("name")).toString()).toStdString();
    }

    testsupport::TempFolder m_folder;
    QString m_fileName = QStringLiteral("store.sqlite");
    PersistentStore* store = nullptr; // the context's
    std::unique_ptr<ObjectContext> context;
};

// When a contract case acts on its objects: while they are new in memory, or after they were saved
// and the store was closed and opened again.
enum class Stage { Fresh, Reopened };

inline const char* nameOf(Stage stage)
{
    return stage == Stage::Fresh ? "Fresh" : "Reopened";
}

inline std::string stageName(const ::testing::TestParamInfo<Stage>& info)
{
    return nameOf(info.param);
}

// The stage by name in the test's listing and its failures, not as the enum's bytes.
inline void PrintTo(Stage stage, std::ostream* out)
{
    *out << nameOf(stage);
}

// The contract fixture: each case builds its objects, calls settle(), then acts and checks.
class StoreContract : public ::testing::TestWithParam<Stage>, public StoreFixture
{
protected:
    void SetUp() override { open(); }
    void TearDown() override { close(); }

    // Fresh: the objects stay new and unsaved; the set-up is announced and leaves no undo step.
    // Reopened: the objects are saved, the store is closed and opened again.
    void settle()
    {
        if (GetParam() == Stage::Reopened) {
            saveAndReopen();
            return;
        }
        context->processPendingChanges();
        context->undoManager()->removeAllActions();
    }
};

#define STORE_CONTRACT_SUITE(suite)                                                                                    \
    class suite : public storetest::StoreContract                                                                     \
    {                                                                                                                  \
    };                                                                                                                 \
    INSTANTIATE_TEST_SUITE_P(FreshAndReopened, suite,                                                                 \
                             ::testing::Values(storetest::Stage::Fresh, storetest::Stage::Reopened),                  \
                             storetest::stageName)

} // namespace storetest
