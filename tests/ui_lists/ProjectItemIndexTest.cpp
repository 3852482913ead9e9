// The records of projects' items that the quadrant tables arrange from: whatever happens to the
// items after the records are made, or while they are made in idle time, the records kept must
// read as records made anew would.
#include "tests/model/DocumentFixture.h"

#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/UndoManager.h"
#include "ui/lists/ProjectItemIndex.h"

#include <QCoreApplication>
#include <QDateTime>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// One item's record as the arrangements read it.
struct Line
{
    const void* item = nullptr;
    quint64 present = 0;
    std::vector<qint64> bits;
    qint64 quadrant = 0;
    qint64 state = 0;
    bool operator==(const Line&) const = default;
};

void PrintTo(const Line& line, std::ostream* out)
{
    *out << static_cast<const TODOItem*>(line.item)->name().toStdString() << " present " << line.present << " quadrant "
         << line.quadrant << " state " << line.state << " bits";
    for (const qint64 bits : line.bits)
        *out << ' ' << bits;
}

class ProjectItemIndexTest : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        first = project(QStringLiteral("First"));
        second = project(QStringLiteral("Second"));
        // Items with and without due dates, so that they hold different counts of numbers.
        for (int n = 0; n < 6; ++n) {
            item(first, QStringLiteral("f%1").arg(n), n % 4, n % 3 == 0);
            item(second, QStringLiteral("s%1").arg(n), (n + 1) % 4, n % 2 == 0);
        }
        context->processPendingChanges();
        ASSERT_TRUE(document->saveContext());
    }

    TODOList* project(const QString& name)
    {
        TODOList* made = document->newProject();
        made->setName(name);
        return made;
    }

    TODOItem* item(TODOList* owner, const QString& name, int quadrant, bool due = false)
    {
        TODOItem* made = document->newItemForProject(owner, name, quadrant);
        if (due)
            made->setDueDate(QDateTime(QDate(2026, 3, 1), QTime(9, 0)));
        return made;
    }

    TODOItem* named(const QString& name) const
    {
        return context->fetchObjects<TODOItem>(FetchRequest(TODOItem::entityName(), Predicate::key(QStringLiteral("name")) == name))
            .value(0);
    }

    // Makes the records of both projects, as after their first shows were painted.
    void keepBoth()
    {
        for (TODOList* shown : {first, second}) {
            index.keepRecordsSoon(*context, *shown);
            ASSERT_TRUE(testsupport::waitUntil([&] { return index.keptRecordsOf(*context, *shown); }));
        }
    }

    static std::vector<Line> linesOf(const ProjectItemIndex::Records& records)
    {
        std::vector<Line> lines;
        for (const ProjectItemIndex::Records::Item& record : records.items) {
            const NumberRecord numbers = records.numbersOf(record);
            lines.push_back({record.address, numbers.present, {numbers.bits, numbers.bits + numbers.count()},
                             record.quadrant, record.state});
        }
        return lines;
    }

    // What records made now would hold.
    std::vector<Line> freshLinesOf(const TODOList& project) const
    {
        const EntityDescription& entity = *context->model().entity(TODOItem::entityName());
        std::vector<Line> lines;
        ProjectItemIndex::forEachLiveItem(project, [&](ManagedObject* object, const NumberRecord& numbers) {
            lines.push_back({object, numbers.present, {numbers.bits, numbers.bits + numbers.count()},
                             numbers.integerAt(entity.attribute(TODOItem::quadrantAttribute)),
                             numbers.integerAt(entity.attribute(TODOItem::stateAttribute))});
        });
        return lines;
    }

    // Every project of the store that is not deleted.
    std::vector<TODOList*> liveProjects() const
    {
        std::vector<TODOList*> live;
        for (ManagedObject* object : context->objectsOfEntity(TODOList::entityName()))
            if (!object->isDeleted())
                live.push_back(static_cast<TODOList*>(object));
        return live;
    }

    ProjectItemIndex index;
    TODOList* first = nullptr;
    TODOList* second = nullptr;
};

