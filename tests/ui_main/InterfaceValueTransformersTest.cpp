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
#include "support/ManualClock.h"
#include "ui/main/AttributedText.h"
#include "ui/main/ImageFactory.h"
#include "ui/main/InterfaceValueTransformers.h"
#include "ui/main/MainWindowState.h"
#include "ui/main/NamedImages.h"

#include <QApplication>

namespace {

class WindowState : public MainWindowState
{
public:
    TODOList* selectedProject() const override { return nullptr; }
    int activeQuadrant() const override { return quadrant; }
    bool isFiltering() const override { return filtering; }
    bool isShowingArchived() const override { return showingArchived; }
    QList<TODOList*> arrangedProjects() const override { return projects; }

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

class InterfaceValueTransformersTest : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        auto shared = std::make_shared<InterfaceValueTransformers::Sources>();
        shared->window = &window;
        shared->defaults = &defaults;
        shared->clock = &clock;
        shared->isOnline = [this] { return online; };
        shared->avatarForEmail = [this](const QString& email) { return avatars.value(email); };
        shared->avatarForMe = [this] { return me; };
        InterfaceValueTransformers::registerAll(registry, shared);
    }

    QVariant transform(const char* name, const QVariant& value, bool reverse = false)
    {
        return reverse ? registry.reverseTransformedValue(QLatin1String(name), value)
                       : registry.transformedValue(QLatin1String(name), value);
    }

    void check(const QList<Case>& cases)
    {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.transformer) + (c.reverse ? " back" : "") + " of " + c.in.toString().toStdString());
            const QVariant result = transform(c.transformer, c.in, c.reverse);
            EXPECT_EQ(result, c.out) << result.toString().toStdString();
        }
    }

    AttributedText styledText(const char* name, const QVariant& value)
    {
        const QVariant result = transform(name, value);
        EXPECT_EQ(result.typeId(), qMetaTypeId<AttributedText>()) << name;
        return result.value<AttributedText>();
    }

    static QVariant object(ManagedObject* object) { return QVariant::fromValue(object); }
    static QVariant objects(const QList<ManagedObject*>& list) { return QVariant::fromValue(list); }

    TODOItem* item(int state, int completion, int effortMinutes)
    {
        TODOItem* made = document->newItemForProject(nullptr, QStringLiteral("item"));
        made->setState(state);
        made->setCompletionPercentage(completion);
        made->setEstimatedEffort(effortMinutes);
        return made;
    }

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
    ManualClock clock;
    bool online = true;
    QHash<QString, Avatar*> avatars;
    Avatar* me = nullptr;
    const QVariant nil;
};

TEST_F(InterfaceValueTransformersTest, YesNoTests)
{
    check({
        {"IsNilOrZero", nil, 1}, {"IsNilOrZero", 0, 1}, {"IsNilOrZero", 5, 0},
        {"IsNotNilOrZero", nil, 0}, {"IsNotNilOrZero", 0, 0}, {"IsNotNilOrZero", 5, 1},
        {"IsOne", nil, 0}, {"IsOne", 1, 1}, {"IsOne", 1.7, 1}, {"IsOne", QStringLiteral("1"), 1},
        {"IsNotOne", nil, 1}, {"IsNotOne", 1, 0},
        {"IsGreaterThanOne", nil, 0}, {"IsGreaterThanOne", 2, 1}, {"IsGreaterThanTwo", 2, 0}, {"IsGreaterThanTwo", 3, 1},
        {"IsNilOrEmptyString", nil, 1}, {"IsNilOrEmptyString", QStringLiteral(""), 1}, {"IsNilOrEmptyString", QStringLiteral("a"), 0},
        {"IsNotNilOrEmptyString", QStringLiteral(""), 0}, {"IsNotNilOrEmptyString", QStringLiteral("a"), 1},
        {"IsNeverValueTransformer", QStringLiteral("Never"), 1}, {"IsNeverValueTransformer", QStringLiteral(""), 1},
        {"IsNeverValueTransformer", QStringLiteral("Daily"), 0},
        {"IsNotNeverOrNilValueTransformer", nil, 0}, {"IsNotNeverOrNilValueTransformer", QStringLiteral("Weekly"), 1},
        {"IsSyncingTransformer", nil, 1}, {"IsSyncingTransformer", QStringLiteral("Syncing..."), 1},
        {"IsSyncingTransformer", QStringLiteral("Synced"), 0},
        {"PercentageToStateTransformer", 99, 0}, {"PercentageToStateTransformer", 100, 1},
        {"PercentageToStateTransformer", nil, nil},
    });
}

