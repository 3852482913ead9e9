/*
 * Builds the object models the store tests run on, with typed classes to read and write their
 * objects. Each entity class describes itself through a static describe(), which detail::add()
 * runs on a fresh entity together with a factory for that class; testModel() does this for the
 * four classes once and hands out the same model from then on. At run time the accessors pass enum
 * values as indexes to ManagedObject, so each enum must keep the order in which describe()
 * registers things. olderTestModel() registers its entities by hand instead and backs them with
 * PlainObject, whose values are reached by key.
 */
#pragma once

#include "platform/EntityDescription.h"
#include "platform/ManagedObjectAccessors.h"

#include <QList>

// A small object model for the store's own tests. It covers every attribute type and every kind of
// relationship the store knows:
//   Project.tasks   1-n  Task.project   (cascade from the project, nullify from the task)
//   Person.tasks    1-n  Task.assignee  (nullify both ways)
//   Task.note       1-1  Note.task      (cascade from the task)
//   Project.members n-n  Person.projects
// Every entity has a "name", so tests can find objects again after the store was reopened.
namespace testmodel {

// Project names these classes in its signatures before they are defined.
class Task;
class Person;
class Note;

// The cast is unchecked: the caller picks T to match the entity the relationship points to. A QSet
// has no fixed order, so neither has the returned list, and tests must sort or search it rather
// than rely on positions. An empty set gives an empty list.
template <class T> QList<T*> typedList(const QSet<ManagedObject*>& objects)
{
    QList<T*> result;
    for (ManagedObject* object : objects)
        result.append(static_cast<T*>(object));
    return result;
}

class Project : public ManagedObject
{
public:
// One list feeds the enum, the accessors and the registration, so an attribute added or moved here
// changes in all three together and the indexes cannot drift apart.
#define TESTPROJECT_ATTRIBUTES(X)                                                                                      \
    X(String, name, name, setName)                                                                                     \
    X(Integer16, position, position, setPosition)                                                                      \
    X(Integer32, counter, counter, setCounter)                                                                         \
    X(Integer64, serial, serial, setSerial)                                                                            \
    X(Double, ratio, ratio, setRatio)                                                                                  \
    X(Boolean, archived, archived, setArchived)                                                                        \
    X(Date, created, created, setCreated)                                                                              \
    X(Binary, payload, payload, setPayload)
    enum Attribute { TESTPROJECT_ATTRIBUTES(QX_ATTRIBUTE_ENUM) };
    // Hand-written, unlike the attributes: the values 0 and 1 must follow the order of the
    // addRelationship() calls in describe(). Swapping only one side would make tasks() read the
    // members and cast them to Task.
    enum Relationship { tasksRelationship, membersRelationship };
    TESTPROJECT_ATTRIBUTES(QX_ATTRIBUTE_ACCESSORS)

    static QString entityName() { return QStringLiteral("Project"); }
    static void describe(EntityDescription& entity)
    {
        TESTPROJECT_ATTRIBUTES(QX_ATTRIBUTE_REGISTER)
        entity.addRelationship(QStringLiteral("tasks"), QStringLiteral("Task"), QStringLiteral("project"), true,
                               DeleteRule::Cascade);
        // The third argument names the relationship at the other end, and the flag says whether
        // this end is to-many. Person.projects names "members" in return and is to-many as well,
        // which makes the pair n-n.
        entity.addRelationship(QStringLiteral("members"), QStringLiteral("Person"), QStringLiteral("projects"), true);
    }

    QList<Task*> tasks() const { return typedList<Task>(objectsAt(tasksRelationship)); }
    QList<Person*> members() const { return typedList<Person>(objectsAt(membersRelationship)); }
    // Takes any ManagedObject, so the compiler does not catch an object of the wrong entity;
    // tasks() would later cast it to Task regardless.
    void addTask(ManagedObject* task) { addObjectAt(tasksRelationship, task); }
    void addMember(ManagedObject* person) { addObjectAt(membersRelationship, person); }
    void removeMember(ManagedObject* person) { removeObjectAt(membersRelationship, person); }
};

class Task : public ManagedObject
{
public:
#define TESTTASK_ATTRIBUTES(X)                                                                                         \
    X(String, name, name, setName)                                                                                     \
    X(Integer32, rank, rank, setRank)                                                                                  \
    X(Date, due, due, setDue)                                                                                          \
    X(Boolean, done, done, setDone)                                                                                    \
    X(Date, createdAt, createdAt, setCreatedAt)
    enum Attribute { TESTTASK_ATTRIBUTES(QX_ATTRIBUTE_ENUM) };
    // Values 0, 1 and 2, in the order of the addRelationship() calls below.
    enum Relationship { projectRelationship, assigneeRelationship, noteRelationship };
    TESTTASK_ATTRIBUTES(QX_ATTRIBUTE_ACCESSORS)

