/*
 * Checks a project's way into a template and back. SaveProjectTemplateWindowController turns the
 * project into bytes in which due dates are offsets in seconds from a day zero, and
 * InstantiateTemplateWindowController adds those offsets to a chosen starting day. The fixture
 * supplies the project, the converter and a fetcher of members that answers at once. Tests add
 * their items before calling setProject, which gathers the rows and members, then adjust the sheet
 * and parse what makeDataFromTemplate returns.
 */
#include "ConverterFixture.h"

#include "exchange/InstantiateTemplateWindowController.h"
#include "exchange/SaveProjectTemplateWindowController.h"
#include "exchange/proto/TodolistTodoitems.h"

namespace {

// Local time matters because day zero is a local midnight.
QDateTime local(int year, int month, int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::LocalTime);
}

class SaveProjectTemplateTest : public ConverterFixture
{
protected:
    // Midnight of day zero; the expected offsets are counted from here.
    const QDateTime base = local(2026, 3, 2);

    void SetUp() override
    {
        ConverterFixture::SetUp();
        home = project(QStringLiteral("Launch"), 2001);
        // The project is created at 15:00, and the sheet cuts this back to midnight to get day
        // zero.
        home->setTemplateCreationDate(double(base.addSecs(15 * 3600).toSecsSinceEpoch()));
        home->setQx_notes(QStringLiteral("Plan"));
        sheet.setConverter(&converter);
        // Calls success before returning, so the members are there as soon as setProject is done
        // and no test has to wait.
        sheet.setOwnersFetcher([](TODOList*, auto success, auto) {
            success({{QStringLiteral("ann"), QStringLiteral("/api/v1/user/1/")},
                     {QStringLiteral("bob"), QStringLiteral("/api/v1/user/2/")}});
        });
    }

    TODOItem* dated(const QString& name, const QDateTime& due, qint64 localID)
    {
        // The server id is the local id plus 100, so local id 1 has server id 101, which a later
        // test relies on.
        TODOItem* i = item(home, name, localID + 100, localID);
        i->setIndex(int(localID));
        // An invalid date leaves the item without a due date.
        if (due.isValid())
            i->setPrimitiveDueDate(due);
        return i;
    }

    Todolist templateProject()
    {
        const Alllists envelope = parse(sheet.makeDataFromTemplate());
        EXPECT_EQ(envelope->todolist_size(), 1);
        EXPECT_EQ(envelope->inbox_size(), 0);
        return envelope.todolistAtIndex(0);
    }

    static const TodolistTodoitems::Wire* itemNamed(const Todolist& project, const std::string& name)
    {
        // The result points into the project's own message, so the project has to stay alive while
        // it is used. It is null when no item has the name.
        for (const auto& i : project->todoitems())
            if (i.name() == name)
                return &i;
        return nullptr;
    }

    TODOList* home = nullptr;
    SaveProjectTemplateWindowController sheet;
};