TEST_F(InterfaceValueTransformersTest, PlainTexts)
{
    const QDateTime march5(QDate(2024, 3, 5), QTime(16, 7, 0));
    const qint64 march5Epoch = march5.toSecsSinceEpoch();
    check({
        {"SignOutTransformer", QStringLiteral("ann@example.com"), QStringLiteral("Sign out ann@example.com")},
        {"SignOutTransformer", QStringLiteral(""), QStringLiteral("Sign out")},
        {"SignOutTransformer", nil, QStringLiteral("Sign out")},
        {"OnlineOfflineTooltipTransformer", true, QStringLiteral("Online")},
        {"OnlineOfflineTooltipTransformer", nil, QStringLiteral("Offline")},
        {"DateToStringTransformer", march5, QStringLiteral("Mar 5, 2024")},
        {"DateToStringTransformer", nil, QStringLiteral("---")},
        {"EpochToStringTransformer", march5Epoch, QStringLiteral("Mar 5, 2024 at 4:07 PM")},
        {"EpochToStringTransformer", 0, QStringLiteral("---")},
        {"EpochToStringTransformer", -5, QStringLiteral("---")},
        {"NSDateToDayOfTheWeekTransformer", march5, QStringLiteral("Tue")},
        {"NSDateToDayOfTheWeekTransformer", nil, QStringLiteral("")},
        {"NSDateToTimeUntilValueTransformer", clock.now().addDays(2), QStringLiteral("2d")},
        {"NSDateToTimeUntilValueTransformer", nil, QStringLiteral("...")},
        {"SetUnsetDateTitleValueTransformer", march5, QStringLiteral("Clear date")},
        {"SetUnsetDateTitleValueTransformer", nil, QStringLiteral("Set date")},
        {"SetUnsetReminderTitleValueTransformer", true, QStringLiteral("Clear reminder")},
        {"SetUnsetReminderTitleValueTransformer", 0, QStringLiteral("Set reminder")},
        {"SetUnsetReminderTitleValueTransformer", QStringLiteral("yes"), QStringLiteral("?")},
        {"SetUnsetReminderTitleValueTransformer", nil, QStringLiteral("?")},
        {"ProjectTitleTransformer", 3, QStringLiteral("3 Projects Ctrl+F2")},
        {"ProjectTitleTransformer", 0, QStringLiteral("Projects Ctrl+F2")},
        {"IncomingTitleTransformer", 2, QStringLiteral("(2)")},
        {"IncomingTitleTransformer", nil, QStringLiteral("")},
        {"NumFilesMessageValueTransformer", nil, QStringLiteral("\nClick to add files")},
        {"NumFilesMessageValueTransformer", 1, QStringLiteral("\nOne file attached")},
        {"NumFilesMessageValueTransformer", 4, QStringLiteral("\n4 files attached")},
        {"NSNumberToNSString", 2.5, QStringLiteral("2.5")},
        {"NSNumberToNSString", QStringLiteral("7"), QStringLiteral("0")},
        {"EffortValueToDurationString", 0, QStringLiteral("Effort")},
        {"EffortValueToDurationString", 3, QStringLiteral("Half a day")},
        {"EffortValueToDurationString", 9, QStringLiteral("Several months")},
        {"EffortValueToDurationString", 10, QStringLiteral("")},
        {"EffortValueToDurationString", nil, QStringLiteral("")},
        {"ProjectAndItemToNameValueTransformer", nil, QStringLiteral("?")},
        {"ProjectAndItemToNameValueTransformer", QStringLiteral("text"), QStringLiteral("?")},
        {"SaveProjectOwnersTitleValueTransformer", nil, QStringLiteral("Include 0 project members in template")},
        {"SaveProjectOwnersTitleValueTransformer", QVariant::fromValue(QList<User>{User(), User()}),
         QStringLiteral("Include 2 project members in template")},
        {"TagsToTagNames", QStringLiteral("work"), nil},
    });

    TODOItem* named = item(0, 0, 0);
    named->setName(QStringLiteral("Call Bob"));
    EXPECT_EQ(transform("ProjectAndItemToNameValueTransformer", object(named)), QStringLiteral("Call Bob"));

    QList<ManagedObject*> tags;
    for (const char* name : {"zeta", "Alpha", "beta"})
        tags.append(document->newTagWithName(QLatin1String(name), named));
    EXPECT_EQ(transform("TagsToTagNames", objects(tags)), QStringList({"Alpha", "beta", "zeta"}));
}

