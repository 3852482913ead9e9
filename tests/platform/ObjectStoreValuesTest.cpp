#include "StoreFixture.h"

#include <QTimeZone>

#include <limits>

using namespace storetest;

namespace {

STORE_CONTRACT_SUITE(StoreValues);

QDateTime msecs(qint64 value)
{
    return QDateTime::fromMSecsSinceEpoch(value, Qt::UTC);
}

struct ValueCase
{
    const char* key;
    QVariant value;
};

// One value per case, each on a project of its own.
const std::vector<ValueCase>& valueCases()
{
    static const std::vector<ValueCase> cases{
        {"name", QStringLiteral("plain")},
        {"name", QStringLiteral("Zürich – ✓ 日本語 🙂")},
        {"name", QStringLiteral("line\nbreak\ttab")},
        {"name", QString(70000, QLatin1Char('n'))}, // more than a save keeps room for between rows
        {"position", 0},
        {"position", -1},
        {"position", 32767},
        {"counter", std::numeric_limits<int>::max()},
        {"counter", std::numeric_limits<int>::min()},
        {"serial", std::numeric_limits<qlonglong>::max()},
        {"serial", std::numeric_limits<qlonglong>::min()},
        {"ratio", -1.5},
        {"ratio", 0.1},
        {"ratio", 1e-300},
        {"archived", true},
        {"archived", false},
        {"created", msecs(0)},
        {"created", msecs(1)},
        {"created", msecs(1700000000123)},
        {"created", msecs(1234567890999)},
        {"created", msecs(-999)},
        {"created", msecs(-4095)},
        {"created", msecs(2147627921608)}, // milliseconds whose seconds as a double sit just below them
        {"created", msecs(4395580774046)},
        {"created", msecs(-86400001)},
        {"created", msecs(32503680000000)}, // year 3000
        {"payload", QByteArray("\x00\x01\xff", 3)},
        {"payload", QByteArray(70000, 'x')},
    };
    return cases;
}

TEST_P(StoreValues, EveryAttributeTypeKeepsItsValue)
{
    const auto& cases = valueCases();
    // Each project is found by its name; a name case is found by the name under test.
    const auto nameOf = [&](size_t i) {
        return QLatin1String(cases[i].key) == QLatin1String("name") ? cases[i].value.toString()
                                                                     : QStringLiteral("case %1").arg(i);
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        auto* project = insert<Project>(nameOf(i));
        project->setValue(QString::fromLatin1(cases[i].key), cases[i].value);
    }
    settle();
    for (int round = 0; round < 2; ++round) {
        for (size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(std::string(cases[i].key) + " case " + std::to_string(i) + " round " + std::to_string(round));
            auto* project = named<Project>(nameOf(i));
            ASSERT_TRUE(project);
            const QVariant stored = project->value(QString::fromLatin1(cases[i].key));
            EXPECT_TRUE(project->hasValue(QString::fromLatin1(cases[i].key)));
            EXPECT_EQ(stored, cases[i].value);
            if (cases[i].value.metaType().id() == QMetaType::QDateTime) {
                EXPECT_EQ(project->created().toMSecsSinceEpoch(), cases[i].value.toDateTime().toMSecsSinceEpoch());
            }
        }
        saveAndReopen();
    }
}

// For each attribute: the value that must read as present but "zero", and how that zero reads.
struct ZeroCase
{
    const char* key;
    std::function<void(Project*)> setZero;
    std::function<void(Project*)> clear;
    std::function<bool(const Project*)> readsAsZero;
};

TEST_P(StoreValues, AbsentZeroAndEmptyStayDistinct)
{
    const std::vector<ZeroCase> cases{
        {"name", [](Project* p) { p->setName(QStringLiteral("")); }, [](Project* p) { p->setName(QString()); },
         [](const Project* p) { return p->name().isEmpty(); }},
        {"position", [](Project* p) { p->setPosition(0); }, [](Project* p) { p->setPosition(std::nullopt); },
         [](const Project* p) { return p->position() == 0; }},
        {"counter", [](Project* p) { p->setCounter(0); }, [](Project* p) { p->setCounter(std::nullopt); },
         [](const Project* p) { return p->counter() == 0; }},
        {"serial", [](Project* p) { p->setSerial(0); }, [](Project* p) { p->setSerial(std::nullopt); },
         [](const Project* p) { return p->serial() == 0; }},
        {"ratio", [](Project* p) { p->setRatio(0.0); }, [](Project* p) { p->setRatio(std::nullopt); },
         [](const Project* p) { return p->ratio() == 0.0; }},
        {"archived", [](Project* p) { p->setArchived(false); }, [](Project* p) { p->setArchived(std::nullopt); },
         [](const Project* p) { return !p->archived(); }},
        {"created", [](Project* p) { p->setCreated(msecs(0)); }, [](Project* p) { p->setCreated(QDateTime()); },
         // An absent date reads as an invalid date, the zero one as the first instant of 1970.
         [](const Project* p) { return p->hasValueAt(Project::createdAttribute) ? p->created() == msecs(0) : !p->created().isValid(); }},
        {"payload", [](Project* p) { p->setPayload(QByteArray("")); }, [](Project* p) { p->setPayload(QByteArray()); },
         [](const Project* p) { return p->payload().isEmpty(); }},
    };
    // Three projects, told apart by their only member (their own names are under test): "absent"
    // never gets a value, "zero" gets every zero, "cleared" gets every zero and loses it after the settle.
    const auto project = [this](const char* member) {
        auto* person = named<Person>(QString::fromLatin1(member));
        return person && person->projects().size() == 1 ? person->projects().first() : nullptr;
    };
    for (const char* member : {"absent", "zero", "cleared"}) {
        auto* p = context->insert<Project>();
        p->addMember(insert<Person>(QString::fromLatin1(member)));
        if (member != std::string("absent"))
            for (const ZeroCase& c : cases)
                c.setZero(p);
    }
    settle();
    for (const ZeroCase& c : cases)
        c.clear(project("cleared"));

    for (int round = 0; round < 2; ++round) {
        for (const ZeroCase& c : cases) {
            SCOPED_TRACE(std::string(c.key) + " round " + std::to_string(round));
            const QString key = QString::fromLatin1(c.key);
            for (const char* member : {"absent", "cleared"}) {
                const Project* p = project(member);
                ASSERT_TRUE(p);
                EXPECT_FALSE(p->hasValue(key)) << member;
                EXPECT_FALSE(p->value(key).isValid()) << member;
                EXPECT_TRUE(c.readsAsZero(p)) << member;
            }
            const Project* zero = project("zero");
            ASSERT_TRUE(zero);
            EXPECT_TRUE(zero->hasValue(key));
            EXPECT_TRUE(zero->value(key).isValid());
            EXPECT_TRUE(c.readsAsZero(zero));
            // Absent matches "is null" and never "== zero"; the zero matches "== zero" only.
            EXPECT_EQ(countOf(Project::entityName(), Predicate::key(key).isNull()), 2);
            EXPECT_EQ(countOf(Project::entityName(), Predicate::key(key).isNotNull()), 1);
            EXPECT_EQ(countOf(Project::entityName(), Predicate::key(key) == zero->value(key)), 1);
        }
        EXPECT_FALSE(project("zero")->name().isNull());
        EXPECT_TRUE(project("absent")->name().isNull());
        saveAndReopen();
    }
}

TEST_P(StoreValues, DatesAreInstantsToTheMillisecond)
{
    const QTimeZone berlin("Europe/Berlin");
    const QDateTime local(QDate(2024, 3, 31), QTime(3, 30, 0, 7), berlin); // the night the clocks change
    const QDateTime summer(QDate(2024, 7, 1), QTime(23, 59, 59, 999), berlin);
    auto* early = insert<Task>(QStringLiteral("early"));
    auto* late = insert<Task>(QStringLiteral("late"));
    auto* none = insert<Task>(QStringLiteral("none"));
    early->setDue(local);
    late->setDue(summer);
    none->setDue(QDateTime());
    settle();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(named<Task>(QStringLiteral("early"))->due().toMSecsSinceEpoch(), local.toMSecsSinceEpoch());
        EXPECT_EQ(named<Task>(QStringLiteral("late"))->due(), summer);
        EXPECT_FALSE(named<Task>(QStringLiteral("none"))->due().isValid());
        const auto dueNames = [&](const Predicate& where) {
            return names(context->fetch(FetchRequest(Task::entityName(), where)));
        };
        EXPECT_EQ(dueNames(Predicate::key(QStringLiteral("due")) == summer), QStringList{QStringLiteral("late")});
        EXPECT_EQ(dueNames(Predicate::key(QStringLiteral("due")) == summer.toUTC()), QStringList{QStringLiteral("late")});
        EXPECT_EQ(dueNames(Predicate::key(QStringLiteral("due")) < summer), QStringList{QStringLiteral("early")});
        EXPECT_EQ(dueNames(Predicate::key(QStringLiteral("due")) >= local), (QStringList{QStringLiteral("early"), QStringLiteral("late")}));
        EXPECT_EQ(dueNames(Predicate::key(QStringLiteral("due")).isNull()).size(), 1);
        saveAndReopen();
    }
}

