/*
 * Checks a registry that maps names to value conversions, given either as a class or as plain
 * functions. The first test follows one name from registration through first use to a refused
 * second registration; the second runs a table of forward and backward conversions, including a
 * name that was not registered.
 */
#include "platform/widgets/ValueTransformerRegistry.h"

#include <gtest/gtest.h>

namespace {

// Counts how many instances were ever made, to show that a name gives one shared instance.
class CountingTransformer : public ValueTransformer
{
public:
    CountingTransformer() { ++made; }
    QVariant transformedValue(const QVariant& value) const override { return value.toInt() + 1; }
    static inline int made = 0;
};

TEST(ValueTransformerRegistryTest, ANameGivesOneSharedTransformerMadeOnFirstUse)
{
    ValueTransformerRegistry registry;
    // The counter is static and outlives a test, so it starts from zero here.
    CountingTransformer::made = 0;
    ASSERT_TRUE(registry.registerTransformer<CountingTransformer>(QStringLiteral("PlusOne")));
    // Registering alone must not construct anything; the conversion of 41 below is the first use.
    EXPECT_EQ(CountingTransformer::made, 0);
    EXPECT_EQ(registry.transformedValue(QStringLiteral("PlusOne"), 41), QVariant(42));
    EXPECT_EQ(registry.transformer(QStringLiteral("PlusOne")), registry.transformer(QStringLiteral("PlusOne")));
    // One conversion and two lookups have gone by, and still only one instance was made.
    EXPECT_EQ(CountingTransformer::made, 1);

    // A taken name keeps its first meaning.
    EXPECT_FALSE(registry.registerTransformer(QStringLiteral("PlusOne"), [](const QVariant&) { return QVariant(0); }));
    // 1 gives 2 through the first registration; the refused function would have given 0.
    EXPECT_EQ(registry.transformedValue(QStringLiteral("PlusOne"), 1), QVariant(2));
}

TEST(ValueTransformerRegistryTest, OnlyReversibleTransformersTransformBack)
{
    ValueTransformerRegistry registry;
    // Forward is an integer division, so 12 gives 2, while back turns 3 into 15. Without the
    // validity check an invalid value would convert as 0 and come out as a valid 0.
    registry.registerTransformer(
        QStringLiteral("Times5"), [](const QVariant& v) { return v.isValid() ? QVariant(v.toInt() / 5) : QVariant(); },
        [](const QVariant& v) { return QVariant(v.toInt() * 5); });
    // Registered without a second function, which is what makes it one-way.
    registry.registerTransformer(QStringLiteral("Flag"), [](const QVariant& v) { return QVariant(v.toBool() ? 1 : 0); });

    struct Case
    {
        const char* name;
        QString transformer;
        bool reverse;
        QVariant in;
        QVariant out;
    };
    const Case cases[] = {
        {"forward", QStringLiteral("Times5"), false, 12, 2},
        {"back", QStringLiteral("Times5"), true, 3, 15},
        {"nothing stays nothing", QStringLiteral("Times5"), false, QVariant(), QVariant()},
        {"a one-way conversion", QStringLiteral("Flag"), false, true, 1},
        {"a one-way conversion asked back", QStringLiteral("Flag"), true, 1, QVariant()},
        {"an unknown name", QStringLiteral("Missing"), false, 1, QVariant()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A one-way name asked back and an unknown name both yield an invalid QVariant, not an
        // error.
        const QVariant result = c.reverse ? registry.reverseTransformedValue(c.transformer, c.in)
                                          : registry.transformedValue(c.transformer, c.in);
        EXPECT_EQ(result, c.out);
    }
    EXPECT_TRUE(registry.transformer(QStringLiteral("Times5"))->allowsReverseTransformation());
    EXPECT_FALSE(registry.transformer(QStringLiteral("Flag"))->allowsReverseTransformation());
    EXPECT_EQ(registry.transformer(QStringLiteral("Missing")), nullptr);
}

} // namespace
