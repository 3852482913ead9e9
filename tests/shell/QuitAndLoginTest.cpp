/*
 * Checks where a quit request leads and how the program's autostart entries are kept. A
 * QuitCoordinator either raises its dialog or emits a signal, which record() turns into a word in
 * a list; the confirmed answers go into the defaults, and these decide the next quit. The desktop
 * entry test writes Exec lines and reads them back. The login item tests fill a temporary
 * autostart folder with entries of that same format and let a LoginItemController recognise, add
 * and remove them.
 */
#include "tests/support/TestSupport.h"

#include "platform/UserDefaults.h"
#include "shell/DesktopEntry.h"
#include "shell/HelpMenu.h"
#include "shell/KeepRunningDialogController.h"
#include "shell/LoginItemController.h"
#include "shell/QuitCoordinator.h"
#include "shell/ShellDefaults.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

class KeepRunningTest : public ::testing::Test
{
protected:
    void quit(QuitCoordinator& coordinator)
    {
        // The event loop runs after the request so that a dialog or signal that is not immediate
        // has arrived before the checks. Quits that need no question give their outcome at once,
        // as the table test below shows by calling askTerminate directly.
        coordinator.askTerminate(&window);
        testsupport::spinEventLoop();
    }
    // Answers the dialog as a user would: the boxes as given, then a button.
    void answer(QuitCoordinator& coordinator, bool runAsAgent, bool launchOnStart, const char* button)
    {
        // The question must already be open. A failed assertion in here leaves only this helper,
        // and the calling test carries on with its next line.
        KeepRunningDialogController* dialog = coordinator.keepRunningDialog();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(dialog->isVisible());
        dialog->findChild<QCheckBox*>(QStringLiteral("runAsAgent"))->setChecked(runAsAgent);
        dialog->findChild<QCheckBox*>(QStringLiteral("launchOnStart"))->setChecked(launchOnStart);
        dialog->findChild<QPushButton*>(QLatin1String(button))->click();
        testsupport::spinEventLoop();
    }

    // The folder has to be declared before the defaults, whose initialiser asks it for a path;
    // members are initialised in the order of declaration.
    testsupport::TempFolder folder;
    UserDefaults defaults{folder.file(QStringLiteral("defaults.ini"))};
    QMainWindow window;
    QStringList outcomes;
};

// The connections hold the list by reference and last as long as the coordinator, so the list has
// to be alive whenever the coordinator emits.
void record(QuitCoordinator& coordinator, QStringList& outcomes)
{
    QObject::connect(&coordinator, &QuitCoordinator::terminateRequested, [&outcomes] { outcomes << QStringLiteral("quit"); });
    QObject::connect(&coordinator, &QuitCoordinator::agentRequested, [&outcomes] { outcomes << QStringLiteral("agent"); });
}

// An installed program with empty defaults asks on its first quit. Confirming with "run as agent"
// ticked leads to the agent instead of an end, and the stored answer sends the second quit the
// same way without a dialog.
TEST_F(KeepRunningTest, TheFirstQuitAsksWithBothBoxesTickedAndStoresTheChoices)
{
    window.show();
    QuitCoordinator coordinator(defaults, true);
    record(coordinator, outcomes);
    quit(coordinator);
    ASSERT_NE(coordinator.keepRunningDialog(), nullptr);
    EXPECT_TRUE(coordinator.keepRunningDialog()->runAsAgent());
    EXPECT_TRUE(coordinator.keepRunningDialog()->launchOnStart());
    EXPECT_EQ(coordinator.keepRunningDialog()->parentWidget(), &window);
    answer(coordinator, true, true, "quit");

    EXPECT_EQ(outcomes, QStringList{QStringLiteral("agent")});
    EXPECT_TRUE(defaults.boolValue(ShellDefaults::kStatusBarApp));
    EXPECT_TRUE(defaults.boolValue(ShellDefaults::kLaunchOnStart));
    EXPECT_EQ(defaults.integerValue(ShellDefaults::kAskTerminate), 1);

    quit(coordinator); // no second question
    EXPECT_EQ(coordinator.keepRunningDialog(), nullptr);
    EXPECT_EQ(outcomes, (QStringList{"agent", "agent"}));
}