TEST_P(StoreValues, TextThatLooksLikeQueriesIsPlainData)
{
    const QStringList texts{
        QStringLiteral("O'Brien"),
        QStringLiteral("100%"),
        QStringLiteral("%"),
        QStringLiteral("_"),
        QStringLiteral("a_c"),
        QStringLiteral("\"quoted\""),
        QStringLiteral("x'); DROP TABLE Task; --"),
        QStringLiteral("' OR '1'='1"),
        QStringLiteral("back\\slash"),
        QStringLiteral("*?[]"),
        QStringLiteral("nul\u0000inside"),
    };
    for (const QString& text : texts)
        insert<Task>(text);
    insert<Task>(QStringLiteral("abc"));
    settle();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(countOf(Task::entityName()), texts.size() + 1);
        for (const QString& text : texts) {
            SCOPED_TRACE(text.toStdString());
            auto* task = named<Task>(text);
            ASSERT_TRUE(task);
            EXPECT_EQ(task->name(), text);
            EXPECT_EQ(countOf(Task::entityName(), Predicate::key(QStringLiteral("name")) == text), 1);
        }
        // Wildcards of query languages match only themselves.
        EXPECT_EQ(countOf(Task::entityName(), Predicate::key(QStringLiteral("name")).contains(QStringLiteral("%"))), 2);
        EXPECT_EQ(countOf(Task::entityName(), Predicate::key(QStringLiteral("name")).beginsWith(QStringLiteral("_"))), 1);
        EXPECT_EQ(countOf(Task::entityName(), Predicate::key(QStringLiteral("name")) == QStringLiteral("a_c")), 1);
        EXPECT_EQ(countOf(Task::entityName(), Predicate::key(QStringLiteral("name")).contains(QStringLiteral("'"))), 3);
        EXPECT_EQ(countOf(Task::entityName(), Predicate::key(QStringLiteral("name")).endsWith(QStringLiteral("--"))), 1);
        saveAndReopen();
    }
}