    // How many tasks are in memory, in any context: what the store frees shows here.
    static inline int instances = 0;
    // Tasks made by the model's factory count too, since it uses this constructor. Objects of the
    // older model's Task entity are PlainObjects and do not count.
    Task() { ++instances; }
    ~Task() override { --instances; }

    static QString entityName() { return QStringLiteral("Task"); }
    static void describe(EntityDescription& entity)
    {
        TESTTASK_ATTRIBUTES(QX_ATTRIBUTE_REGISTER)
        entity.addRelationship(QStringLiteral("project"), QStringLiteral("Project"), QStringLiteral("tasks"), false);
        // Person.tasks is the inverse here, while Project.tasks is the inverse of "project": the
        // two share a name but belong to different entities.
        entity.addRelationship(QStringLiteral("assignee"), QStringLiteral("Person"), QStringLiteral("tasks"), false);
        entity.addRelationship(QStringLiteral("note"), QStringLiteral("Note"), QStringLiteral("task"), false,
                               DeleteRule::Cascade);
    }

    Project* project() const { return static_cast<Project*>(objectAt(projectRelationship)); }
    void setProject(ManagedObject* project) { setObjectAt(projectRelationship, project); }
    Person* assignee() const;
    void setAssignee(ManagedObject* person) { setObjectAt(assigneeRelationship, person); }
    Note* note() const;
    void setNote(ManagedObject* note) { setObjectAt(noteRelationship, note); }

    // Hooks: a creation time that is part of the insertion, a default name written by the save, and
    // a count of wake-ups from the file.
    void awakeFromInsert() override { setCreatedAt(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC)); }
    // Only an empty name is filled in: "a1" stays as it is, and once the default is set a further
    // call changes nothing.
    void willSave() override
    {
        if (name().isEmpty())
            setName(QStringLiteral("Untitled task"));
    }
    void awakeFromFetch() override { ++fetchWakeUps; }
    // A plain member, not a registered attribute, so it is not part of the model and starts at 0
    // in each newly made object.
    int fetchWakeUps = 0;
};

class Person : public ManagedObject
{
public:
    // With a single attribute there is no list macro; index 0 must remain the first addAttribute()
    // call in describe().
    enum Attribute { nameAttribute };
    enum Relationship { tasksRelationship, projectsRelationship };

    static QString entityName() { return QStringLiteral("Person"); }
    static void describe(EntityDescription& entity)
    {
        entity.addAttribute(QStringLiteral("name"), AttributeType::String);
        entity.addRelationship(QStringLiteral("tasks"), QStringLiteral("Task"), QStringLiteral("assignee"), true);
        entity.addRelationship(QStringLiteral("projects"), QStringLiteral("Project"), QStringLiteral("members"), true);
    }

    QString name() const { return stringAt(nameAttribute); }
    void setName(const QString& name) { setStringAt(nameAttribute, name); }
    QList<Task*> tasks() const { return typedList<Task>(objectsAt(tasksRelationship)); }
    QList<Project*> projects() const { return typedList<Project>(objectsAt(projectsRelationship)); }
    // The other end of Project::addMember(): either call links the same pair.
    void addProject(ManagedObject* project) { addObjectAt(projectsRelationship, project); }
};

class Note : public ManagedObject
{
public:
    enum Attribute { nameAttribute };
    enum Relationship { taskRelationship };

    static QString entityName() { return QStringLiteral("Note"); }
    static void describe(EntityDescription& entity)
    {
        entity.addAttribute(QStringLiteral("name"), AttributeType::String);
        // To-one here and to-one in Task.note, hence 1-1. The cascade is declared on the task's
        // side only.
        entity.addRelationship(QStringLiteral("task"), QStringLiteral("Task"), QStringLiteral("note"), false);
    }

