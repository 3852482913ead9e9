/*
 * Checks how TemplateManager provides quadrant templates, both from the shared instance's shipped
 * list and by parsing small JSON texts directly.
 */
#include "exchange/TemplateManager.h"

#include <gtest/gtest.h>

namespace {

TEST(QuadrantTemplatesTest, ShippedTemplatesAreReadOnceInFileOrder)
{
    const QList<QuadrantTemplate>& templates = TemplateManager::sharedInstance().getQuadrantTemplates();
    // A lower bound leaves room for further templates, while the first two keep their places.
    ASSERT_GE(templates.size(), 2);
    EXPECT_EQ(templates.at(0).title, QStringLiteral("Basic Quexel"));
    EXPECT_EQ(templates.at(0).textFirstQuadrant, QStringLiteral("Do Now"));
    EXPECT_EQ(templates.at(0).textSecondQuadrant, QStringLiteral("Do Later"));
    EXPECT_EQ(templates.at(0).textThirdQuadrant, QStringLiteral("Delegate"));
    EXPECT_EQ(templates.at(0).textFourthQuadrant, QStringLiteral("Postpone"));
    EXPECT_EQ(templates.at(0).centerX, 50);
    EXPECT_EQ(templates.at(1).title, QStringLiteral("Eisenhower Matrix"));
    // Equal addresses show that a second call returns the same list object instead of building
    // another.
    EXPECT_EQ(&TemplateManager::sharedInstance().getQuadrantTemplates(), &templates);
}

TEST(QuadrantTemplatesTest, MissingKeysStayEmptyAndBadFilesGiveNoTemplates)
{
    // The bare 7 is not an object and is skipped, so "Three" moves up to index 1. The text "30" is
    // read as the number 30.
    const QList<QuadrantTemplate> templates = TemplateManager::quadrantTemplatesFromJSON(
        R"([{"title": "Two", "textFirstQuadrant": "A", "centerX": "30", "tooltip": "tip"}, 7,
            {"title": "Three", "centerY": 70}])");
    ASSERT_EQ(templates.size(), 2);
    EXPECT_EQ(templates.at(0).title, QStringLiteral("Two"));
    EXPECT_EQ(templates.at(0).centerX, 30);
    EXPECT_EQ(templates.at(0).centerY, 0);
    EXPECT_TRUE(templates.at(0).textSecondQuadrant.isEmpty());
    EXPECT_EQ(templates.at(0).tooltip, QStringLiteral("tip"));
    EXPECT_EQ(templates.at(1).centerY, 70);

    EXPECT_TRUE(TemplateManager::quadrantTemplatesFromJSON("[]").isEmpty());
    // Valid JSON that is not an array gives the same empty result as unreadable text.
    EXPECT_TRUE(TemplateManager::quadrantTemplatesFromJSON("{\"title\": \"x\"}").isEmpty());
    EXPECT_TRUE(TemplateManager::quadrantTemplatesFromJSON("not json").isEmpty());
}

} // namespace