TEST_F(KeepRunningTest, LearnMoreOpensTheHelpPageAndTheQuestionStays)
{
    window.show();
    QuitCoordinator coordinator(defaults, true);
    record(coordinator, outcomes);
    HelpMenu help(defaults, [] { return QString(); });
    QList<QUrl> opened;
    // Takes the place of opening a browser: the address is only noted, and true reports it as
    // opened.
    help.setOpener([&opened](const QUrl& url) {
        opened << url;
        return true;
    });
    // The coordinator knows nothing of the help menu; the button in the dialog reaches it through
    // this callback.
    coordinator.setShowHelp([&help] { help.openGetStartedFromExitMenu(); });
    quit(coordinator);
    ASSERT_NE(coordinator.keepRunningDialog(), nullptr);
    QTest::mouseClick(coordinator.keepRunningDialog()->findChild<QPushButton*>(QStringLiteral("learnMore")), Qt::LeftButton);
    EXPECT_EQ(opened, QList<QUrl>{help.getStartedFromExitMenuPage()});
    // Reading the help is no answer: the dialog stays and neither signal has been emitted. The
    // cancel at the end closes the question.
    EXPECT_TRUE(coordinator.keepRunningDialog()->isVisible());
    EXPECT_TRUE(outcomes.isEmpty());
    answer(coordinator, false, false, "cancel");
}

TEST_F(KeepRunningTest, ConfirmingWithoutKeepingRunningQuitsNowAndLater)
{
    window.show();
    QuitCoordinator coordinator(defaults, true);
    record(coordinator, outcomes);
    quit(coordinator);
    answer(coordinator, false, false, "quit");
    EXPECT_EQ(outcomes, QStringList{QStringLiteral("quit")});
    EXPECT_FALSE(defaults.boolValue(ShellDefaults::kStatusBarApp));
    // A key holding false and a key that was never written could read alike through boolValue, so
    // contains() proves that the unticked box was really stored.
    EXPECT_TRUE(defaults.contains(ShellDefaults::kLaunchOnStart));
    EXPECT_FALSE(defaults.boolValue(ShellDefaults::kLaunchOnStart));
    EXPECT_EQ(defaults.integerValue(ShellDefaults::kAskTerminate), 1);
    quit(coordinator);
    EXPECT_EQ(outcomes, (QStringList{"quit", "quit"}));
}

// The boxes are changed before cancelling, which shows that their state is dropped as well:
// neither key exists afterwards. The next quit therefore counts as a first one and opens the
// dialog again.
TEST_F(KeepRunningTest, CancellingStoresNothingAndAsksAgainNextTime)
{
    window.show();
    QuitCoordinator coordinator(defaults, true);
    record(coordinator, outcomes);
    quit(coordinator);
    answer(coordinator, true, false, "cancel");
    EXPECT_TRUE(outcomes.isEmpty());
    EXPECT_FALSE(defaults.contains(ShellDefaults::kStatusBarApp));
    EXPECT_FALSE(defaults.contains(ShellDefaults::kAskTerminate));
    quit(coordinator);
    EXPECT_NE(coordinator.keepRunningDialog(), nullptr);
}