TEST_F(ProjectItemIndexTest, KeptRecordsReadAsRecordsMadeAnewAfterEachChange)
{
    using Change = std::function<void()>;
    struct Case
    {
        const char* what;
        Change change;
    };
    const QDateTime later(QDate(2026, 4, 2), QTime(10, 30));
    const std::vector<Case> cases{
        {"a due date moved", [&] { named(QStringLiteral("f0"))->setDueDate(later); }},
        {"a due date given, one more number", [&] { named(QStringLiteral("f1"))->setDueDate(later); }},
        {"a due date taken away, one number less", [&] { named(QStringLiteral("f3"))->setDueDate(QDateTime()); }},
        {"moved to another quadrant and trashed",
         [&] {
             named(QStringLiteral("s1"))->setQuadrant(3);
             named(QStringLiteral("s2"))->setState(2);
         }},
        {"new items in both projects", [&] {
             item(first, QStringLiteral("f new"), 2, true);
             item(second, QStringLiteral("s new 1"), 0);
             item(second, QStringLiteral("s new 2"), 1, true);
         }},
        {"deleted", [&] { context->deleteObject(named(QStringLiteral("f2"))); }},
        {"deleted and saved, which frees it",
         [&] {
             context->deleteObject(named(QStringLiteral("s3")));
             ASSERT_TRUE(document->saveContext());
         }},
        {"deleted in a batch after a save",
         [&] {
             ASSERT_TRUE(document->saveContext());
             ASSERT_EQ(context->batchDelete(FetchRequest(TODOItem::entityName(), Predicate::key(QStringLiteral("name")) == "f4")), 1);
         }},
        {"moved to the other project and renumbered",
         [&] {
             TODOItem* moved = named(QStringLiteral("f5"));
             moved->setList(second);
             moved->setDueDate(later);
         }},
        {"moved away and back in one change", [&] {
             TODOItem* moved = named(QStringLiteral("s0"));
             moved->setList(first);
             moved->setList(second);
             moved->setQuadrant(2);
         }},
        {"new and moved at once", [&] { item(first, QStringLiteral("f passing"), 1)->setList(second); }},
        {"new and deleted at once", [&] { context->deleteObject(item(first, QStringLiteral("f brief"), 1)); }},
        {"its deletion undone", [&] {
             context->deleteObject(named(QStringLiteral("s4")));
             context->processPendingChanges();
             ASSERT_TRUE(context->undoManager()->canUndo());
             context->undoManager()->undo();
         }},
    };
    keepBoth();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        // Changes not announced yet have not reached the records: none are handed out.
        if (context->hasUndeliveredChanges()) {
            EXPECT_EQ(index.keptRecordsOf(*context, *first), nullptr);
        }
        context->processPendingChanges();
        ASSERT_TRUE(document->saveContext());
        for (TODOList* shown : {first, second}) {
            const ProjectItemIndex::Records* records = index.keptRecordsOf(*context, *shown);
            ASSERT_NE(records, nullptr) << shown->name().toStdString();
            EXPECT_EQ(linesOf(*records), freshLinesOf(*shown)) << shown->name().toStdString();
        }
    }
}

TEST_F(ProjectItemIndexTest, ADeletedProjectTakesItsRecordsAlongAndLeavesTheOthers)
{
    keepBoth();
    context->deleteObject(second);
    context->processPendingChanges();
    EXPECT_EQ(index.keptRecordsOf(*context, *second), nullptr);
    const ProjectItemIndex::Records* records = index.keptRecordsOf(*context, *first);
    ASSERT_NE(records, nullptr);
    EXPECT_EQ(linesOf(*records), freshLinesOf(*first));
}