TEST_F(InterfaceValueTransformersTest, CollaboratorsAndQuadrantMenuTitles)
{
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

    TODOList* project = document->newProject();
    project->setTextSecondQuadrant(QStringLiteral("Plan"));
    project->setTextFourthQuadrant(QStringLiteral("Drop"));
    window.quadrant = 1;
    EXPECT_EQ(transform("AddItemToQuadrantMenuTitleValueTransformer", object(project)), QStringLiteral("Add Item to 'Plan'"));
    window.quadrant = 3;
    EXPECT_EQ(transform("AddFileToQuadrantMenuTitleValueTransformer", object(project)), QStringLiteral("Add Files to 'Drop'"));
    EXPECT_EQ(transform("AddScreenshotToQuadrantMenuTitleValueTransformer", object(project)),
              QStringLiteral("Add Screenshot to 'Drop'"));
    window.quadrant = -1;
    EXPECT_EQ(transform("AddItemToQuadrantMenuTitleValueTransformer", object(project)), QStringLiteral("Add Item"));
}

TEST_F(InterfaceValueTransformersTest, ReversibleTransformersRoundTrip)
{
    check({
        {"DiscretizeTransformer", 2.5, 3}, {"DiscretizeTransformer", -2.5, -3}, {"DiscretizeTransformer", 2.49, 2},
        {"DiscretizeTransformer", 99.6, 100}, {"DiscretizeTransformer", nil, nil},
        {"DiscretizeTransformer", 7.9, 7, true}, {"DiscretizeTransformer", nil, nil, true},
        {"DiscretizeTransformerTimes5", 12, 2}, {"DiscretizeTransformerTimes5", 13, 3}, {"DiscretizeTransformerTimes5", nil, nil},
        {"DiscretizeTransformerTimes5", 3, 15, true},
        {"StringByTrimmingWSAndNLValueTransformer", QStringLiteral(" \n a b \t\n"), QStringLiteral("a b")},
        {"StringByTrimmingWSAndNLValueTransformer", QStringLiteral("\n x "), QStringLiteral("x"), true},
        {"StringByTrimmingWSAndNLValueTransformer", nil, nil},
        {"XXStringTransformer", nil, nil},
    });
    // Forward and back again gives the value a control shows and the value the model keeps.
    for (const double level : {0.0, 1.0, 4.0, 10.0}) {
        const QVariant shown = transform("DiscretizeTransformerTimes5", level * 5);
        EXPECT_EQ(transform("DiscretizeTransformerTimes5", shown, true), QVariant(int(level * 5)));
    }
    const QVariant styled = transform("XXStringTransformer", QStringLiteral("Plain words"));
    EXPECT_EQ(styled.value<AttributedText>(), (AttributedText{QStringLiteral("Plain words"), {}, {}, {}, false, false, {}}));
    EXPECT_EQ(transform("XXStringTransformer", styled, true), QStringLiteral("Plain words"));
}