    QString name() const { return stringAt(nameAttribute); }
    void setName(const QString& name) { setStringAt(nameAttribute, name); }
    Task* task() const { return static_cast<Task*>(objectAt(taskRelationship)); }
};

// Defined down here because the cast from ManagedObject to Person needs the complete class, which
// Task sees only as a forward declaration.
inline Person* Task::assignee() const
{
    return static_cast<Person*>(objectAt(assigneeRelationship));
}

inline Note* Task::note() const
{
    return static_cast<Note*>(objectAt(noteRelationship));
}

// An object of a model that has no class of its own (read and written by key).
class PlainObject : public ManagedObject
{
};

namespace detail {
// T needs a static entityName(), a static describe() and a default constructor. Relationships
// refer to entities by name, so Project can mention Task before Task is added.
template <class T> void add(ObjectModel& model)
{
    T::describe(model.addEntity(T::entityName(), [] { return new T; }));
}
} // namespace detail

// The current model, version 2.
inline const ObjectModel& testModel()
{
    // Built on the first call and never deleted, so the reference stays valid until the process
    // ends, even for objects destroyed during static clean-up.
    static const ObjectModel* model = [] {
        auto* built = new ObjectModel(QStringLiteral("store_tests"), 2);
        detail::add<Project>(*built);
        detail::add<Task>(*built);
        detail::add<Person>(*built);
        detail::add<Note>(*built);
        // Comes after the last entity, when every name used by a relationship has been registered.
        built->finish();
        return built;
    }();
    return *model;
}

// The model as an older program had it (version 1): projects had no "serial" and no "payload",
// tasks had no note, and there were no notes at all.
inline const ObjectModel& olderTestModel()
{
    static const ObjectModel* model = [] {
        // Same model name as testModel() with a lower version, so the two stand for two versions
        // of one model.
        auto* built = new ObjectModel(QStringLiteral("store_tests"), 1);
        // No typed class fits these entities: without "serial", "ratio" is the fourth attribute
        // (index 3) here but the fifth (index 4) in Project, so Project's accessors would read the
        // wrong slot.
        auto plain = [] { return new PlainObject; };
        EntityDescription& project = built->addEntity(QStringLiteral("Project"), plain);
        project.addAttribute(QStringLiteral("name"), AttributeType::String);
        project.addAttribute(QStringLiteral("position"), AttributeType::Integer16);
        project.addAttribute(QStringLiteral("counter"), AttributeType::Integer32);
        project.addAttribute(QStringLiteral("ratio"), AttributeType::Double);
        project.addAttribute(QStringLiteral("archived"), AttributeType::Boolean);
        project.addAttribute(QStringLiteral("created"), AttributeType::Date);
        project.addRelationship(QStringLiteral("tasks"), QStringLiteral("Task"), QStringLiteral("project"), true,
                                DeleteRule::Cascade);
        project.addRelationship(QStringLiteral("members"), QStringLiteral("Person"), QStringLiteral("projects"), true);
        EntityDescription& task = built->addEntity(QStringLiteral("Task"), plain);
        task.addAttribute(QStringLiteral("name"), AttributeType::String);
        task.addAttribute(QStringLiteral("rank"), AttributeType::Integer32);
        task.addAttribute(QStringLiteral("due"), AttributeType::Date);
        task.addAttribute(QStringLiteral("done"), AttributeType::Boolean);
        task.addAttribute(QStringLiteral("createdAt"), AttributeType::Date);
        task.addRelationship(QStringLiteral("project"), QStringLiteral("Project"), QStringLiteral("tasks"), false);
        // The list ends here, as "note" would need a Note entity that this model lacks.
        task.addRelationship(QStringLiteral("assignee"), QStringLiteral("Person"), QStringLiteral("tasks"), false);
        EntityDescription& person = built->addEntity(QStringLiteral("Person"), plain);
        person.addAttribute(QStringLiteral("name"), AttributeType::String);
        person.addRelationship(QStringLiteral("tasks"), QStringLiteral("Task"), QStringLiteral("assignee"), true);
        person.addRelationship(QStringLiteral("projects"), QStringLiteral("Project"), QStringLiteral("members"), true);
        built->finish();
        return built;
    }();
    return *model;
}

} // namespace testmodel