// A text is stored as its UTF-8, as QString::toUtf8 makes it, also a text that is not valid
// UTF-16 and the plain texts saved after it.
TEST_P(StoreValues, TextsAreStoredAsTheirUtf8)
{
    const QStringList texts{
        QStringLiteral("plain before"),
        QStringView(u"lone \xD800 surrogate").toString(),
        QStringView(u"swapped \xDC00\xD800 pair").toString(),
        QStringLiteral("plain after"),
        QStringView(u"Gr\u00FC\u00DFe \U0001F642").toString(),
    };
    for (const QString& text : texts)
        insert<Task>(text);
    saveAndReopen();
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        const QString stored = QString::fromUtf8(text.toUtf8());
        EXPECT_EQ(countOf(Task::entityName(), Predicate::key(QStringLiteral("name")) == stored), 1);
    }
}

// An object keeps only the values it holds, packed: a value given, changed or cleared in any order
// must leave every other value of the object as it was, in memory and after a reopen, whether the
// object grows its arrays value by value, had room made beforehand for all of them or for a few,
// or was loaded with exactly the values it had.
TEST_P(StoreValues, ValuesGivenAndClearedInAnyOrderKeepTheOthers)
{
    struct Step
    {
        const char* key;
        QVariant value; // invalid: cleared
    };
    const std::vector<Step> steps{
        {"created", msecs(1700000000123)},
        {"serial", qlonglong(-7)},
        {"name", QStringLiteral("packed")},
        {"position", 3},
        {"payload", QByteArray("bytes")},
        {"ratio", 2.5},
        {"serial", QVariant()},                   // a middle number goes
        {"counter", 11},
        {"serial", qlonglong(1) << 40},           // and comes back between the others
        {"position", QVariant()},                 // the first number goes
        {"archived", true},
        {"created", QVariant()},                  // the last number goes
        {"name", QVariant()},
        {"name", QStringLiteral("packed again")},
    };
    const std::vector<const char*> keys{"name", "position", "counter", "serial", "ratio", "archived", "created", "payload"};
    const auto attributesNamed = [&](const std::vector<const char*>& names) {
        std::vector<int> attributes;
        for (const char* name : names)
            attributes.push_back(context->model().entity(Project::entityName())->attributeIndex(QString::fromLatin1(name)));
        return attributes;
    };
    struct Room
    {
        const char* what;
        std::vector<const char*> madeFor; // room made beforehand for these attributes
    };
    const std::vector<Room> rooms{
        {"no room made", {}},
        {"room made for every attribute", keys},
        {"room made for a few", {"serial", "ratio", "name"}},
    };
    const auto expectValues = [&](const Project* object, const QVariantHash& expected, const std::string& when) {
        ASSERT_TRUE(object) << when;
        for (const char* key : keys) {
            const QString name = QString::fromLatin1(key);
            EXPECT_EQ(object->value(name), expected.value(name)) << when << ": " << key;
            EXPECT_EQ(object->hasValue(name), expected.contains(name)) << when << ": " << key;
        }
    };
    // Runs the steps on the object, the second time round from the last step to the first.
    const auto runSteps = [&](Project* object, QVariantHash& expected, bool backwards, const std::string& what) {
        for (size_t n = 0; n < steps.size(); ++n) {
            const Step& step = steps[backwards ? steps.size() - 1 - n : n];
            const QString key = QString::fromLatin1(step.key);
            object->setValue(key, step.value);
            if (step.value.isValid())
                expected.insert(key, step.value);
            else
                expected.remove(key);
            expectValues(object, expected, what + ", after step " + std::to_string(n));
        }
    };
    std::vector<QVariantHash> expected(rooms.size());
    for (size_t r = 0; r < rooms.size(); ++r) {
        auto* project = insert<Project>(QStringLiteral("packed"));
        expected[r].insert(QStringLiteral("name"), QStringLiteral("packed"));
        const std::vector<int> attributes = attributesNamed(rooms[r].madeFor);
        project->reserveRoomFor(attributes);
        expectValues(project, expected[r], std::string(rooms[r].what) + ": the room gives no value");
        runSteps(project, expected[r], false, rooms[r].what);
        project->setName(QStringLiteral("packed %1").arg(r));
        expected[r].insert(QStringLiteral("name"), project->name());
    }
    saveAndReopen();
    for (size_t r = 0; r < rooms.size(); ++r) {
        const QString name = QStringLiteral("packed %1").arg(r);
        const std::string what = std::string(rooms[r].what) + ", reopened";
        expectValues(named<Project>(name), expected[r], what);
        runSteps(named<Project>(name), expected[r], true, what);
        named<Project>(QStringLiteral("packed"))->setName(name);
        expected[r].insert(QStringLiteral("name"), name);
    }
    saveAndReopen();
    for (size_t r = 0; r < rooms.size(); ++r)
        expectValues(named<Project>(QStringLiteral("packed %1").arg(r)), expected[r],
                     std::string(rooms[r].what) + ", reopened twice");
}

