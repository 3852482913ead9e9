/*
 * Runs the interface's value transformers by name and compares the texts, colours and pictures
 * they return with the expected ones. SetUp registers them in the fixture's own registry, with
 * sources that point back at the fixture's window state, defaults, online flag and avatar table. A
 * test therefore changes a field and the next transform sees it, without registering again. Plain
 * results go through check() as tables of cases, styled texts through styledText(), and the rest
 * through transform() directly.
 */
#include "model/DocumentFixture.h"

#include "model/Avatar.h"
#include "model/ItemTag.h"
#include "model/ListTag.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "model/TagManager.h"
#include "model/User.h"
#include "platform/UserDefaults.h"
#include "platform/widgets/ValueTransformerRegistry.h"
#include "ui/main/AttributedText.h"
#include "ui/main/ImageFactory.h"
#include "ui/main/InterfaceValueTransformers.h"
#include "ui/main/MainWindowState.h"
#include "ui/main/NamedImages.h"

#include <QApplication>

namespace {

// A window state of plain fields that a test sets by assignment. Both project lists return the
// same field, so these tests cannot tell which of the two a transformer asks for.
class WindowState : public MainWindowState
{
public:
    TODOList* selectedProject() const override { return nullptr; }
    int activeQuadrant() const override { return quadrant; }
    bool isFiltering() const override { return filtering; }
    bool isShowingArchived() const override { return showingArchived; }
    QList<TODOList*> arrangedProjects() const override { return projects; }
    QList<TODOList*> getAllProjects() const override { return projects; }

    int quadrant = 0;
    bool filtering = false;
    bool showingArchived = false;
    QList<TODOList*> projects;
};

// One case: a transformer's name, the value in and the value out (forward, or back).
struct Case
{
    const char* transformer;
    QVariant in;
    QVariant out;
    bool reverse = false;
};

// The sources hold raw pointers into this fixture and lambdas that capture it, so they must not be
// used after the test ends. The registry is a member for the same reason: each test fills a new
// one.
class InterfaceValueTransformersTest : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        auto shared = std::make_shared<InterfaceValueTransformers::Sources>();
        shared->window = &window;
        shared->defaults = &defaults;
        shared->isOnline = [this] { return online; };
        // An address that is not in the table gives a null pointer, which is how a test stands for
        // a person without an avatar.
        shared->avatarForEmail = [this](const QString& email) { return avatars.value(email); };
        InterfaceValueTransformers::registerAll(registry, shared);
    }

    // Both directions go through the registry's lookup by name, so the registration is tested
    // along with the conversion.
    QVariant transform(const char* name, const QVariant& value, bool reverse = false)
    {
        return reverse ? registry.reverseTransformedValue(QLatin1String(name), value)
                       : registry.transformedValue(QLatin1String(name), value);
    }

    // The comparison is between variants: `nil` as the expected value asks for an invalid variant,
    // and an empty string would not pass for it. The trace names the transformer and its input,
    // since every case fails at the same statement.
    void check(const QList<Case>& cases)
    {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.transformer) + (c.reverse ? " back" : "") + " of " + c.in.toString().toStdString());
            const QVariant result = transform(c.transformer, c.in, c.reverse);
            EXPECT_EQ(result, c.out) << result.toString().toStdString();
        }
    }

    // The type is checked first because value<AttributedText>() returns a default object for any
    // other type. Without the check, a case that expects an empty text could pass on a wrong
    // result.
    AttributedText styledText(const char* name, const QVariant& value)
    {
        const QVariant result = transform(name, value);
        EXPECT_EQ(result.typeId(), qMetaTypeId<AttributedText>()) << name;
        return result.value<AttributedText>();
    }

    static QVariant object(ManagedObject* object) { return QVariant::fromValue(object); }
    static QVariant objects(const QList<ManagedObject*>& list) { return QVariant::fromValue(list); }

    // Makes an item without a project. State 0 is open and 1 is done; the effort is in minutes,
    // while the summaries speak of hours.
    TODOItem* item(int state, int completion, int effortMinutes)
    {
        TODOItem* made = document->newItemForProject(nullptr, QStringLiteral("item"));
        made->setState(state);
        made->setCompletionPercentage(completion);
        made->setEstimatedEffort(effortMinutes);
        return made;
    }

    // A picture of one flat colour makes a single pixel enough to judge it. The avatar is not
    // found by its address until the test also puts it into `avatars`.
    Avatar* avatarWithPicture(const QString& email, const QColor& color)
    {
        auto* avatar = context->insert<Avatar>();
        avatar->setQx_email(email);
        QImage picture(40, 40, QImage::Format_ARGB32);
        picture.fill(color);
        avatar->setImage(picture);
        return avatar;
    }

    ValueTransformerRegistry registry;
    WindowState window;
    UserDefaults defaults{folder.file(QStringLiteral("defaults.ini"))};
    bool online = true;
    QHash<QString, Avatar*> avatars;
    // An invalid variant, standing for no value at all, as opposed to an empty string or an empty
    // list.
    const QVariant nil;
};

