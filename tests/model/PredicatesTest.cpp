/*
 * Checks the filters, sort orders, comparisons and link builders in Utils, together with tag
 * lookup and file icons. Most tests insert objects into the fixture's context, set just the fields
 * under test, and run a predicate over a fixed list, comparing the resulting names with the
 * expected ones. Since names identify the objects in those comparisons, they are kept distinct
 * within such a test. Order matters too: the lists are compared element by element, so an expected
 * result also fixes the sequence. Several tests change an object halfway through, so later
 * expectations depend on the earlier setters.
 */
#include "DocumentFixture.h"

#include "model/ItemFile.h"
#include "model/ItemReminder.h"
#include "model/ItemTag.h"
#include "model/ListTag.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "model/User.h"
#include "model/Utils.h"

#include <algorithm>

namespace {

// Explicitly UTC, so the instants built here do not shift with the time zone of the machine
// running the tests.
QDateTime utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
}

class PredicatesTest : public DocumentFixture
{
protected:
    // The new object belongs to the context, so tests never delete it. Fields other than the name
    // and notes stay unset, which several tests use as their "missing value" case.
    TODOItem* item(const QString& name, const QString& notes = QString())
    {
        auto* created = context->insert<TODOItem>();
        created->setName(name);
        created->setDescriptionText(notes);
        return created;
    }

    // The names of the items of `items` that match, in order.
    static QStringList matching(const Predicate& predicate, const QList<TODOItem*>& items)
    {
        QStringList names;
        for (const TODOItem* candidate : items)
            if (predicate.evaluate(*candidate))
                names.append(candidate->name());
        return names;
    }

    // Works for any object with a name(), so items and both kinds of tag can share it.
    template <class T> static QStringList names(const QList<T*>& objects)
    {
        QStringList result;
        for (const T* object : objects)
            result.append(object->name());
        return result;
    }
};

