/*
 * Checks that filtering a list by class keeps the order of the matches and drops nulls and objects
 * of other classes.
 */
#include "DocumentFixture.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/FilteredByClass.h"

namespace {

class FilteredByClassTest : public DocumentFixture
{
};

TEST_F(FilteredByClassTest, KeepsInstancesOfTheClassInTheirOrder)
{
    TODOList* project = document->newProject();
    TODOItem* first = document->newItemForProject(project);
    TODOItem* second = document->newItemForProject(project);
    const QList<ManagedObject*> mixed{first, project, nullptr, second};
    EXPECT_EQ(filteredArrayByClass<TODOItem>(mixed), (QList<TODOItem*>{first, second}));
    // Items and projects both derive from ManagedObject, so asking for the base class drops
    // nothing but the null.
    EXPECT_EQ(filteredArrayByClass<ManagedObject>(mixed), (QList<ManagedObject*>{first, project, second}));
    EXPECT_TRUE(filteredArrayByClass<TODOList>(QList<ManagedObject*>{first}).isEmpty());
}

} // namespace