TEST_F(InterfaceValueTransformersTest, CollaboratorsAndQuadrantMenuTitles)
{
    // The full name is preferred and the address stands in where there is none. Being the owner
    // adds nothing to the text; being the creator or having a pending invitation does.
    User member;
    member.fullName = QStringLiteral("Ann Lee");
    member.email = QStringLiteral("ann@example.com");
    member.owner = true;
    User creator = member;
    creator.creator = true;
    User invitee;
    invitee.email = QStringLiteral("bob@example.com");
    invitee.invited = true;
    User collaborator;
    collaborator.email = QStringLiteral("carol@example.com");
    check({
        {"CollaboratorTransformer", QVariant::fromValue(member), QStringLiteral("Ann Lee")},
        {"CollaboratorTransformer", QVariant::fromValue(creator), QStringLiteral("Ann Lee (creator)")},
        {"CollaboratorTransformer", QVariant::fromValue(invitee), QStringLiteral("bob@example.com (invite pending)")},
        {"CollaboratorTransformer", QVariant::fromValue(collaborator), QStringLiteral("carol@example.com")},
        {"CollaboratorTransformer", nil, nil},
        {"AddItemToQuadrantMenuTitleValueTransformer", nil, QStringLiteral("Add Item")},
        {"AddFileToQuadrantMenuTitleValueTransformer", nil, QStringLiteral("Add Files")},
        {"AddScreenshotToQuadrantMenuTitleValueTransformer", nil, QStringLiteral("Add Screenshot")},
    });

    // Only the second and fourth quadrants get texts. The window counts quadrants from 0, so index
    // 1 must find the second text, "Plan", and index 3 the fourth, "Drop".
    TODOList* project = document->newProject();
    project->setTextSecondQuadrant(QStringLiteral("Plan"));
    project->setTextFourthQuadrant(QStringLiteral("Drop"));
    window.quadrant = 1;
    EXPECT_EQ(transform("AddItemToQuadrantMenuTitleValueTransformer", object(project)), QStringLiteral("Add Item to 'Plan'"));
    window.quadrant = 3;
    EXPECT_EQ(transform("AddFileToQuadrantMenuTitleValueTransformer", object(project)), QStringLiteral("Add Files to 'Drop'"));
    EXPECT_EQ(transform("AddScreenshotToQuadrantMenuTitleValueTransformer", object(project)),
              QStringLiteral("Add Screenshot to 'Drop'"));
    // With -1 no quadrant is active, so the title falls back to the plain one although a project
    // is given.
    window.quadrant = -1;
    EXPECT_EQ(transform("AddItemToQuadrantMenuTitleValueTransformer", object(project)), QStringLiteral("Add Item"));
}

TEST_F(InterfaceValueTransformersTest, TheProjectListCounterCountsTheProjectsItCouldShow)
{
    // The project list's counter counts the projects it could show.
    QList<TODOList*> projects;
    // The value passed in is the number of projects shown, and the total comes from the window.
    // With 4 shown of 4 nothing is hidden and the text stays empty; with 2 it reads "2 out of 4".
    for (int i = 0; i < 4; ++i)
        projects.append(document->newProject());
    window.projects = projects;
    EXPECT_EQ(styledText("FilterProjectMessageValueTransformer", 4).text, QStringLiteral(""));
    const AttributedText narrowed = styledText("FilterProjectMessageValueTransformer", 2);
    EXPECT_EQ(narrowed.text, QStringLiteral("Showing 2 out of 4"));
    EXPECT_EQ(narrowed.foreground, QColor(Qt::red));
    // An archived project leaves the total while archived ones are not shown, so 4 becomes 3.
    // Showing them brings it back to 4.
    projects[3]->addTagsObject(TagManager::sharedInstance().getListTagForName(QStringLiteral("archived"), context));
    EXPECT_EQ(styledText("FilterProjectMessageValueTransformer", 2).text, QStringLiteral("Showing 2 out of 3"));
    window.showingArchived = true;
    EXPECT_EQ(styledText("FilterProjectMessageValueTransformer", 2).text, QStringLiteral("Showing 2 out of 4"));
}

