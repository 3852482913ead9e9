// Property lists and object dictionaries of store objects and QObject classes.
#include "ConverterFixture.h"
#include "ObjectDictionaryTestObjects.h"

#include "exchange/ZIRUtilities.h"

// The walk up the hierarchy gathers derived and base properties but leaves out QObject's own,
// which is why "objectName" is missing. "count" is declared as double in the derived class and as
// int in the base: the full list reports "int", the list of the class's own declarations "double".
TEST(ObjectPropertiesTest, HierarchyOfAQObjectClassStopsBelowTheRootClass)
{
    const auto properties = ZIRUtilities::propertiesOfClass(&DictionaryDerived::staticMetaObject);
    ASSERT_TRUE(properties);
    EXPECT_EQ(properties->keys(), (QStringList{QStringLiteral("count"), QStringLiteral("flag"), QStringLiteral("owner"),
                                               QStringLiteral("title")}));
    EXPECT_EQ(properties->value(QStringLiteral("count")), QStringLiteral("int"));
    // A pointer property is listed by the class it points to, without the star.
    EXPECT_EQ(properties->value(QStringLiteral("owner")), QStringLiteral("QObject"));
    EXPECT_EQ(properties->value(QStringLiteral("title")), QStringLiteral("QString"));

    const auto own = ZIRUtilities::propertiesOfSubclass(&DictionaryDerived::staticMetaObject);
    EXPECT_EQ(own->keys(), (QStringList{QStringLiteral("count"), QStringLiteral("flag")}));
    EXPECT_EQ(own->value(QStringLiteral("count")), QStringLiteral("double"));

    // Null gives no value at all, which differs from an empty list. The casts select the overload,
    // for QObject classes here and for store entities below.
    EXPECT_FALSE(ZIRUtilities::propertiesOfClass(static_cast<const QMetaObject*>(nullptr)));
    EXPECT_FALSE(ZIRUtilities::propertiesOfSubclass(static_cast<const EntityDescription*>(nullptr)));
}

// The target's class must be the source's or derive from it. Sharing a property name such as
// "title" is not enough, and copying from derived to base is refused as well.
TEST(ObjectPropertiesTest, CopyGoesOnlyToTheSameClassOrASubclass)
{
    DictionaryBase source;
    source.setTitle(QStringLiteral("Plan"));
    source.setCount(3);
    DictionaryDerived derived;
    // A value that is not null to begin with, so that the copied null can be seen to overwrite it.
    derived.setOwner(&derived);
    DictionaryUnrelated unrelated;
    unrelated.setTitle(QStringLiteral("untouched"));

    EXPECT_EQ(ZIRUtilities::copyObject(&source, &unrelated), nullptr);
    EXPECT_EQ(unrelated.title(), QStringLiteral("untouched"));
    EXPECT_EQ(ZIRUtilities::copyObject(&derived, &source), nullptr);

    EXPECT_EQ(ZIRUtilities::copyObject(&source, &derived), &derived);
    EXPECT_EQ(derived.title(), QStringLiteral("Plan"));
    // count() is the base class's getter. The 3 shows that the copy reached the base's property,
    // although the derived class declares "count" again without a setter.
    EXPECT_EQ(derived.count(), 3);
    EXPECT_EQ(derived.owner(), nullptr); // absent values are copied too

    const QVariantMap dictionary = ZIRUtilities::dictionaryFromObject(derived);
    EXPECT_EQ(dictionary.value(QStringLiteral("title")), QVariant(QStringLiteral("Plan")));
    EXPECT_FALSE(dictionary.contains(QStringLiteral("owner")));
    EXPECT_FALSE(dictionary.contains(QStringLiteral("objectName")));
}

using StoreObjectDictionaryTest = ConverterFixture;

// Relationships are held as objects: "list", to one object, as a ManagedObject pointer, and
// "tags", to several, as a list of such pointers.
TEST_F(StoreObjectDictionaryTest, AnItemsDictionaryHoldsItsValuesByPropertyName)
{
    TODOList* p = project(QStringLiteral("P"), 1);
    TODOItem* i = item(p, QStringLiteral("Write report"), 40, 2);
    i->setPrimitiveDueDate(utc(2040, 1, 2));
    document->newTagWithName(QStringLiteral("work"), i);
    save();

    const QVariantMap dictionary = ZIRUtilities::dictionaryFromObject(*i);

    EXPECT_EQ(dictionary.value(QStringLiteral("name")).toString(), QStringLiteral("Write report"));
    EXPECT_EQ(dictionary.value(QStringLiteral("serverID")).toLongLong(), 40);
    EXPECT_EQ(dictionary.value(QStringLiteral("dueDate")).toDateTime(), utc(2040, 1, 2));
    EXPECT_EQ(dictionary.value(QStringLiteral("list")).value<ManagedObject*>(), p);
    EXPECT_EQ(dictionary.value(QStringLiteral("tags")).value<QList<ManagedObject*>>().size(), 1);
    // No value, no key.
    EXPECT_FALSE(dictionary.contains(QStringLiteral("startDate")));
    EXPECT_FALSE(dictionary.contains(QStringLiteral("reminder")));

    // The property list describes the entity and not the values, so "startDate" is in it although
    // this item's dictionary has no such key.
    const auto properties = ZIRUtilities::propertiesOfObject(i);
    EXPECT_EQ(properties->value(QStringLiteral("startDate")), QStringLiteral("QDateTime"));
    EXPECT_EQ(properties->value(QStringLiteral("list")), QStringLiteral("TODOList"));
    EXPECT_EQ(properties->value(QStringLiteral("tags")), QStringLiteral("QList<ManagedObject*>"));
    EXPECT_EQ(properties->size(), int(i->entity().attributes().size() + i->entity().relationships().size()));
}

// An item is not copied onto a project, as their entities differ. Between two items the identity
// goes along too: the target's server ID changes from 41 to 40, and it joins the source's list.
TEST_F(StoreObjectDictionaryTest, StoreObjectsCopyOntoTheSameEntityOnly)
{
    TODOList* p = project(QStringLiteral("P"), 1);
    TODOItem* source = item(p, QStringLiteral("source"), 40, 2);
    TODOItem* target = item(nullptr, QStringLiteral("target"), 41, 3);
    target->setDescriptionText(QStringLiteral("notes"));

    EXPECT_EQ(ZIRUtilities::copyObject(source, p), nullptr);
    EXPECT_EQ(ZIRUtilities::copyObject(source, target), target);
    EXPECT_EQ(target->name(), QStringLiteral("source"));
    EXPECT_EQ(target->serverID(), 40);
    EXPECT_EQ(target->list(), p);
    // The source has no description, so the target's "notes" is cleared instead of kept.
    EXPECT_TRUE(target->descriptionText().isNull());
}