TEST_F(InterfaceValueTransformersTest, LinksAreTitledByWhatTheyOpen)
{
    struct LinkCase
    {
        QString in;
        QString title;
        QString url;
    };
    const LinkCase cases[] = {
        {QStringLiteral("message:<1234@mail.example.com>"), QStringLiteral("Open in Mail"),
         QStringLiteral("message:%3C1234@mail.example.com%3E")},
        {QStringLiteral("evernote:///view/1/s1/abc"), QStringLiteral("Open in Evernote"), QStringLiteral("evernote:///view/1/s1/abc")},
        {QStringLiteral("https://files.quexel.app/prod_qx_files/7/report.pdf"), QStringLiteral("Open file"),
         QStringLiteral("https://files.quexel.app/prod_qx_files/7/report.pdf")},
        {QStringLiteral("https://example.com/a b"), QStringLiteral("https://example.com/a%20b"), QStringLiteral("https://example.com/a%20b")},
        {QStringLiteral("http://[::1/broken"), QStringLiteral(""), QStringLiteral("")},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        const AttributedText link = styledText("HyperlinkXXStringTransformer", c.in);
        EXPECT_EQ(link.text, c.title);
        EXPECT_EQ(link.link.toString(QUrl::FullyEncoded), c.url);
        EXPECT_TRUE(link.underline);
        EXPECT_EQ(link.foreground, QColor(Qt::blue));
    }
    EXPECT_FALSE(transform("HyperlinkXXStringTransformer", 5).isValid());
    EXPECT_EQ(transform("HyperlinkXXStringTransformer", QVariant::fromValue(AttributedText::hyperlink("Open file", QUrl("https://x"))), true),
              QStringLiteral("Open file"));
    EXPECT_EQ(transform("HyperlinkXXStringTransformer", QStringLiteral("plain"), true), QStringLiteral("plain"));
    EXPECT_FALSE(transform("HyperlinkXXStringTransformer", 3, true).isValid());
}

TEST_F(InterfaceValueTransformersTest, StyledCountersAndTitles)
{
    const AttributedText inbox = styledText("InboxTitleTransformer", 3);
    EXPECT_EQ(inbox.text, QStringLiteral("3 Inbox Ctrl+F1"));
    EXPECT_EQ(inbox.foreground, QColor(Qt::red));
    EXPECT_EQ(inbox.alignment, Qt::AlignHCenter);
    EXPECT_EQ(styledText("InboxTitleTransformer", 0).text, QStringLiteral("Inbox Ctrl+F1"));
    EXPECT_FALSE(styledText("InboxTitleTransformer", 0).foreground.has_value());
    const AttributedText team = styledText("TeamTitleTransformer", 2);
    EXPECT_EQ(team.text, QStringLiteral("2 Team Ctrl+F3"));
    ASSERT_TRUE(team.font && inbox.font);
    EXPECT_LT(team.font->pointSizeF(), inbox.font->pointSizeF()); // mini below small
    EXPECT_EQ(styledText("CountToPendingMessageValueTransformer", 1).text, QStringLiteral("1 new project invite"));
    EXPECT_EQ(styledText("CountToPendingMessageValueTransformer", 4).text, QStringLiteral("4 new projects invites"));
    EXPECT_EQ(styledText("CountToPendingMessageValueTransformer", 4).foreground, QColor(Qt::white));
    EXPECT_EQ(styledText("CountToPendingMessageValueTransformer", nil).text, QStringLiteral(""));

    // The project list's counter counts the projects it could show.
    QList<TODOList*> projects;
    for (int i = 0; i < 4; ++i)
        projects.append(document->newProject());
    window.projects = projects;
    EXPECT_EQ(styledText("FilterProjectMessageValueTransformer", 4).text, QStringLiteral(""));
    const AttributedText narrowed = styledText("FilterProjectMessageValueTransformer", 2);
    EXPECT_EQ(narrowed.text, QStringLiteral("Showing 2 out of 4"));
    EXPECT_EQ(narrowed.foreground, QColor(Qt::red));
    projects[3]->addTagsObject(TagManager::sharedInstance().getListTagForName(QStringLiteral("archived"), context));
    EXPECT_EQ(styledText("FilterProjectMessageValueTransformer", 2).text, QStringLiteral("Showing 2 out of 3"));
    window.showingArchived = true;
    EXPECT_EQ(styledText("FilterProjectMessageValueTransformer", 2).text, QStringLiteral("Showing 2 out of 4"));
}