// Rows that repeat a text read it back as they stored it, and a change of one of them changes
// that object only: in memory, and after saves and reopens.
TEST_P(StoreValues, RepeatedTextsStayEachObjectsOwn)
{
    constexpr int kEach = 100;
    // Rows are read back in this order: runs of one value, and a value that differs from the row
    // before only in its last letter.
    for (int n = 0; n < kEach; ++n) {
        insert<Project>(QStringLiteral("shared"));
        insert<Project>(QStringLiteral("shares"));
        insert<Project>(QStringLiteral("unique %1").arg(n));
        insert<Project>(QStringLiteral(""));
        insert<Project>(QStringLiteral(""));
        insert<Project>(QString());
    }
    for (int n = 0; n < kEach; ++n)
        insert<Project>(QStringLiteral("in a run"));
    saveAndReopen();
    const auto countNamed = [&](const QString& name) {
        return countOf(Project::entityName(), Predicate::key(QStringLiteral("name")) == name);
    };
    EXPECT_EQ(countNamed(QStringLiteral("shared")), kEach);
    EXPECT_EQ(countNamed(QStringLiteral("shares")), kEach);
    EXPECT_EQ(countNamed(QStringLiteral("in a run")), kEach);
    EXPECT_EQ(countNamed(QStringLiteral("unique 42")), 1);
    EXPECT_EQ(countOf(Project::entityName(), Predicate::key(QStringLiteral("name")).isNull()), kEach);
    qint64 empty = 0;
    for (ManagedObject* object : context->objectsOfEntity(Project::entityName())) {
        const QString name = static_cast<Project*>(object)->name();
        empty += !name.isNull() && name.isEmpty();
    }
    EXPECT_EQ(empty, 2 * kEach) << "an empty text read back as absent, or the other way round";

    named<Project>(QStringLiteral("shared"))->setName(QStringLiteral("renamed"));
    EXPECT_EQ(countNamed(QStringLiteral("shared")), kEach - 1);
    EXPECT_EQ(countNamed(QStringLiteral("renamed")), 1);
    saveAndReopen();
    EXPECT_EQ(countNamed(QStringLiteral("shared")), kEach - 1);
    EXPECT_EQ(countNamed(QStringLiteral("renamed")), 1);
}

} // namespace