// Covers an ordinary item, one due before day zero, one whose hour is removed in the sheet, and
// one without a due date.
TEST_F(SaveProjectTemplateTest, DueDatesBecomeOffsetsFromDayZeroAndStartAndUntilKeepTheirDistance)
{
    TODOItem* review = dated(QStringLiteral("Review"), base.addDays(2).addSecs(9 * 3600 + 30 * 60), 1);
    review->setPrimitiveStartDate(review->dueDate().addDays(-1));
    review->setUntilDate(review->dueDate().addDays(10));
    review->setFrequency(QStringLiteral("weekly"));
    dated(QStringLiteral("Overdue"), base.addDays(-3).addSecs(14 * 3600 + 15 * 60), 2);
    dated(QStringLiteral("No hour"), base.addDays(1).addSecs(8 * 3600), 3);
    TODOItem* undated = dated(QStringLiteral("Undated"), QDateTime(), 4);
    // A start date and a recurrence count for nothing without a due date: neither reaches the
    // template.
    undated->setPrimitiveStartDate(base.addDays(1));
    undated->setFrequency(QStringLiteral("daily"));

    sheet.setProject(home);
    EXPECT_EQ(sheet.templateCreationDate(), base);
    const auto& rows = sheet.dueDatesArray();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows.at(0).name, QStringLiteral("Review")); // largest "days" first
    EXPECT_EQ(rows.at(0).days, 2);
    EXPECT_EQ(rows.at(3).name, QStringLiteral("Undated"));
    EXPECT_FALSE(rows.at(3).days.has_value());
    // The rows are changed in place through the reference, and the next makeDataFromTemplate uses
    // the changed values.
    for (auto& row : sheet.dueDatesArray()) {
        if (row.name == QStringLiteral("Overdue")) {
            // Due three days before day zero, the item is moved up to day 0 but keeps its hour.
            EXPECT_EQ(row.days, 0);
        }
        if (row.name == QStringLiteral("No hour"))
            row.hour.reset();
    }

    const Todolist made = templateProject();
    EXPECT_EQ(made->templatecreationdate(), uint64_t(base.toSecsSinceEpoch()));
    struct Expected
    {
        std::string name;
        std::optional<qint64> due, start, until;
    };
    // Review is due on day 2 at 09:30: 2 * 86400 + 9 * 3600 + 30 * 60 = 207000. Its start lies one
    // day before that and its until date ten days after. Overdue keeps 14:15 on day 0, which is
    // 51300. No hour falls back to 17:00 on day 1, which is 147600, not its former 08:00.
    const Expected expected[] = {
        {"Review", 207000, 207000 - 86400, 207000 + 10 * 86400},
        {"Overdue", 14 * 3600 + 15 * 60, std::nullopt, std::nullopt},
        {"No hour", 86400 + 17 * 3600, std::nullopt, std::nullopt},
        {"Undated", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name);
        const auto* i = itemNamed(made, e.name);
        ASSERT_NE(i, nullptr);
        // Asking for presence first keeps a missing date apart from an offset of 0.
        EXPECT_EQ(i->has_duedate() ? std::optional<qint64>(qint64(i->duedate())) : std::nullopt, e.due);
        EXPECT_EQ(i->has_startdate() ? std::optional<qint64>(qint64(i->startdate())) : std::nullopt, e.start);
        EXPECT_EQ(i->has_untildate() ? std::optional<qint64>(qint64(i->untildate())) : std::nullopt, e.until);
    }
    EXPECT_EQ(itemNamed(made, "Review")->frequency(), "weekly");
    EXPECT_FALSE(itemNamed(made, "Undated")->has_frequency());

    // After clearing every date the template carries none, nor any recurrence.
    sheet.clearAllDates();
    const Todolist undatedTemplate = templateProject();
    for (const auto& i : undatedTemplate->todoitems()) {
        EXPECT_FALSE(i.has_duedate() || i.has_startdate() || i.has_untildate() || i.has_frequency()) << i.name();
    }
}

// Fills the project and an item with server and account details, then checks which of them reach
// the template under each setting of the switches.
TEST_F(SaveProjectTemplateTest, TemplateCarriesNoServerIdentityAndHonoursItsSwitches)
{
    home->setPassword(QStringLiteral("secret"));
    home->setOwner(QStringLiteral("/api/v1/user/1/"));
    home->setCreatorUsername(QStringLiteral("ann"));
    home->setEditedByUsername(QStringLiteral("bob"));
    home->setVersionID(7);
    home->setResourceURI(QStringLiteral("/api/v1/project/2001/"));
    TODOItem* done = dated(QStringLiteral("Done"), QDateTime(), 1);
    done->setState(1);
    done->setCompletionPercentage(100);
    done->setCompletionDate(base.addDays(-1));
    done->setCompletedByUsername(QStringLiteral("bob"));
    done->setOwner(QStringLiteral("/api/v1/user/2/"));
    done->setOwnerUsername(QStringLiteral("bob"));
    done->setVersionID(4);
    done->setResourceURI(QStringLiteral("/api/v1/item/101/"));
    dated(QStringLiteral("Trashed"), QDateTime(), 2)->setState(2);
    dated(QStringLiteral("Deleted"), QDateTime(), 3)->setState(3);

    sheet.setProject(home);
    // The rows are a wider set than the template: all three items are listed here, but only "Done"
    // is written below.
    EXPECT_EQ(sheet.dueDatesArray().size(), 3); // trashed and deleted items are listed
    EXPECT_EQ(sheet.ownersSwitchTitle(), QStringLiteral("Include 2 project members in template"));
    sheet.setName(QStringLiteral("Launch plan"));

    struct Case
    {
        bool markAllAsIncomplete;
        bool saveOwners;
    };
    // Both switches change together, so two rounds cover each value of each switch but not the
    // mixed settings.
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(c.markAllAsIncomplete);
        sheet.setMarkAllAsIncomplete(c.markAllAsIncomplete);
        sheet.setSaveOwners(c.saveOwners);
        const Todolist made = templateProject();
        EXPECT_EQ(made->name(), "Launch plan");
        EXPECT_EQ(made->notes(), "Plan");
        EXPECT_FALSE(made->has_password() || made->has_owner() || made->has_creatorusername() ||
                     made->has_editedby() || made->has_editedbyusername() || made->has_editedbydevice() ||
                     made->has_idd() ||
                     made->has_versionid() || made->has_resourceuri());
        ASSERT_EQ(made->todoitems_size(), 1); // never the trashed or deleted ones
        const auto& i = made->todoitems(0);
        // Items are checked by value, where 0 or an empty text means no server identity, while the
        // project's fields above must be absent.
        EXPECT_EQ(i.serverid(), 0);
        EXPECT_EQ(i.versionid(), 0);
        EXPECT_TRUE(i.resourceuri().empty());
        EXPECT_EQ(i.state(), c.markAllAsIncomplete ? 0 : 1);
        EXPECT_EQ(i.completionpercentage(), c.markAllAsIncomplete ? 0 : 100);
        EXPECT_EQ(i.has_completiondate(), !c.markAllAsIncomplete);
        EXPECT_EQ(i.completedbyusername().empty(), c.markAllAsIncomplete);
        EXPECT_EQ(i.ownerusername(), c.saveOwners ? "bob" : "");
        EXPECT_EQ(i.owner(), c.saveOwners ? "/api/v1/user/2/" : "");
        EXPECT_EQ(made->templateowners_size(), c.saveOwners ? 2 : 0);
    }
    // The store keeps the project as it was.
    EXPECT_EQ(home->password(), QStringLiteral("secret"));
    EXPECT_EQ(done->state(), 1);
    EXPECT_EQ(done->serverID(), 101);
}

