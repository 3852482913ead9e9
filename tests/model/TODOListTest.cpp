#include "DocumentFixture.h"

#include "model/ItemTag.h"
#include "model/ListTag.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "model/TagManager.h"

namespace {

// Adds nothing of its own; document, context and reopenDocument() are inherited, and the subclass
// gives these tests their own suite name.
class TODOListTest : public DocumentFixture
{
};

TEST_F(TODOListTest, SavingWithoutNameStoresDefaultTitle)
{
    TODOList* unnamed = document->newProject();
    TODOList* empty = document->newProject();
    empty->setName(QStringLiteral(""));
    ASSERT_TRUE(document->saveContext());
    // The save itself fills in the title on the live objects, so it can be read here before
    // anything is reloaded.
    EXPECT_EQ(unnamed->name(), QStringLiteral("Default title"));
    EXPECT_EQ(empty->name(), QStringLiteral("Default title"));
    reopenDocument();
    for (TODOList* project : document->getAllProjectsWithFilter({}))
        EXPECT_EQ(project->name(), QStringLiteral("Default title"));
}

TEST_F(TODOListTest, IdentityOfLocalAndServerProjects)
{
    TODOList* project = document->newProject();
    // With the negative id getURI() still builds a path, while getResourceURI() stays null and
    // isValidUniID() is false. With 8 the resource URI exists too.
    project->setId_(-5);
    EXPECT_TRUE(project->getResourceURI().isNull());
    EXPECT_EQ(project->getURI(), QStringLiteral("/api/v1/project/-5/"));
    EXPECT_FALSE(project->isValidUniID());
    project->setId_(8);
    EXPECT_EQ(project->getResourceURI(), QStringLiteral("/api/v1/project/8/"));
    // The id was set just above with no save call in between, so the lookup has to see values
    // still pending in the context.
    EXPECT_EQ(TODOList::findWithID(8, context), project);
    EXPECT_EQ(TODOList::findWithObjectID(project->objectID(), context), project);
    project->resetIDs();
    // Id 0 is a third state: getURI() is null here, although it gave a path for -5.
    EXPECT_EQ(project->id_(), 0);
    EXPECT_TRUE(project->getURI().isNull());
}

TEST_F(TODOListTest, QuadrantNames)
{
    TODOList* project = document->newProject();
    project->setTextFirstQuadrant(QStringLiteral("Do"));
    project->setTextFourthQuadrant(QStringLiteral("Drop"));
    EXPECT_EQ(project->nameForQuadrant(0), QStringLiteral("Do"));
    EXPECT_EQ(project->nameForQuadrant(3), QStringLiteral("Drop"));
    // Quadrants count from 0, so 3 is the fourth and 4 is the first index out of range.
    EXPECT_EQ(project->nameForQuadrant(4), QStringLiteral(""));
    // QString treats null and empty text as equal, so the comparison above cannot tell them apart;
    // this check does.
    EXPECT_FALSE(project->nameForQuadrant(4).isNull());
}

TEST_F(TODOListTest, CopyLeavesTagsIndexAndCentreAlone)
{
    TODOList* source = document->newProject();
    source->setName(QStringLiteral("Source"));
    source->setIndex(3);
    source->setCenterX(10);
    source->setId_(44);
    source->addTagsObject(TagManager::sharedInstance().getListTagForName(QStringLiteral("a"), context));
    TODOList* target = document->newProject();
    target->setIndex(9);
    target->setCenterX(70);
    target->addTagsObject(TagManager::sharedInstance().getListTagForName(QStringLiteral("b"), context));

    source->copyTo(target);
    EXPECT_EQ(target->name(), QStringLiteral("Source"));
    // The id travels with the copy, so source and target both carry 44 from here on.
    EXPECT_EQ(target->id_(), 44);
    EXPECT_EQ(target->index(), 9);
    EXPECT_EQ(target->centerX(), 70);
    EXPECT_EQ(target->getTagNames(), QStringList{QStringLiteral("b")});

    // With these arguments the source's tags replace the target's: "b" is gone, not joined by "a".
    source->copyTo(target, true, false);
    EXPECT_EQ(target->getTagNames(), QStringList{QStringLiteral("a")});
}

// Tags read from the server keep the case they came with; items and projects list them in one order.
TEST_F(TODOListTest, ItemsAndProjectsListTheirTagNamesAlphabeticallyWhateverTheCase)
{
    TODOList* project = document->newProject();
    TODOItem* item = document->newItemForProject(project, QStringLiteral("i"));
    for (const char* name : {"gamma", "Beta", "alpha"}) {
        // Tags are inserted straight into the context instead of being looked up through
        // TagManager, and projects and items use separate tag entities, so each name needs a
        // ListTag and an ItemTag.
        auto* projectTag = context->insert<ListTag>();
        projectTag->setName(QLatin1String(name));
        project->addTagsObject(projectTag);
        auto* itemTag = context->insert<ItemTag>();
        itemTag->setName(QLatin1String(name));
        item->addTagsObject(itemTag);
    }
    // Insertion order was gamma, Beta, alpha. A case-sensitive sort would put "Beta" first,
    // because capital letters have lower character codes than small ones.
    const QStringList expected{QStringLiteral("alpha"), QStringLiteral("Beta"), QStringLiteral("gamma")};
    EXPECT_EQ(project->getTagNames(), expected);
    EXPECT_EQ(item->getTagNames(), expected);
}

TEST_F(TODOListTest, UploadNeedFollowsTheTrackedKeys)
{
    struct Case
    {
        const char* name;
        std::function<void(TODOList*)> change;
        bool needsUpload;
    };
    const Case cases[] = {
        {"centre_only", [](TODOList* p) { p->setCenterX(5); }, false},
        {"new_item_only", [&](TODOList* p) { document->newItemForProject(p, QStringLiteral("i")); }, false},
        {"tags", [&](TODOList* p) { p->addTagsObject(TagManager::sharedInstance().getListTagForName(QStringLiteral("t"), context)); }, true},
        {"notes", [](TODOList* p) { p->setQx_notes(QStringLiteral("n")); }, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TODOList* project = document->newProject();
        // Flushes the project's creation before the observer is connected, so what it sees stems
        // from the change under test.
        context->processPendingChanges();
        // Asked while the change is announced, as edit marking does.
        bool answer = false;
        const auto connection = QObject::connect(context, &ObjectContext::objectsDidChange, [&](const ObjectChanges& changes) {
            // The answer is sticky: if several announcements arrive, one that needs an upload is
            // enough. If the project is never listed as updated, the answer stays false.
            if (changes.updated.contains(project))
                answer = answer || project->needToUpload();
        });
        c.change(project);
        context->processPendingChanges();
        // The slot captures answer and project by reference, and both end with this iteration, so
        // it must be disconnected first.
        QObject::disconnect(connection);
        EXPECT_EQ(answer, c.needsUpload);
    }
}

TEST_F(TODOListTest, ModificationCheck)
{
    TODOList* project = document->newProject();
    // Without an earlier snapshot there is nothing to compare with, and the project counts as
    // modified.
    EXPECT_TRUE(project->wasModifiedWithRespectTo(std::nullopt));
    // All nine properties get a value first, because a null one can make the check report a
    // modification by itself, as the end of this test shows for one colour.
    const char* keys[] = {"name", "textFirstQuadrant", "textSecondQuadrant", "textThirdQuadrant", "textFourthQuadrant",
                          "colorFirstQuadrant", "colorSecondQuadrant", "colorThirdQuadrant", "colorFourthQuadrant"};
    for (const char* key : keys)
        project->setValue(QLatin1String(key), QStringLiteral("v"));
    const QVariantMap snapshot = project->lastPropertiesToCheckIfItWasModified();
    EXPECT_EQ(snapshot.size(), 9);
    EXPECT_FALSE(project->wasModifiedWithRespectTo(snapshot));
    project->setColorThirdQuadrant(QStringLiteral("w"));
    EXPECT_TRUE(project->wasModifiedWithRespectTo(snapshot));
    // The snapshot is taken from the project in its present state, yet the check still reports a
    // modification: a property set to null never counts as unchanged here.
    project->setColorThirdQuadrant(QString());
    EXPECT_TRUE(project->wasModifiedWithRespectTo(project->lastPropertiesToCheckIfItWasModified()));
}

TEST_F(TODOListTest, ArchivedNeedsTheArchivedTag)
{
    TODOList* project = document->newProject();
    EXPECT_FALSE(project->isArchived());
    EXPECT_EQ(context->count(FetchRequest(ListTag::entityName())), 0); // the question created no tag
    project->addTagsObject(TagManager::sharedInstance().getListTagForName(QStringLiteral("archived"), context));
    EXPECT_TRUE(project->isArchived());
    // The tag now exists in the context, but a project is archived only if it carries the tag
    // itself.
    TODOList* other = document->newProject();
    EXPECT_FALSE(other->isArchived());
}

TEST_F(TODOListTest, TeamConversionMarksForUpload)
{
    TODOList* project = document->newProject();
    project->convertToTeamProject();
    // The account URI holds the plain text "YES" after conversion, not a path, so code reading it
    // must not expect a URI.
    EXPECT_EQ(project->accountURI(), QStringLiteral("YES"));
    EXPECT_EQ(project->edited_since(), 1);
}

TEST_F(TODOListTest, DeletingAProjectDeletesItsItems)
{
    TODOList* project = document->newProject();
    document->newItemForProject(project, QStringLiteral("a"));
    document->newItemForProject(project, QStringLiteral("b"));
    // An item without a project is the control: of three stored items, the two owned by the
    // project go and this one has to remain.
    document->newItemForProject(nullptr, QStringLiteral("inbox"));
    ASSERT_TRUE(document->saveContext());
    context->deleteObject(project);
    ASSERT_TRUE(document->saveContext());
    reopenDocument();
    EXPECT_EQ(context->count(FetchRequest(TODOItem::entityName())), 1);
}

} // namespace