TEST_F(InterfaceValueTransformersTest, TheQuadrantSummaryCountsItemsAndEffortHours)
{
    TODOItem* first = item(0, 0, 60);
    TODOItem* second = item(0, 50, 60);
    TODOItem* third = item(0, 0, 60);
    const QVariant shown = objects({first, second, third});
    EXPECT_EQ(styledText("FilteredQuadrantMessageValueTransformer", shown).text, QStringLiteral("3 items, 3.0 effort hours"));
    EXPECT_EQ(styledText("FilteredQuadrantMessageValueTransformer", shown).foreground, QColor(Qt::lightGray));
    first->setState(1);
    EXPECT_EQ(styledText("FilteredQuadrantMessageValueTransformer", shown).text,
              QStringLiteral("1 / 3 items, 1.5 / 3.0 effort hours left"));
    second->setState(1);
    third->setState(1);
    EXPECT_EQ(styledText("FilteredQuadrantMessageValueTransformer", shown).text,
              QStringLiteral("3 items, 3.0 effort hours completed"));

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
    struct Case
    {
        const char* name;
        int level;
        int estimatedMinutes;
        int state;
        QString summary;
    };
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
    check({
        {"OnlineOfflineSyncImageTransformer", true, named("UI_icon_mac_sync_green.png")},
        {"OnlineOfflineSyncImageTransformer", nil, named("UI_icon_mac_sync_red.png")},
        {"OnlineOfflineImageTransformer", false, named("UI_icon_mac_sync_red.png")},
        {"OnlineOfflineImageTransformer", true, named("UI_icon_mac_sync_green.png")},
        {"TeamImageTransformer", 2, named("UI_Icon_mac_feed_red.png")},
        {"TeamImageTransformer", 0, named("UI_Icon_mac_feed.png")},
        {"InboxImageTransformer", 1, named("UI_Icon_mac_choice_inbox_red")},
        {"InboxImageTransformer", nil, named("UI_Icon_mac_choice_inbox")},
        {"ImageTransformer", QStringLiteral("green_filecabinet128.png"), named("green_filecabinet128.png")},
        {"ImageTransformer", QStringLiteral(""), named("empty_orange128.png")},
        {"ImageTransformer", 3, named("empty_orange128.png")},
        {"StarredToNSImage", true, named("star_on.png")},
        {"StarredToNSImage", nil, named("star_off.png")},
        {"EmailToAvatarTransformer", QStringLiteral(""), named("UI_Icon_all_no_assignee_80")},
        {"EmailToAvatarTransformer", nil, named("UI_Icon_all_no_assignee_80")},
        {"EmailToAvatarTransformer", QStringLiteral("nobody@example.com"), nil},
        {"EmailToAvatarOrLoginTransformer", QStringLiteral("nobody@example.com"), named("mac_sync_offline")},
        {"EmailToAvatarOrLoginTransformer", nil, named("mac_sync_offline")},
    });
    for (const char* name : {"UI_icon_mac_sync_green.png", "UI_Icon_all_no_assignee_80", "star_off.png", "mac_sync_offline"})
        EXPECT_FALSE(NamedImages::image(QLatin1String(name)).isNull()) << name;

    Avatar* ann = avatarWithPicture(QStringLiteral("ann@example.com"), Qt::red);
    avatars.insert(QStringLiteral("ann@example.com"), ann);
    EXPECT_EQ(transform("EmailToAvatarTransformer", QStringLiteral("ann@example.com")), QVariant(ann->smallImage()));
    EXPECT_EQ(transform("EmailToAvatarOrLoginTransformer", QStringLiteral("ann@example.com")), QVariant(ann->smallImage()));
    online = false; // the picture turns grey
    const QImage grey = transform("EmailToAvatarOrLoginTransformer", QStringLiteral("ann@example.com")).value<QImage>();
    const QColor pixel = grey.pixelColor(grey.width() / 2, grey.height() / 2);
    EXPECT_EQ(pixel.red(), pixel.green());

    // The signed-in user's own picture shows while online, once one is stored.
    me = avatarWithPicture(QStringLiteral("me@example.com"), Qt::blue);
    EXPECT_EQ(transform("OnlineOfflineImageTransformer", true), named("UI_icon_mac_sync_green.png"));
    me->setQx_coded_image(QByteArray("png bytes"));
    me->setImage(ann->image());
    EXPECT_EQ(transform("OnlineOfflineImageTransformer", true), QVariant(me->image()));
}