TEST_F(InterfaceValueTransformersTest, TheQuadrantSummaryCountsItemsAndEffortHours)
{
    // Three items of 60 minutes make 3.0 hours. The second is half complete, but this does not
    // show as long as no item is done.
    TODOItem* first = item(0, 0, 60);
    TODOItem* second = item(0, 50, 60);
    TODOItem* third = item(0, 0, 60);
    const QVariant shown = objects({first, second, third});
    EXPECT_EQ(styledText("FilteredQuadrantMessageValueTransformer", shown).text, QStringLiteral("3 items, 3.0 effort hours"));
    EXPECT_EQ(styledText("FilteredQuadrantMessageValueTransformer", shown).foreground, QColor(Qt::lightGray));
    // One of three is now done. The hours left are half of the second item's 60 minutes and all of
    // the third's, 30 + 60 = 90 minutes or 1.5 hours; the first adds nothing.
    first->setState(1);
    EXPECT_EQ(styledText("FilteredQuadrantMessageValueTransformer", shown).text,
              QStringLiteral("1 / 3 items, 1.5 / 3.0 effort hours left"));
    second->setState(1);
    third->setState(1);
    EXPECT_EQ(styledText("FilteredQuadrantMessageValueTransformer", shown).text,
              QStringLiteral("3 items, 3.0 effort hours completed"));

    // For an empty quadrant the wording follows the stored status, and an active filter overrides
    // that, as the status is still 2 in the last of these checks. No list at all gives an empty
    // text, not "No items".
    const QVariant none = objects({});
    EXPECT_EQ(styledText("FilteredQuadrantMessageValueTransformer", none).text, QStringLiteral("No items"));
    defaults.setValue(QStringLiteral("kItemFilterState"), 2);
    EXPECT_EQ(styledText("FilteredQuadrantMessageValueTransformer", none).text, QStringLiteral("No items completed"));
    window.filtering = true;
    EXPECT_EQ(styledText("FilteredQuadrantMessageValueTransformer", none).text,
              QStringLiteral("No items match filter. Click to reset"));
    EXPECT_EQ(styledText("FilteredQuadrantMessageValueTransformer", nil).text, QStringLiteral(""));
}

TEST_F(InterfaceValueTransformersTest, TheSummaryCountsEstimatedHoursNotEffortLevelsAndOneItemIsSingular)
{
    // Hides the Case declared above for the length of this test. The level and the estimate are
    // separate values here, so that a level counted as time would show.
    struct Case
    {
        const char* name;
        int level;
        int estimatedMinutes;
        int state;
        QString summary;
    };
    // Only the minutes matter: 30 give 0.5 hours and 90 give 1.5, whatever the level. Level 4
    // without an estimate still gives 0.0.
    const Case cases[] = {
        {"no effort at all", 0, 0, 0, QStringLiteral("1 item, 0.0 effort hours")},
        {"a level without an estimate", 4, 0, 0, QStringLiteral("1 item, 0.0 effort hours")},
        {"an estimate, done", 1, 30, 1, QStringLiteral("1 item, 0.5 effort hours completed")},
        {"an estimate beside a level", 9, 90, 0, QStringLiteral("1 item, 1.5 effort hours")},
    };
    for (const Case& c : cases) {
        TODOItem* one = item(c.state, 0, c.estimatedMinutes);
        one->setEffort(c.level);
        EXPECT_EQ(styledText("FilteredQuadrantMessageValueTransformer", objects({one})).text, c.summary) << c.name;
    }
}