// A program that is not installed just quits, whatever was stored: the first row would otherwise
// ask, and the second would become an agent. For an installed program that has been asked,
// kStatusBarApp alone separates "agent" from "quit" in these rows.
TEST_F(KeepRunningTest, WhereTheQuitLeadsWithoutAQuestion)
{
    struct Case
    {
        const char* name;
        bool installed;
        bool statusBarApp;
        int askTerminate;
        QStringList outcome;
    };
    const Case cases[] = {
        {"build tree, never asked", false, false, 0, {"quit"}},
        {"build tree, agent chosen", false, true, 1, {"quit"}},
        {"installed, agent chosen", true, true, 1, {"agent"}},
        {"installed, quit chosen", true, false, 2, {"quit"}},
    };
    for (const Case& c : cases) {
        // Each row has a defaults file named after it, so no row sees the values of another and
        // the fixture's defaults stay empty for the check after the loop.
        UserDefaults values(folder.file(QStringLiteral("%1.ini").arg(QLatin1String(c.name))));
        values.setValue(ShellDefaults::kStatusBarApp, c.statusBarApp);
        values.setValue(ShellDefaults::kAskTerminate, c.askTerminate);
        QuitCoordinator coordinator(values, c.installed);
        QStringList outcomes;
        record(coordinator, outcomes);
        coordinator.askTerminate(&window);
        EXPECT_EQ(outcomes, c.outcome) << c.name;
        EXPECT_EQ(coordinator.keepRunningDialog(), nullptr) << c.name;
    }
    // Without a main window the first quit neither asks nor quits.
    QuitCoordinator coordinator(defaults, true);
    // This list hides the fixture's member of the same name. The defaults are still untouched
    // here, so an installed program would have to ask, but it has no window to ask over.
    QStringList outcomes;
    record(coordinator, outcomes);
    coordinator.askTerminate(nullptr);
    EXPECT_TRUE(outcomes.isEmpty());
}

// The paths carry the characters that mean something in an Exec line: a space, a double quote, a
// dollar sign, a backtick, a backslash and a percent sign. After writing and reading, each path
// must come back as one argument, followed by %u as a field code that was not escaped.
TEST(DesktopEntryTest, ExecArgumentsSurviveQuotingAndEscaping)
{
    const QStringList programs{QStringLiteral("/usr/bin/quexel"), QStringLiteral("/home/me/My Apps/quexel"),
                               QStringLiteral("/tmp/a\"b$c`d\\e/quexel"), QStringLiteral("/tmp/100%/quexel")};
    testsupport::TempFolder folder;
    for (const QString& program : programs) {
        // Each round writes to the same path, so the entry read back is right only if write
        // replaces the one before.
        const QString path = folder.file(QStringLiteral("entry.desktop"));
        ASSERT_TRUE(DesktopEntry::write(path, {{QStringLiteral("Type"), QStringLiteral("Application")},
                                               {QStringLiteral("Exec"), DesktopEntry::execLine({program}, QStringLiteral("%u"))}}));
        DesktopEntry entry;
        ASSERT_TRUE(entry.read(path));
        EXPECT_EQ(entry.execArguments(), (QStringList{program, QStringLiteral("%u")})) << program.toStdString();
    }
    // Quotes appear only where they are needed: a plain path is written as it is, one with a space
    // is enclosed.
    EXPECT_EQ(DesktopEntry::execLine({QStringLiteral("/usr/bin/quexel")}), QStringLiteral("/usr/bin/quexel"));
    EXPECT_EQ(DesktopEntry::execLine({QStringLiteral("/a b/quexel")}), QStringLiteral("\"/a b/quexel\""));
}

// The fixture has two programs with the same file name in different folders and a third with
// another name beside the first. The tests use them to tell "this program", "another copy of it"
// and "another program" apart.
class LoginItemsTest : public ::testing::Test
{
protected:
    LoginItemsTest()
    {
        QDir().mkpath(folder.file(QStringLiteral("autostart")));
        QDir().mkpath(folder.file(QStringLiteral("bin")));
        QDir().mkpath(folder.file(QStringLiteral("elsewhere")));
        for (const char* program : {"bin/quexel", "elsewhere/quexel", "bin/QuexelHelper"}) {
            QFile file(folder.file(QLatin1String(program)));
            file.open(QIODevice::WriteOnly);
            // The files are empty but executable for their owner, so they can pass for installed
            // programs.
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }
    }
    void entry(const QString& name, const QString& program, bool hidden = false)
    {
        DesktopEntry::Keys keys{{QStringLiteral("Type"), QStringLiteral("Application")},
                                {QStringLiteral("Exec"), DesktopEntry::execLine({program})}};
        // Hidden=true is the desktop entry way of saying that the entry is to be treated as
        // deleted, although its file is still there.
        if (hidden)
            keys.append({QStringLiteral("Hidden"), QStringLiteral("true")});
        DesktopEntry::write(folder.file(QStringLiteral("autostart/") + name), keys);
    }
    QStringList entries() const
    {
        // Sorted by name, so the expected lists don't depend on the order in which the file system
        // returns the files.
        return QDir(folder.file(QStringLiteral("autostart"))).entryList(QDir::Files, QDir::Name);
    }

