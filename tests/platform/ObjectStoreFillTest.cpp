// An object given a record's values in one step (ObjectValues, ManagedObject::fill) ends exactly as
// the same values given one setter at a time leave a twin of it: its values, what the change notice
// says of it, the look-ups that find it, what undo and redo do, and what the file keeps.
#include "StoreFixture.h"

#include "platform/ObjectValues.h"

using namespace storetest;

namespace {

STORE_CONTRACT_SUITE(StoreFill);

// Attribute by attribute; an invalid value clears the attribute.
using Values = QList<std::pair<int, QVariant>>;

// The quarter second is deliberate in effect: as seconds the date is 1700000000.25, which a double
// holds exactly, so passing it through gather() loses nothing.
const QDateTime kDate = QDateTime::fromMSecsSinceEpoch(1'700'000'000'250, Qt::UTC);

// Gathers the values as a reader of records does: by the kind of each attribute.
void gather(ObjectValues& values, const Values& given)
{
    for (const auto& [attribute, value] : given) {
        // An invalid QVariant stands for "clear this attribute", which the typed setters take as a
        // null QString or an empty optional.
        const bool none = !value.isValid();
        switch (values.entity().attribute(attribute).type) {
        case AttributeType::String:
            // Null and empty differ here: a null text clears the attribute, while an empty one is
            // stored as a value.
            values.setText(attribute, none ? QString() : value.toString());
            break;
        case AttributeType::Boolean:
            values.setBool(attribute, none ? std::nullopt : std::optional<bool>(value.toBool()));
            break;
        case AttributeType::Double:
            values.setDouble(attribute, none ? std::nullopt : std::optional<double>(value.toDouble()));
            break;
        // Dates go in as seconds since the epoch and not as a QDateTime, so milliseconds are
        // divided by 1000.0; an integer division would drop the fraction.
        case AttributeType::Date:
            values.setDouble(attribute, none ? std::nullopt
                                             : std::optional<double>(double(value.toDateTime().toMSecsSinceEpoch()) / 1000.0));
            break;
        default:
            // The remaining types all pass as 64-bit integers, wide enough for the serial of
            // 9'000'000'000, which does not fit in 32 bits.
            values.setInteger(attribute, none ? std::nullopt : std::optional<qint64>(value.toLongLong()));
        }
    }
}

// The reference way, which fill() is measured against. It keeps the order of the list, so when an
// attribute is given twice the later value wins.
void setOneByOne(ManagedObject& object, const Values& given)
{
    for (const auto& [attribute, value] : given)
        object.setValueAt(attribute, value);
}

// A snapshot by attribute name that two objects can be compared on. Absent values are entered too,
// so a cleared attribute and a set one do not compare equal.
QVariantMap valuesOf(const ManagedObject& object)
{
    QVariantMap values;
    const auto& attributes = object.entity().attributes();
    for (size_t a = 0; a < attributes.size(); ++a)
        values.insert(attributes[a].name, object.valueAt(int(a)));
    // An undone insertion shows up here, and the parentheses keep the key apart from attribute
    // names.
    values.insert(QStringLiteral("(deleted)"), object.isDeleted());
    return values;
}

struct FillCase
{
    const char* name;
    QString entity;
    Values before; // given by setters when the object is made
    Values given;
};

// The table uses kDate while it is being initialized, so kDate has to stay defined above it. The
// due date 20'000 days earlier is 1700000000.25 - 1728000000 = -27999999.75 seconds, which makes
// it a date before 1970 with a fraction.
const FillCase kCases[] = {
    {"every kind of value given to an object that holds none yet",
     Project::entityName(),
     {},
     {{Project::nameAttribute, QStringLiteral("named")},
      {Project::positionAttribute, 3},
      {Project::counterAttribute, -7},
      {Project::serialAttribute, qint64(9'000'000'000)},
      {Project::ratioAttribute, 0.25},
      {Project::archivedAttribute, true},
      {Project::createdAttribute, kDate}}},
    {"values replaced, cleared, and given again as they are",
     Project::entityName(),
     {{Project::nameAttribute, QStringLiteral("old")},
      {Project::positionAttribute, 1},
      {Project::counterAttribute, 2},
      {Project::serialAttribute, 3},
      {Project::ratioAttribute, 1.5},
      {Project::archivedAttribute, false}},
     {{Project::nameAttribute, QVariant()},
      {Project::positionAttribute, 1},
      {Project::counterAttribute, QVariant()},
      {Project::serialAttribute, 4},
      {Project::ratioAttribute, 1.5},
      {Project::archivedAttribute, true}}},
    {"an empty text is a value; a text given twice keeps the last",
     Project::entityName(),
     {{Project::nameAttribute, QStringLiteral("old")}},
     {{Project::nameAttribute, QStringLiteral("first")}, {Project::nameAttribute, QString(QLatin1String(""))}}},
    // A task is named before: its save names a task without one.
    {"the date its insertion gave is replaced, another one set",
     Task::entityName(),
     {{Task::nameAttribute, QStringLiteral("t")}},
     {{Task::createdAtAttribute, kDate}, {Task::dueAttribute, kDate.addDays(-20'000)}}},
    {"the date its insertion gave is cleared",
     Task::entityName(),
     {{Task::nameAttribute, QStringLiteral("t")}, {Task::rankAttribute, 1}},
     {{Task::createdAtAttribute, QVariant()}, {Task::rankAttribute, 5}}},
    {"the values it is not given stay as they are",
     Task::entityName(),
     {{Task::nameAttribute, QStringLiteral("t")}, {Task::rankAttribute, 2}, {Task::dueAttribute, kDate}},
     {{Task::doneAttribute, true}}},
    {"nothing it is given differs from what it holds",
     Task::entityName(),
     {{Task::nameAttribute, QStringLiteral("t")}, {Task::rankAttribute, 2}, {Task::doneAttribute, true}},
     {{Task::rankAttribute, 2}, {Task::doneAttribute, true}}},
};

// Whether the objects are inserted in the same event that gives them their values, or in an
// earlier one that has already ended.
enum class Made { InTheSameEvent, Before };

// Every integer and presence look-up of the entity, made before the values are given, so that
// the values must keep them in step.
void buildLookUps(const ObjectContext& context, const EntityDescription& entity)
{
    for (size_t a = 0; a < entity.attributes().size(); ++a) {
        // The results are dropped, and the 0 is only a value to ask for; the calls are made for
        // the look-ups they leave behind.
        if (entity.attributes()[a].isInteger())
            context.firstObjectWithInteger(entity, int(a), 0);
        context.objectsWithValue(entity.name(), int(a));
    }
}

// The look-ups find the object by every integer it holds and not by one it held before, and list
// it among the holders of a value exactly when it holds one.
void expectFoundByWhatItHolds(const ObjectContext& context, ManagedObject& object, const Values& before)
{
    const EntityDescription& entity = object.entity();
    for (size_t a = 0; a < entity.attributes().size(); ++a) {
        const int attribute = int(a);
        SCOPED_TRACE(entity.attributes()[a].name.toStdString());
        // Compares both ways at once: a holder missing from the list fails, and so does a listed
        // object without a value.
        EXPECT_EQ(context.objectsWithValue(entity.name(), attribute).contains(&object), object.hasValueAt(attribute));
        if (!entity.attributes()[a].isInteger())
            continue;
        if (object.hasValueAt(attribute)) {
            EXPECT_TRUE(context.objectsWithInteger(entity, attribute, object.integerAt(attribute)).contains(&object));
        }
        for (const auto& [old, value] : before) {
            // An old value is checked only if the object no longer holds it. In the second case
            // position is given 1 again and must still be found under 1, while serial goes from 3
            // to 4 and must be gone from 3.
            if (old == attribute && (!object.hasValueAt(attribute) || object.integerAt(attribute) != value.toLongLong())) {
                EXPECT_FALSE(context.objectsWithInteger(entity, attribute, value.toLongLong()).contains(&object));
            }
        }
    }
}

// What the change notices said of an object: in which set, and each changed key with its old value.
QString noticed(const ObjectChanges& changes, ManagedObject* object)
{
    QString seen;
    if (changes.inserted.contains(object))
        seen += QStringLiteral("inserted ");
    if (changes.updated.contains(object))
        seen += QStringLiteral("updated ");
    // Belongs to the current event, so this has to be called while the notice is being delivered.
    const QVariantHash changed = object->changedValuesForCurrentEvent();
    // A hash has no fixed order; sorting the keys lets the texts of two objects be compared. A
    // rank that was 1 reads "updated rank=1;", and one that was absent "updated rank had none;".
    QStringList keys = changed.keys();
    keys.sort();
    for (const QString& key : keys)
        seen += key + (changed.value(key).isValid() ? QLatin1Char('=') + changed.value(key).toString() : QStringLiteral(" had none"))
              + QLatin1Char(';');
    return seen;
}

void expectTwins(ManagedObject* filled, ManagedObject* set, const char* when)
{
    SCOPED_TRACE(when);
    // A failed ASSERT returns from this helper only, which keeps the null pointers from being read
    // below; the calling test goes on.
    ASSERT_TRUE(filled && set);
    EXPECT_EQ(valuesOf(*filled), valuesOf(*set));
}

TEST_P(StoreFill, AFilledObjectEndsAsOneGivenTheSameValuesOneByOne)
{
    // Seven cases, two times of making and undo on or off give 28 passes for each Stage.
    for (const FillCase& c : kCases) {
        for (const Made made : {Made::InTheSameEvent, Made::Before}) {
            for (const bool recordingUndo : {false, true}) {
                SCOPED_TRACE(std::string(c.name) + (made == Made::Before ? ", made before" : ", made in the same event")
                             + (recordingUndo ? ", undo recorded" : ", undo off"));
                // Every pass gets its own file, so nothing carries over from the one before. The
                // case number is the distance of c from the start of the array, which works only
                // while c is a reference into it.
                useFile(QStringLiteral("fill-%1-%2-%3.sqlite")
                            .arg(int(&c - kCases))
                            .arg(int(made))
                            .arg(int(recordingUndo)));
                const EntityDescription& entity = *testModel().entity(c.entity);
                UndoManager* undo = context->undoManager();
                const auto make = [&] {
                    ManagedObject* object = context->insertNewObject(c.entity);
                    setOneByOne(*object, c.before);
                    return object;
                };
                // The one place where the twins are treated differently: one fill() for the first,
                // setters for the second.
                const auto giveValues = [&](ManagedObject* filled, ManagedObject* set) {
                    ObjectValues values(entity);
                    gather(values, c.given);
                    filled->fill(values);
                    setOneByOne(*set, c.given);
                };

                ManagedObject* filled = nullptr;
                ManagedObject* set = nullptr;
                if (made == Made::Before) {
                    filled = make();
                    set = make();
                    QUrl filledURI;
                    QUrl setURI;
                    // Closing ends the life of the context and its objects, so only the URIs cross
                    // over. They are read after the save and before the close.
                    if (GetParam() == Stage::Reopened) {
                        save();
                        filledURI = filled->objectID();
                        setURI = set->objectID();
                        close();
                        open();
                    } else {
                        filledURI = filled->objectID();
                        setURI = set->objectID();
                        // Ends the event, so that giving the values falls into a later one than
                        // the insertion.
                        context->processPendingChanges();
                    }
                    // Read again because the reopened context has its own undo manager. Clearing
                    // it makes the undo below take back the giving of values and not the making of
                    // the objects.
                    undo = context->undoManager();
                    undo->removeAllActions();
                    filled = context->objectWithURI(filledURI);
                    set = context->objectWithURI(setURI);
                    ASSERT_TRUE(filled && set);
                }
                // When the objects are made in the same event they do not exist yet, so the
                // look-ups must also take in objects inserted after they were built.
                buildLookUps(*context, entity);
                QHash<ManagedObject*, QString> notices;
                // The pointers are captured by reference because they may still be null at this
                // point and are set further down. No notice may arrive before then, as noticed()
                // reads through them.
                const QMetaObject::Connection listening = QObject::connect(
                    context.get(), &ObjectContext::objectsDidChange, context.get(), [&](const ObjectChanges& changes) {
                        for (ManagedObject* object : {filled, set})
                            notices[object] += noticed(changes, object);
                    });

                if (!recordingUndo)
                    undo->disableUndoRegistration();
                // Made after registration was switched off, so that with undo off the insertion
                // goes unrecorded as well.
                if (made == Made::InTheSameEvent) {
                    filled = make();
                    set = make();
                }
                giveValues(filled, set);
                // The event ends before registration is switched on again, so that anything
                // recorded at its end is left out too. It also delivers the notices compared
                // below.
                context->processPendingChanges();
                if (!recordingUndo)
                    undo->enableUndoRegistration();

                expectTwins(filled, set, "given");
                // Compared before undo and redo, whose own notices would be appended to the same
                // texts.
                EXPECT_EQ(notices.value(filled), notices.value(set));
                expectFoundByWhatItHolds(*context, *filled, c.before);
                // With undo off there is nothing to take back, and a fill that changes nothing
                // need not record anything, so the undo checks depend on what was recorded.
                if (undo->canUndo()) {
                    undo->undo();
                    context->processPendingChanges();
                    expectTwins(filled, set, "undone");
                    undo->redo();
                    context->processPendingChanges();
                    expectTwins(filled, set, "redone");
                }
                expectConsistent();
                // The slot refers to locals of this pass and to objects of this context, so it is
                // disconnected before the reopen below.
                QObject::disconnect(listening);
                expectSameAfterReopen();
            }
        }
    }
}

} // namespace