// The records made in idle time, a step per turn, with changes after so many of the making's turns:
// none, some, all but the last, and all (a new project then has its records made too).
class ProjectItemIndexIdleTest : public ProjectItemIndexTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(ProjectItemIndexIdleTest, RecordsMadeInIdleTimeReadAsRecordsMadeAnewWhateverChangesOnTheWay)
{
    const int turns = GetParam();
    const QDateTime later(QDate(2026, 5, 3), QTime(8, 15));
    struct Change
    {
        const char* what;
        std::function<void()> make;
    };
    // Each changes items the making has ordered or read already, or not yet.
    const std::vector<Change> changes{
        {"an item deleted", [&] { context->deleteObject(named(QStringLiteral("f1"))); }},
        {"an item moved to the other project", [&] { named(QStringLiteral("f2"))->setList(second); }},
        {"an item moved back and renumbered",
         [&] {
             TODOItem* moved = named(QStringLiteral("f2"));
             moved->setList(first);
             moved->setDueDate(later);
         }},
        {"new items in both projects",
         [&] {
             item(first, QStringLiteral("f idle"), 3, true);
             item(second, QStringLiteral("s idle"), 2);
         }},
        {"a due date given and a quadrant changed",
         [&] {
             named(QStringLiteral("s1"))->setDueDate(later);
             named(QStringLiteral("s2"))->setQuadrant(0);
         }},
        {"a new project with items", [&] {
             TODOList* third = project(QStringLiteral("Third"));
             item(third, QStringLiteral("t0"), 1, true);
             item(third, QStringLiteral("t1"), 2);
         }},
        {"a project deleted", [&] { context->deleteObject(named(QStringLiteral("t0"))->list()); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        ProjectItemIndex idle(nullptr, std::chrono::nanoseconds(0));
        idle.keepEveryProjectsRecordsWhenIdle(*context);
        for (int turn = 0; turn < turns; ++turn)
            QCoreApplication::sendPostedEvents(&idle);
        change.make();
        // A turn while the change waits for its notice reads nothing of it.
        QCoreApplication::sendPostedEvents(&idle);
        context->processPendingChanges();
        const std::vector<TODOList*> projects = liveProjects();
        ASSERT_TRUE(testsupport::waitUntil([&] {
            return std::all_of(projects.cbegin(), projects.cend(),
                               [&](TODOList* shown) { return idle.keptRecordsOf(*context, *shown); });
        }));
        for (TODOList* shown : projects)
            EXPECT_EQ(linesOf(*idle.keptRecordsOf(*context, *shown)), freshLinesOf(*shown)) << shown->name().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(TurnsBeforeTheChange, ProjectItemIndexIdleTest, ::testing::Values(0, 1, 2, 3, 8));

// A project shown while the window idles has its records made before the others', over several
// turns as they are, without one turn reading all its items; the project whose making it
// interrupted is made after it.
TEST_F(ProjectItemIndexTest, AProjectShownWhileIdleIsMadeFirstAndInSlices)
{
    TODOList* large = project(QStringLiteral("Large"));
    for (int n = 0; n < 1000; ++n)
        item(large, QStringLiteral("l%1").arg(n), n % 4, n % 5 == 0);
    context->processPendingChanges();
    ProjectItemIndex idle(nullptr, std::chrono::nanoseconds(0));
    idle.keepEveryProjectsRecordsWhenIdle(*context);
    QCoreApplication::sendPostedEvents(&idle);
    idle.keepRecordsSoon(*context, *large);
    int turns = 0;
    while (!idle.keptRecordsOf(*context, *large) && turns < 100) {
        QCoreApplication::sendPostedEvents(&idle);
        ++turns;
    }
    ASSERT_NE(idle.keptRecordsOf(*context, *large), nullptr);
    EXPECT_GT(turns, 2);
    EXPECT_EQ(linesOf(*idle.keptRecordsOf(*context, *large)), freshLinesOf(*large));
    EXPECT_EQ(idle.keptRecordsOf(*context, *first), nullptr);
    EXPECT_EQ(idle.keptRecordsOf(*context, *second), nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return idle.keptRecordsOf(*context, *first) && idle.keptRecordsOf(*context, *second); }));
    for (TODOList* shown : {first, second})
        EXPECT_EQ(linesOf(*idle.keptRecordsOf(*context, *shown)), freshLinesOf(*shown)) << shown->name().toStdString();
}

// A large project's item addresses are taken over several turns before any item is read, and read
// lowest first from all that was taken: a change of its items after some of them are taken, after
// all, or once some are read has them taken anew, so that its records read as records made anew.
TEST_F(ProjectItemIndexTest, ALargeProjectChangedWhileItsItemsAreOrderedIsReadAnew)
{
    TODOList* large = project(QStringLiteral("Large"));
    for (int n = 0; n < 5000; ++n)
        item(large, QStringLiteral("l%1").arg(n), n % 4, n % 5 == 0);
    context->processPendingChanges();
    const QDateTime later(QDate(2026, 6, 4), QTime(7, 45));
    struct Change
    {
        const char* what;
        std::function<void(int)> make; // given a number no other turn of the change has
    };
    const std::vector<Change> changes{
        {"an item joined", [&](int n) { item(large, QStringLiteral("l new %1").arg(n), 2, true); }},
        {"an item left", [&](int n) { named(QStringLiteral("l%1").arg(10 + n))->setList(first); }},
        {"an item deleted", [&](int n) { context->deleteObject(named(QStringLiteral("l%1").arg(20 + n))); }},
        {"an item given a due date", [&](int n) { named(QStringLiteral("l%1").arg(31 + n * 5))->setDueDate(later); }},
    };
    for (const Change& change : changes) {
        for (int turns = 1; turns <= 3; ++turns) {
            SCOPED_TRACE(std::string(change.what) + " after " + std::to_string(turns) + " turns");
            ProjectItemIndex idle(nullptr, std::chrono::nanoseconds(0));
            idle.keepRecordsSoon(*context, *large);
            for (int turn = 0; turn < turns; ++turn)
                QCoreApplication::sendPostedEvents(&idle);
            ASSERT_EQ(idle.keptRecordsOf(*context, *large), nullptr);
            change.make(turns);
            context->processPendingChanges();
            ASSERT_TRUE(testsupport::waitUntil([&] { return idle.keptRecordsOf(*context, *large); }));
            EXPECT_EQ(linesOf(*idle.keptRecordsOf(*context, *large)), freshLinesOf(*large));
        }
    }
}

} // namespace