TEST_F(InterfaceValueTransformersTest, ImagesByStateAndAvatars)
{
    auto named = [](const char* name) { return QVariant(NamedImages::image(QLatin1String(name))); };
    // No address means that nobody is assigned, which has a picture of its own. An unknown address
    // gives no value from the first avatar transformer, while the second falls back to the offline
    // picture in both cases.
    check({
        {"StarredToNSImage", true, named("star_on.png")},
        {"StarredToNSImage", nil, named("star_off.png")},
        {"EmailToAvatarTransformer", QStringLiteral(""), named("UI_Icon_all_no_assignee_80")},
        {"EmailToAvatarTransformer", nil, named("UI_Icon_all_no_assignee_80")},
        {"EmailToAvatarTransformer", QStringLiteral("nobody@example.com"), nil},
        {"EmailToAvatarOrLoginTransformer", QStringLiteral("nobody@example.com"), named("mac_sync_offline")},
        {"EmailToAvatarOrLoginTransformer", nil, named("mac_sync_offline")},
    });
    // The expected pictures are looked up by the same names, so a missing one would be null on
    // both sides and the comparisons above would still hold. This rules that out.
    for (const char* name : {"UI_Icon_all_no_assignee_80", "star_on.png", "star_off.png", "mac_sync_offline"})
        EXPECT_FALSE(NamedImages::image(QLatin1String(name)).isNull()) << name;

    Avatar* ann = avatarWithPicture(QStringLiteral("ann@example.com"), Qt::red);
    avatars.insert(QStringLiteral("ann@example.com"), ann);
    EXPECT_EQ(transform("EmailToAvatarTransformer", QStringLiteral("ann@example.com")), QVariant(ann->smallImage()));
    EXPECT_EQ(transform("EmailToAvatarOrLoginTransformer", QStringLiteral("ann@example.com")), QVariant(ann->smallImage()));
    online = false; // the picture turns grey
    const QImage grey = transform("EmailToAvatarOrLoginTransformer", QStringLiteral("ann@example.com")).value<QImage>();
    // The avatar was pure red, 255 against 0, so equal red and green values show that the colour
    // is gone.
    const QColor pixel = grey.pixelColor(grey.width() / 2, grey.height() / 2);
    EXPECT_EQ(pixel.red(), pixel.green());

}

TEST_F(InterfaceValueTransformersTest, AnItemsIconAsItsRowsDrawIt)
{
    TODOItem* shown = item(0, 0, 0);
    shown->setIcon(QStringLiteral("green_filecabinet128.png"));
    const QImage icon = transform("ImageTransformerEnhanced", object(shown)).value<QImage>();
    ASSERT_FALSE(icon.isNull());
    // The side follows the screen's pixel ratio: 64 at a ratio of 1, 128 at 2. The icon must equal
    // the one the shared factory draws at that size.
    const int side = qRound(64 * qApp->devicePixelRatio());
    EXPECT_EQ(icon.size(), QSize(side, side));
    EXPECT_EQ(icon, ImageFactory::sharedInstance().imageOfSize(QSize(side, side), *shown));
    EXPECT_EQ(transform("ImageTransformerEnhanced", nil), nil);
    // A project is a managed object too, but not an item, and must give no value instead of being
    // treated as one.
    EXPECT_EQ(transform("ImageTransformerEnhanced", object(document->newProject())), nil);
}

TEST_F(InterfaceValueTransformersTest, Colours)
{
    // Four numbers in braces are read as a colour. Other text, the same numbers in round brackets
    // included, gives white, as do an empty string and no value.
    check({
        {"StringToColorTransformer", QStringLiteral("{0.5, 0.5, 0.5, 1}"), QColor::fromRgbF(0.5f, 0.5f, 0.5f, 1)},
        {"StringToColorTransformer", QStringLiteral(""), QColor(Qt::white)},
        {"StringToColorTransformer", QStringLiteral("(0.5, 0.5, 0.5, 1)"), QColor(Qt::white)},
        {"StringToColorTransformer", nil, QColor(Qt::white)},
        {"StringToLighterColorTransformer", QStringLiteral("nonsense"), QColor(Qt::white)},
    });
    // A fifth of the saturation, the brightness four fifths of the way to full, hue and alpha kept.
    const QColor lighter = transform("StringToLighterColorTransformer", QStringLiteral("{1, 0, 0, 0.5}")).value<QColor>().toHsv();
    // For pure red the saturation falls from 1 to 0.2, while the brightness is already full and
    // stays at 1.
    EXPECT_NEAR(lighter.hsvHueF(), 0, 0.01);
    EXPECT_NEAR(lighter.hsvSaturationF(), 0.2, 0.01);
    EXPECT_NEAR(lighter.valueF(), 1.0, 0.01);
    EXPECT_NEAR(lighter.alphaF(), 0.5, 0.01);
    // Half brightness shows the other part of the rule: 0.5 + 0.8 * 0.5 = 0.9.
    const QColor darkBlue = transform("StringToLighterColorTransformer", QStringLiteral("{0, 0, 0.5, 1}")).value<QColor>().toHsv();
    EXPECT_NEAR(darkBlue.valueF(), 0.9, 0.01);
}

} // namespace