TEST_F(SaveProjectTemplateTest, MembersThatCannotBeFetchedAreLeftOutAndAnEmptyNameDoesNotValidate)
{
    // Reports failure at once; the project can still be made into a template, just without
    // members.
    sheet.setOwnersFetcher([](TODOList*, auto, auto failure) { failure(); });
    sheet.setProject(home);
    EXPECT_TRUE(sheet.projectOwners().isEmpty());
    EXPECT_EQ(templateProject()->templateowners_size(), 0);
    // setProject has already filled in the project's name, so the sheet validates before any name
    // is typed.
    EXPECT_TRUE(sheet.validate());
    // A name made only of white space counts as empty.
    sheet.setName(QStringLiteral(" \n\t"));
    EXPECT_FALSE(sheet.validate());
    EXPECT_EQ(sheet.message(), QStringLiteral("Name cannot be empty"));
}

// Makes the bytes with one controller and reads them with the other, so both have to agree on what
// an offset means.
TEST_F(SaveProjectTemplateTest, LocalInstantiationMovesTheDatesToTheStartingDayAsANewProject)
{
    TODOItem* review = dated(QStringLiteral("Review"), base.addDays(2).addSecs(9 * 3600 + 30 * 60), 1);
    review->setPrimitiveStartDate(review->dueDate().addDays(-1));
    dated(QStringLiteral("Kick-off"), base, 2); // day 0 at 00:00: offset 0
    dated(QStringLiteral("Undated"), QDateTime(), 3);
    sheet.setProject(home);
    const QByteArray bytes = sheet.makeDataFromTemplate();
    save();

    InstantiateTemplateWindowController instantiator;
    instantiator.setConverter(&converter);
    const QDateTime start = local(2027, 1, 4);
    instantiator.setStartingDate(start);
    TODOList* made = instantiator.instantiateFromData(bytes);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, home);
    EXPECT_EQ(made->id_(), 0);
    EXPECT_EQ(made->name(), QStringLiteral("Launch"));
    ASSERT_EQ(made->contains().size(), 3);
    for (TODOItem* i : made->contains()) {
        EXPECT_EQ(i->serverID(), 0);
        // Local id 1 belongs to the original "Review", so the copies must not take it over.
        EXPECT_NE(i->id_(), 1);
        if (i->name() == QStringLiteral("Review")) {
            // 207000 seconds after 4 January 2027 is 6 January at 09:30, and the start falls on 5
            // January at the same hour.
            EXPECT_EQ(i->dueDate(), start.addSecs(207000));
            EXPECT_EQ(i->startDate(), start.addSecs(207000 - 86400));
        } else {
            // "Kick-off" lands here along with "Undated": an offset of 0 is read back as no date.
            EXPECT_FALSE(i->dueDate().isValid()) << i->name().toStdString();
            EXPECT_FALSE(i->startDate().isValid()) << i->name().toStdString();
        }
    }

    // Bytes without a project, or no envelope at all, give nothing and change nothing.
    const int projects = int(all<TODOList>().size());
    // The count was taken after the successful instantiation, so neither of these two inputs may
    // add a project.
    EXPECT_EQ(instantiator.instantiateFromData(AlllistsBuilder().build().data()), nullptr);
    EXPECT_EQ(instantiator.instantiateFromData(QByteArray("not an envelope")), nullptr);
    EXPECT_EQ(all<TODOList>().size(), projects);
}

} // namespace