    testsupport::TempFolder folder;
};

// What counts is the file name of the program an entry starts. Entry b repeats a, and c starts
// another copy also called quexel, so both go. Entry d starts a different program from the same
// folder, and e has Quexel only in its own name while starting /usr/bin/true, so both stay.
TEST_F(LoginItemsTest, RemoveOthersKeepsTheFirstEntryOfThisProgramAndLeavesOtherProgramsAlone)
{
    entry(QStringLiteral("a-quexel.desktop"), folder.file(QStringLiteral("bin/quexel")));
    entry(QStringLiteral("b-quexel-again.desktop"), folder.file(QStringLiteral("bin/quexel")));
    entry(QStringLiteral("c-other-copy.desktop"), folder.file(QStringLiteral("elsewhere/quexel")));
    entry(QStringLiteral("d-helper.desktop"), folder.file(QStringLiteral("bin/QuexelHelper")));
    entry(QStringLiteral("e-Quexel-named-file.desktop"), QStringLiteral("/usr/bin/true"));

    LoginItemController controller(folder.file(QStringLiteral("autostart")), folder.file(QStringLiteral("bin/quexel")));
    controller.removeOthers();
    EXPECT_EQ(entries(), (QStringList{"a-quexel.desktop", "d-helper.desktop", "e-Quexel-named-file.desktop"}));
    EXPECT_TRUE(controller.isLaunchAtStartup());
}

TEST_F(LoginItemsTest, ToggleAddsAndRemovesThisProgramsEntry)
{
    // The usual entry name is already taken by another copy, and this program's only entry is
    // hidden, so launching at startup counts as off.
    entry(QStringLiteral("quexel.desktop"), folder.file(QStringLiteral("elsewhere/quexel")));
    entry(QStringLiteral("hidden.desktop"), folder.file(QStringLiteral("bin/quexel")), true);
    LoginItemController controller(folder.file(QStringLiteral("autostart")), folder.file(QStringLiteral("bin/quexel")));
    EXPECT_FALSE(controller.isLaunchAtStartup());

    EXPECT_TRUE(controller.toggleLaunchAtStartup());
    EXPECT_TRUE(controller.isLaunchAtStartup());
    // The new entry moves on to the next free name, quexel-2.desktop, instead of overwriting the
    // entry of the other copy.
    EXPECT_EQ(controller.itemRefInLoginItems(), folder.file(QStringLiteral("autostart/quexel-2.desktop")));
    EXPECT_EQ(LoginItemController::programOfEntry(folder.file(QStringLiteral("autostart/quexel.desktop"))),
              folder.file(QStringLiteral("elsewhere/quexel")));

    // Switching off removes only the entry that was just added; the hidden one and the one of the
    // other copy are left.
    EXPECT_FALSE(controller.toggleLaunchAtStartup());
    EXPECT_FALSE(controller.isLaunchAtStartup());
    EXPECT_EQ(entries(), (QStringList{"hidden.desktop", "quexel.desktop"}));
}

// A regular file stands where the parent folder would be, so the autostart folder cannot be
// created, whatever rights the test runs with.
TEST_F(LoginItemsTest, AnUnavailableAutostartFolderChangesNothing)
{
    QFile blocker(folder.file(QStringLiteral("blocked")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    LoginItemController controller(folder.file(QStringLiteral("blocked/autostart")), folder.file(QStringLiteral("bin/quexel")));
    // The toggle returns the state that was asked for, even though no entry could be written.
    // Whoever needs the real state has to ask isLaunchAtStartup().
    EXPECT_TRUE(controller.toggleLaunchAtStartup());
    EXPECT_FALSE(controller.isLaunchAtStartup());
}

} // namespace