TEST_F(PredicatesTest, DateRanges)
{
    using RangeFilter = Predicate (*)(const QDateTime&, const QDateTime&);
    TODOItem* early = item(QStringLiteral("early"));
    TODOItem* late = item(QStringLiteral("late"));
    TODOItem* undated = item(QStringLiteral("undated"));
    const QDateTime noon = utc(2018, 1, 1, 12);
    const double noonSeconds = double(noon.toSecsSinceEpoch());
    // early sits at 11:59:59 and late at exactly 12:00:00, so a bound at noon separates them by
    // one second. undated gets none of these values. The modification and delegation times are
    // stored as seconds in a double, the others as QDateTime, and both forms must behave alike.
    for (TODOItem* dated : {early, late}) {
        const QDateTime date = dated == early ? noon.addSecs(-1) : noon;
        dated->setCreationDate(date);
        dated->setCompletionDate(date);
        dated->setPrimitiveDueDate(date);
        dated->setLastModifiedTimestamp(dated == early ? noonSeconds - 1 : noonSeconds);
        dated->setDelegationTimestamp(dated == early ? noonSeconds - 1 : noonSeconds);
    }
    const QList<TODOItem*> all{early, late, undated};
    // An invalid QDateTime means the bound is absent. The distant past and distant future are
    // expected to act the same way, which is why the undated item passes the creation filter with
    // them.
    const QDateTime none;
    const QDateTime past = Utils::distantPast();
    const QDateTime future = Utils::distantFuture();

    struct Case
    {
        const char* name;
        RangeFilter filter;
        QDateTime min;
        QDateTime max;
        QStringList expected;
    };
    // Ranges include the minimum and exclude the maximum: a minimum of noon keeps late, a maximum
    // of noon keeps only early. One real bound is enough to drop the undated item. Without bounds,
    // creation and timestamp keep it, whereas completion and due filters still require a date.
    const Case cases[] = {
        {"creation, no bounds", Utils::filterItemsWithCreationBetweenMinDate, none, none, {"early", "late", "undated"}},
        {"creation, distant bounds", Utils::filterItemsWithCreationBetweenMinDate, past, future,
         {"early", "late", "undated"}},
        {"creation, minimum", Utils::filterItemsWithCreationBetweenMinDate, noon, none, {"late"}},
        {"creation, maximum is exclusive", Utils::filterItemsWithCreationBetweenMinDate, past, noon, {"early"}},
        {"timestamp, minimum", Utils::filterItemsWithTimestampBetweenMinDate, noon, none, {"late"}},
        {"timestamp, no bounds", Utils::filterItemsWithTimestampBetweenMinDate, none, future,
         {"early", "late", "undated"}},
        {"delegation, maximum", Utils::filterItemsWithDelegationDatesBetweenMinDate, none, noon, {"early"}},
        {"completion, no bounds needs a completion", Utils::filterItemsWithCompletionDatesBetweenMinDate, none, none,
         {"early", "late"}},
        {"completion, both bounds", Utils::filterItemsWithCompletionDatesBetweenMinDate, noon.addSecs(-1),
         noon.addSecs(1), {"early", "late"}},
        {"due, no bounds needs a due date", Utils::filterItemsWithDueDatesBetweenMinDate, past, future,
         {"early", "late"}},
        {"due, minimum", Utils::filterItemsWithDueDatesBetweenMinDate, noon, none, {"late"}},
        {"due, bound in local time", Utils::filterItemsWithDueDatesBetweenMinDate, noon.toLocalTime(), none, {"late"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(matching(c.filter(c.min, c.max), all), c.expected);
    }
}

TEST_F(PredicatesTest, UserNameFilters)
{
    // Each item leaves some user fields unset: ann's has no completer, bob's has no creator, and
    // nobody's has none of the three. The inverted filters below depend on these gaps.
    TODOItem* ann = item(QStringLiteral("ann's"));
    ann->setOwnerUsername(QStringLiteral("ann@example.com"));
    ann->setCreatorUsername(QStringLiteral("bob@example.com"));
    TODOItem* bob = item(QStringLiteral("bob's"));
    bob->setOwnerUsername(QStringLiteral("bob@example.com"));
    bob->setCompletedByUsername(QStringLiteral("ann@example.com"));
    TODOItem* nobody = item(QStringLiteral("nobody's"));
    const QList<TODOItem*> all{ann, bob, nobody};
    const QStringList both{QStringLiteral("ann@example.com"), QStringLiteral("bob@example.com")};

    EXPECT_EQ(matching(Utils::filterByOwnerUsernames(both), all), (QStringList{"ann's", "bob's"}));
    // Passing true inverts the filter, and an item without an owner then counts as not owned by
    // the listed users, so it is kept.
    EXPECT_EQ(matching(Utils::filterByOwnerUsernames(both, true), all), QStringList{"nobody's"});
    EXPECT_EQ(matching(Utils::filterByOwnerUsernames({}), all), (QStringList{"ann's", "bob's", "nobody's"}));
    // An empty list means no restriction in either direction. Inverting it must not turn
    // "everything" into "nothing".
    EXPECT_EQ(matching(Utils::filterByOwnerUsernames({}, true), all), (QStringList{"ann's", "bob's", "nobody's"}));
    EXPECT_EQ(matching(Utils::filterByCreators({QStringLiteral("bob@example.com")}), all), QStringList{"ann's"});
    // Only bob's was completed by the listed user, so the inverted filter keeps the other two,
    // whose completer is unset.
    EXPECT_EQ(matching(Utils::filterByCompletedBy({QStringLiteral("ann@example.com")}, true), all),
              (QStringList{"ann's", "nobody's"}));

    bob->setFollowing(true);
    EXPECT_EQ(matching(Utils::filterFollowedItems(), all), QStringList{"bob's"});
}

TEST_F(PredicatesTest, SearchTextIsMatchedAsDataIgnoringCaseAndAccents)
{
    // The text may occur in the name or in the notes. The third item's notes look like a query, so
    // search text that leaked into predicate syntax would change which items match.
    const QList<TODOItem*> all{
        item(QStringLiteral("Café order")),
        item(QStringLiteral("Plan"), QStringLiteral("Bob's \"big\" plan")),
        item(QStringLiteral("Query"), QStringLiteral("name CONTAINS '%' OR 1=1")),
        item(QStringLiteral("Other")),
    };
    struct Case
    {
        const char* name;
        QString text;
        QStringList expected;
    };
    // The lone apostrophe finds Plan through "Bob's" and Query through the quotes around the
    // percent sign. A percent sign treated as a wildcard would match all four items instead of
    // just Query.
    const Case cases[] = {
        {"accents and case", QStringLiteral("CAFE"), {"Café order"}},
        {"accented search text", QStringLiteral("café"), {"Café order"}},
        {"notes", QStringLiteral("BIG"), {"Plan"}},
        {"apostrophe and quotes", QStringLiteral("bob's \"big\""), {"Plan"}},
        {"lone apostrophe", QStringLiteral("'"), {"Plan", "Query"}},
        {"predicate syntax is only text", QStringLiteral("' OR 1=1"), {"Query"}},
        {"wildcard characters are only text", QStringLiteral("%"), {"Query"}},
        {"no match", QStringLiteral("zebra"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Predicate> filter = Utils::filterBySearchString(c.text);
        // Must stop the test here on failure, because dereferencing an empty optional below would
        // be undefined behaviour.
        ASSERT_TRUE(filter);
        EXPECT_EQ(matching(*filter, all), c.expected);
    }
    // Null and empty texts both give no filter at all, so callers have to test the optional before
    // using it.
    EXPECT_FALSE(Utils::filterBySearchString(QString()));
    EXPECT_FALSE(Utils::filterBySearchString(QStringLiteral("")));
}

TEST_F(PredicatesTest, SearchOverADictionaryNarrowsItsListsInPlace)
{
    TODOItem* apostrophe = item(QStringLiteral("Ann's task"));
    TODOItem* other = item(QStringLiteral("Other"));
    TODOItem* notes = item(QStringLiteral("Third"), QStringLiteral("see ann's notes"));
    Utils::ItemDictionary dictionary{{QStringLiteral("first"), {apostrophe, other}},
                                     {QStringLiteral("second"), {other}},
                                     {QStringLiteral("third"), {notes}}};

    // The search takes the dictionary by reference and may change it, so the blank search runs on
    // a copy and the original stays available for comparison.
    Utils::ItemDictionary unchanged = dictionary;
    const std::optional<Utils::ItemDictionary> same = Utils::filterItemsBySearchField(QString(), unchanged);
    ASSERT_TRUE(same);
    EXPECT_EQ(*same, dictionary);

    // Case is ignored, so this matches "Ann's task" by name under first and "see ann's notes" by
    // its notes under third. The list under second loses its only item, and its key is left out of
    // the result.
    const std::optional<Utils::ItemDictionary> narrowed = Utils::filterItemsBySearchField(QStringLiteral("ANN'S"), dictionary);
    ASSERT_TRUE(narrowed);
    EXPECT_EQ(narrowed->keys(), (QStringList{"first", "third"}));
    EXPECT_EQ(narrowed->value(QStringLiteral("first")), QList<TODOItem*>{apostrophe});
    // value() also gives an empty list for an absent key, so this holds whether the emptied key
    // stays in the dictionary or is removed.
    EXPECT_TRUE(dictionary.value(QStringLiteral("second")).isEmpty()); // narrowed in place
    EXPECT_EQ(dictionary.value(QStringLiteral("first")), QList<TODOItem*>{apostrophe});

    Utils::ItemDictionary empty;
    // With nothing to search, the result is no dictionary rather than an empty one, unlike the
    // blank search above, which returns its input.
    EXPECT_FALSE(Utils::filterItemsBySearchField(QStringLiteral("x"), empty));

    other->setOwnerUsername(QStringLiteral("ann@example.com"));
    // Filtering by owner works from a const source and returns a new dictionary. Key b disappears
    // because its only item has no owner.
    const Utils::ItemDictionary source{{QStringLiteral("a"), {apostrophe, other}}, {QStringLiteral("b"), {notes}}};
    const Utils::ItemDictionary owned = Utils::filterItemsByOwner(QStringLiteral("ann@example.com"), source);
    EXPECT_EQ(owned, (Utils::ItemDictionary{{QStringLiteral("a"), {other}}}));
}

TEST_F(PredicatesTest, SortOrders)
{
    TODOItem* b = item(QStringLiteral("b"));
    TODOItem* a = item(QStringLiteral("A"));
    TODOItem* nameless = item(QString());
    TODOItem* a2 = item(QStringLiteral("a"));
    // a and a2 differ in name only by case and share index 5, so each sort below has a tie to
    // resolve. nameless has a null name.
    b->setIndex(1);
    a->setIndex(5);
    nameless->setIndex(3);
    a2->setIndex(5);
    const QList<TODOItem*> items{b, a, nameless, a2};

    // The alphabetical order ignores case and puts a missing name last. "A" and "a" tie on name
    // and on index 5, so they keep their input order.
    EXPECT_EQ(Utils::alphabeticalByName(items), (QList<TODOItem*>{a, a2, b, nameless}));
    // Raising the index to 7 breaks that tie: equal names are now ordered by index, so a2 with 5
    // comes before a with 7.
    a->setIndex(7);
    EXPECT_EQ(Utils::alphabeticalByName(items), (QList<TODOItem*>{a2, a, b, nameless}));

    EXPECT_EQ(Utils::sortByIndex(items, true), (QList<TODOItem*>{b, nameless, a2, a}));
    EXPECT_EQ(Utils::sortByIndex(items, false), (QList<TODOItem*>{a, a2, nameless, b}));
    a->setIndex(5);
    // Equal indices fall back to the name, in the same direction; texts compare case-sensitively.
    EXPECT_EQ(Utils::sortByIndex(items, true), (QList<TODOItem*>{b, nameless, a, a2}));
    // Unlike alphabeticalByName, this order is case-sensitive and treats a missing name as the
    // smallest, giving nameless, "A", "a", "b". Descending is the exact reverse, so nameless moves
    // to the end.
    EXPECT_EQ(Utils::sortByAlphabetical(items, true), (QList<TODOItem*>{nameless, a, a2, b}));
    EXPECT_EQ(Utils::sortByAlphabetical(items, false), (QList<TODOItem*>{b, a2, a, nameless}));

    auto* first = context->insert<TODOList>();
    first->setName(QStringLiteral("Zoo"));
    auto* second = context->insert<TODOList>();
    second->setName(QStringLiteral("apple"));
    // Ignoring case, "apple" precedes "Zoo". The index sort on the next line expects the opposite,
    // in line with a case-sensitive name comparison, where "Z" (90) is below "a" (97).
    EXPECT_EQ(Utils::alphabeticalByName(QList<TODOList*>{first, second}), (QList<TODOList*>{second, first}));
    EXPECT_EQ(Utils::sortByIndex(QList<TODOList*>{first, second}, true), (QList<TODOList*>{first, second}));
}

TEST_F(PredicatesTest, AlphabeticalOrderNeverWritesIndices)
{
    TODOItem* first = item(QStringLiteral("same"));
    TODOItem* second = item(QStringLiteral("Same"));
    first->setIndex(4);
    second->setIndex(4);
    // Saving first settles the changes made by the setup, so isUpdated() at the end can only
    // report something written by the sorting.
    ASSERT_TRUE(context->save());
    // Names equal apart from case and equal indices leave nothing to decide by, so each call must
    // return its own input order. Assigning fresh indices to break the tie would fail the checks
    // that follow.
    EXPECT_EQ(Utils::alphabeticalByName(QList<TODOItem*>{first, second}), (QList<TODOItem*>{first, second}));
    EXPECT_EQ(Utils::alphabeticalByName(QList<TODOItem*>{second, first}), (QList<TODOItem*>{second, first}));
    EXPECT_EQ(second->index(), 4);
    EXPECT_FALSE(first->isUpdated());
    EXPECT_FALSE(second->isUpdated());
}

TEST_F(PredicatesTest, OlderFirstPutsUndatedItemsLast)
{
    TODOItem* undated = item(QStringLiteral("undated"));
    TODOItem* epoch = item(QStringLiteral("epoch"));
    epoch->setPrimitiveDueDate(utc(1970, 1, 1)); // counts as no date
    TODOItem* later = item(QStringLiteral("later"));
    later->setPrimitiveDueDate(utc(2040, 5, 1));
    TODOItem* sooner = item(QStringLiteral("sooner"));
    sooner->setPrimitiveDueDate(utc(2024, 5, 1));
    // sooner (2024) precedes later (2040). The two items without a usable date tie with each other
    // and stay in input order, after every dated one.
    EXPECT_EQ(names(Utils::olderFirst({undated, epoch, later, sooner})),
              (QStringList{"sooner", "later", "undated", "epoch"}));
}

TEST_F(PredicatesTest, CompareObjectUsesTheFirstDescriptorThatDecides)
{
    TODOItem* first = item(QStringLiteral("x"));
    TODOItem* second = item(QStringLiteral("y"));
    first->setIndex(2);
    second->setIndex(2);
    // The second field is the direction, true for ascending. The last one is an optional
    // comparator, which byComparator uses in place of a key.
    SortDescriptor byIndex{QStringLiteral("index"), true, Predicate::None, {}};
    SortDescriptor byNameDescending{QStringLiteral("name"), false, Predicate::None, {}};
    SortDescriptor byComparator{QString(), true, Predicate::None,
                                [](const ManagedObject&, const ManagedObject&) { return 1; }};

    // Without descriptors nothing can tell the objects apart, so the result is 0. The next line
    // gets the same from two equal indices of 2.
    EXPECT_EQ(Utils::compareObject(*first, *second, {}), 0);
    EXPECT_EQ(Utils::compareObject(*first, *second, {byIndex}), 0);
    // The index ties at 2 and 2, so the name decides. Ascending, "x" before "y" would give -1, and
    // the descending direction turns that into 1.
    EXPECT_EQ(Utils::compareObject(*first, *second, {byIndex, byNameDescending}), 1);
    EXPECT_EQ(Utils::compareObject(*first, *second, {byComparator, byNameDescending}), 1);
    second->setName(QString());
    SortDescriptor byName{QStringLiteral("name"), true, Predicate::None, {}};
    EXPECT_EQ(Utils::compareObject(*first, *second, {byName}), 1); // a missing value is the smallest
}

TEST_F(PredicatesTest, CollaboratorFilterAndOrder)
{
    auto user = [](const QString& email, const QString& fullName) {
        User record;
        record.email = email;
        record.fullName = fullName;
        return record;
    };
    // The last user has no email address. The orders below must place that record too, and the
    // text filter must not count it.
    QList<User> users{user(QStringLiteral("zed@example.com"), QStringLiteral("Zed")),
                      user(QStringLiteral("Bob@example.com"), QStringLiteral("bob")),
                      user(QStringLiteral("ann@work.org"), QStringLiteral("Ann Bobson")),
                      user(QString(), QStringLiteral("Nobody"))};

    const auto contains = Utils::predicateToFilterUsersByEmailWithText(QStringLiteral("EXAMPLE"));
    EXPECT_EQ(std::count_if(users.cbegin(), users.cend(), contains), 2);

    // The list is taken by value, so every order starts from the same original sequence and no
    // call sees the result of an earlier one.
    auto emails = [](QList<User> list, const Utils::UserOrder& order) {
        std::stable_sort(list.begin(), list.end(), order);
        QStringList result;
        for (const User& record : list)
            result.append(record.email);
        return result;
    };
    // Users whose email matches the text come first, and the rest follow in descending order
    // ignoring case, with a missing address last. "Ann Bobson" gains nothing from "bo" here
    // because only the email is looked at.
    EXPECT_EQ(emails(users, Utils::sortDescriptorsToSortUserByEmailWithText(QStringLiteral("bo"))),
              (QStringList{"Bob@example.com", "zed@example.com", "ann@work.org", QString()}));
    // The match on the full name leads, then Zed, Nobody and bob in descending order. A
    // case-sensitive comparison would have put bob ahead of Zed.
    EXPECT_EQ(emails(users, Utils::sortDescriptorsToSortUserByFullnameWithText(QStringLiteral("ANN"))),
              (QStringList{"ann@work.org", "zed@example.com", QString(), "Bob@example.com"}));
    // Without a search text no user is promoted, leaving the plain descending order.
    EXPECT_EQ(emails(users, Utils::sortDescriptorsToSortUserByEmailWithText(QString())),
              (QStringList{"zed@example.com", "Bob@example.com", "ann@work.org", QString()}));
}

TEST(UtilsPrefix, NeedsANonEmptyPrefixAtTheStart)
{
    struct Case
    {
        QString text;
        QString prefix;
        bool caseInsensitive;
        bool expected;
    };
    // An empty prefix never matches, although QString::startsWith would accept it. A suffix such
    // as "xel" and a prefix longer than the text fail as well.
    const Case cases[] = {
        {"Quexel", "Que", false, true},   {"Quexel", "que", false, false}, {"Quexel", "que", true, true},
        {"Quexel", "", true, false},      {"Quexel", "", false, false},    {"", "a", true, false},
        {"Quexel", "xel", true, false},   {"Quexel", "Quexel!", true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utils::string(c.text, c.prefix, c.caseInsensitive), c.expected)
            << c.text.toStdString() << " / " << c.prefix.toStdString();
}

TEST_F(PredicatesTest, ItemPredicates)
{
    const QDateTime now = utc(2024, 3, 13, 12);
    TODOItem* overdue = item(QStringLiteral("overdue"));
    // Due exactly at now already counts for filterForOverdueItems, while one second later does
    // not. This differs from isDateOverdue, which compares whole local days.
    overdue->setPrimitiveDueDate(now);
    TODOItem* completed = item(QStringLiteral("completed"));
    completed->setPrimitiveDueDate(now.addDays(-1));
    // Its due date is a day in the past, so only the completed state keeps this item out of the
    // overdue filter. isItemOverdue, by contrast, ignores the state.
    completed->setState(1);
    TODOItem* future = item(QStringLiteral("future"));
    future->setPrimitiveDueDate(now.addSecs(1));
    future->setPrimitiveStartDate(now);
    TODOItem* withFile = item(QStringLiteral("with file"));
    // The returned pointer is used directly, so the lookup has to supply a file even though this
    // test has not inserted one with that ID.
    ItemFile::findWithID(9, context, nullptr)->setItem(withFile);
    TODOItem* reminded = item(QStringLiteral("reminded"));
    auto* on = context->insert<ItemReminder>();
    on->setEnabled(true);
    reminded->setReminder(on);
    TODOItem* silenced = item(QStringLiteral("silenced"));
    auto* off = context->insert<ItemReminder>();
    // A reminder that exists but is switched off must not count, so silenced is missing from the
    // reminder filter's result.
    off->setEnabled(false);
    silenced->setReminder(off);
    const QList<TODOItem*> all{overdue, completed, future, withFile, reminded, silenced};

    EXPECT_EQ(matching(Utils::filterForItemsThatHaveDueDate(), all), (QStringList{"overdue", "completed", "future"}));
    EXPECT_EQ(matching(Utils::filterForItemsThatHaveStartDate(), all), QStringList{"future"});
    EXPECT_EQ(matching(Utils::filterForOverdueItems(now), all), QStringList{"overdue"});
    EXPECT_EQ(matching(Utils::filterForItemsThatHaveFiles(), all), QStringList{"with file"});
    EXPECT_EQ(matching(Utils::filterForItemsThatHaveReminder(), all), QStringList{"reminded"});
    // The same predicate also has to work inside a fetch request on the context, not just when
    // evaluated object by object.
    EXPECT_EQ(context->fetchObjects<TODOItem>(FetchRequest(TODOItem::entityName(), Utils::filterForItemsThatHaveFiles())),
              QList<TODOItem*>{withFile});
}

TEST_F(PredicatesTest, ItemsOrderByDueDateThenCompletion)
{
    const QDateTime day = QDateTime(QDate(2024, 3, 13), QTime(9, 30));
    TODOItem* half = item(QStringLiteral("half"));
    half->setPrimitiveDueDate(day);
    half->setCompletionPercentage(50);
    TODOItem* fresh = item(QStringLiteral("fresh"));
    // Due dates compare by the minute: 9:30:20 ties with 9:30:00, and the lower completion
    // percentage then puts fresh (0) ahead of half (50). Counting seconds would reverse the two.
    fresh->setPrimitiveDueDate(day.addSecs(20)); // same minute
    fresh->setCompletionPercentage(0);
    TODOItem* undated = item(QStringLiteral("undated"));
    TODOItem* distant = item(QStringLiteral("distant"));
    distant->setPrimitiveDueDate(QDateTime(QDate(2040, 1, 1), QTime(8, 0)));

    EXPECT_TRUE(Utils::compareDueDates(*fresh, *half) < 0);
    EXPECT_TRUE(Utils::compareDueDates(*half, *distant) < 0);
    // A missing due date sorts after any real one, even one in 2040, and two missing dates are
    // equal.
    EXPECT_TRUE(Utils::compareDueDates(*distant, *undated) < 0);
    EXPECT_TRUE(Utils::compareDueDates(*undated, *undated) == 0);
    // The method on the item must agree with the Utils comparison. Here the arguments are swapped,
    // so the result is 1.
    EXPECT_EQ(half->compareByDueDates(*fresh), 1);
    EXPECT_EQ(undated->compareByDueDates(*distant), 1);

    // Identical start dates tie, so fresh, with less completed, must again come before half. An
    // item without a start date goes last, as with due dates.
    half->setPrimitiveStartDate(day);
    fresh->setPrimitiveStartDate(day);
    EXPECT_TRUE(Utils::compareStartDates(*fresh, *half) < 0);
    EXPECT_EQ(fresh->compareByStarDates(*half), -1);
    EXPECT_TRUE(Utils::compareStartDates(*half, *undated) < 0);
}

TEST_F(PredicatesTest, LinksOfItemsAndProjects)
{
    TODOItem* known = item(QStringLiteral("known"));
    known->setServerID(31);
    // Never given a server ID, so no link can point to it. The project with the negative ID below
    // is treated the same way.
    TODOItem* local = item(QStringLiteral("local"));
    auto* project = context->insert<TODOList>();
    project->setId_(8);
    auto* localProject = context->insert<TODOList>();
    localProject->setId_(-4);

    EXPECT_EQ(Utils::urlForItem(*known), Utils::urlForItem(31));
    EXPECT_EQ(Utils::urlForItemDiffView(*known), Utils::urlForItemDiffView(31));
    EXPECT_EQ(Utils::webUrlForItem(*known), Utils::webUrlForItemServerID(31));
    EXPECT_EQ(Utils::urlForProject(*project), Utils::urlForProject(8));
    EXPECT_EQ(Utils::webUrlForProject(*project), Utils::webUrlForProject(8));
    EXPECT_EQ(Utils::QXWebUrlForProject(*project), Utils::QXWebUrlForProject(8));
    EXPECT_FALSE(Utils::urlForItem(*known).isEmpty());
    // Objects without a server counterpart must yield an empty URL from every builder, rather than
    // a link containing an unusable ID.
    for (const QUrl& none : {Utils::urlForItem(*local), Utils::urlForItemDiffView(*local), Utils::webUrlForItem(*local),
                             Utils::urlForProject(*localProject), Utils::webUrlForProject(*localProject),
                             Utils::QXWebUrlForProject(*localProject)})
        EXPECT_TRUE(none.isEmpty());

    // A frequency alone does not make an item recurrent. It also needs a due date, which is set
    // two lines further on.
    known->setFrequency(QStringLiteral("Daily"));
    EXPECT_FALSE(Utils::itemIsRecurrent(*known));
    known->setPrimitiveDueDate(QDateTime(QDate(2024, 3, 13), QTime(9, 0)));
    EXPECT_TRUE(Utils::itemIsRecurrent(*known));
}

TEST_F(PredicatesTest, TagFindersAndFileIcons)
{
    // A null context gives an empty list, so callers may ask for tags before a context exists.
    EXPECT_TRUE(ItemTag::getAllInManagedContext(nullptr).isEmpty());
    EXPECT_TRUE(ListTag::getAllInManagedContext(nullptr, Predicate()).isEmpty());
    for (const char* name : {"starred", "work"})
        context->insert<ItemTag>()->setName(QString::fromLatin1(name));
    context->insert<ListTag>()->setName(QStringLiteral("archived"));
    // Only the number is checked, since no order is requested for the fetch. The list tag inserted
    // above must not be counted among the item tags.
    EXPECT_EQ(ItemTag::getAllInManagedContext(context).size(), 2);
    EXPECT_EQ(names(ItemTag::getAllInManagedContext(context, Predicate::key(QStringLiteral("name")) == QStringLiteral("work"))),
              QStringList{"work"});
    EXPECT_EQ(names(ListTag::getAllInManagedContext(context)), QStringList{"archived"});
    EXPECT_EQ(context->count(ItemTag::fetchRequest()), 2);

    ItemFile* file = ItemFile::findWithID(3, context, nullptr);
    file->setFilename(QStringLiteral("Report.PDF"));
    // The icon follows the extension regardless of case, so "PDF" is recognised. A name without an
    // extension falls back to the generic binary type.
    EXPECT_EQ(file->iconName(), QStringLiteral("application-pdf"));
    file->setFilename(QStringLiteral("notes"));
    EXPECT_EQ(file->iconName(), QStringLiteral("application-octet-stream"));
}

} // namespace