TEST_F(InterfaceValueTransformersTest, AnItemsIconAsItsRowsDrawIt)
{
    TODOItem* shown = item(0, 0, 0);
    shown->setIcon(QStringLiteral("green_filecabinet128.png"));
    const QImage icon = transform("ImageTransformerEnhanced", object(shown)).value<QImage>();
    ASSERT_FALSE(icon.isNull());
    const int side = qRound(64 * qApp->devicePixelRatio());
    EXPECT_EQ(icon.size(), QSize(side, side));
    EXPECT_EQ(icon, ImageFactory::sharedInstance().imageOfSize(QSize(side, side), *shown));
    EXPECT_EQ(transform("ImageTransformerEnhanced", nil), nil);
    EXPECT_EQ(transform("ImageTransformerEnhanced", object(document->newProject())), nil);
}

TEST_F(InterfaceValueTransformersTest, Colours)
{
    const QDateTime yesterday = QDateTime::currentDateTime().addDays(-1);
    clock.advanceSeconds(double(QDateTime::currentSecsSinceEpoch() - clock.now().toSecsSinceEpoch()));
    check({
        {"FontColorFromDueDate", yesterday, QColor::fromRgbF(0.8f, 0, 0)},
        {"FontColorFromDueDate", clock.now().addDays(2), QColor(Qt::black)},
        {"FontColorFromDueDate", nil, QColor(Qt::black)},
        {"StringToColorTransformer", QStringLiteral("{0.5, 0.5, 0.5, 1}"), QColor::fromRgbF(0.5f, 0.5f, 0.5f, 1)},
        {"StringToColorTransformer", QStringLiteral(""), QColor(Qt::white)},
        {"StringToColorTransformer", QStringLiteral("(0.5, 0.5, 0.5, 1)"), QColor(Qt::white)},
        {"StringToColorTransformer", nil, QColor(Qt::white)},
        {"StringToLighterColorTransformer", QStringLiteral("nonsense"), QColor(Qt::white)},
    });
    // A fifth of the saturation, the brightness four fifths of the way to full, hue and alpha kept.
    const QColor lighter = transform("StringToLighterColorTransformer", QStringLiteral("{1, 0, 0, 0.5}")).value<QColor>().toHsv();
    EXPECT_NEAR(lighter.hsvHueF(), 0, 0.01);
    EXPECT_NEAR(lighter.hsvSaturationF(), 0.2, 0.01);
    EXPECT_NEAR(lighter.valueF(), 1.0, 0.01);
    EXPECT_NEAR(lighter.alphaF(), 0.5, 0.01);
    const QColor darkBlue = transform("StringToLighterColorTransformer", QStringLiteral("{0, 0, 0.5, 1}")).value<QColor>().toHsv();
    EXPECT_NEAR(darkBlue.valueF(), 0.9, 0.01);
}

} // namespace
