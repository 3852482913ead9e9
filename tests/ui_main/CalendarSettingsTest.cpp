// The window's calendar sync command: access asked first, then the settings of the project or of
// the inbox in their sheet; nothing on a refusal; an alert where calendar sync is unavailable.
#include "tests/ui_main/MainWindowFixture.h"
#include "tests/shell/WindowMenus.h"

#include "model/TODOList.h"
#include "platform/CrashReporter.h"
#include "ui/main/CalendarSync.h"

#include <QDialog>
#include <QLabel>
#include <QMenu>

namespace {

class RecordingCalendarSync : public CalendarSync
{
public:
    QWidget* settingsWidget() override { return settings; }
    void startObservingCalendarNotifications() override {}
    void requestAccess(AccessReply reply) override { pending.append(std::move(reply)); }
    void setSettingsProject(TODOList* project) override { shownFor.append(project ? project->name() : QStringLiteral("inbox")); }

    QLabel* settings = new QLabel(QStringLiteral("settings"));
    QList<AccessReply> pending;
    QStringList shownFor;
};

class CalendarSettingsTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        defaults.setValue(MainWindowController::kAddedMyProject, true);
    }

    MainWindowController& startWithCalendarSync()
    {
        MainWindowParts parts;
        parts.calendarSync = [this](MainWindowController&) { return calendar = new RecordingCalendarSync; };
        return startAndFinish(parts);
    }

    // The desktop's answer to the one request made.
    void answer(bool granted, const QString& error = QString())
    {
        ASSERT_EQ(calendar->pending.size(), 1);
        calendar->pending.takeFirst()(granted, error);
    }

    RecordingCalendarSync* calendar = nullptr;
};

TEST_F(CalendarSettingsTest, TheSettingsOpenForTheProjectOrTheInboxOnceAccessIsGranted)
{
    MainWindowController& shown = startWithCalendarSync();
    TODOList* work = document->newProject();
    work->setName(QStringLiteral("Work"));
    QDialog* sheet = shown.calendarSettingsWindow();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isAncestorOf(calendar->settings));

    struct Case
    {
        const char* name;
        TODOList* project;
        bool granted;
        QString error;
        QStringList shownFor;
    };
    const Case cases[] = {
        {"a project", work, true, QString(), {"Work"}},
        {"the inbox", nullptr, true, QString(), {"inbox"}},
        {"access refused", work, false, QString(), {}},
        {"granted with an error", work, true, QStringLiteral("prompt timed out"), {"Work"}},
    };
    for (const Case& c : cases) {
        calendar->shownFor.clear();
        sheet->hide();
        shown.iCalSettingsWithProject(c.project);
        EXPECT_FALSE(sheet->isVisible()) << c.name << ": not before the answer";
        answer(c.granted, c.error);
        EXPECT_EQ(calendar->shownFor, c.shownFor) << c.name;
        EXPECT_EQ(sheet->isVisible(), !c.shownFor.isEmpty()) << c.name;
    }
    EXPECT_TRUE(CrashReporter::recentBreadcrumbs().last().endsWith(
        QStringLiteral("Error while requesting access to calendar events: prompt timed out")));
    EXPECT_TRUE(alerts.shown.isEmpty());
}

TEST_F(CalendarSettingsTest, TheCommandActsOnTheShownInboxOrTheSelectedProject)
{
    MainWindowController& shown = startWithCalendarSync();
    TODOList* work = document->newProject();
    work->setName(QStringLiteral("Work"));

    shown.selectProject(work);
    shelltest::chooseFromMenuBar(shown, QStringLiteral("editMenu"), QStringLiteral("calendarSyncAction"));
    answer(true);
    shown.calendarSettingsWindow()->hide();
    shown.showView(MainWindowController::InboxView);
    shelltest::chooseFromMenuBar(shown, QStringLiteral("editMenu"), QStringLiteral("calendarSyncAction"));
    answer(true);
    EXPECT_EQ(calendar->shownFor, (QStringList{"Work", "inbox"}));
}

TEST_F(CalendarSettingsTest, WithoutCalendarSyncTheCommandSaysWhy)
{
    MainWindowController& shown = startAndFinish();
    EXPECT_EQ(shown.calendarSettingsWindow(), nullptr);
    shown.iCalSettingsWithProject(nullptr);
    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_EQ(alerts.shown.first().message, QStringLiteral("Calendar sync is unavailable"));
    EXPECT_FALSE(alerts.shown.first().informativeText.isEmpty());
}

} // namespace
