// The first quit of an installed program, through the real window: Quit Quexel asks whether to keep
// running in the status bar; its "Learn more…" opens the help page in the browser, Cancel keeps the
// window, Quit stores the answers, ends the program and puts it among the programs started at login,
// where the next start leaves it alone.

#include "tests/shell/OpenedLinks.h"
#include "tests/shell/WindowMenus.h"
#include "tests/shell/WindowProgram.h"

#include "shell/KeepRunningDialogController.h"
#include "shell/OnboardingWindowController.h"
#include "shell/ShellDefaults.h"
#include "ui/main/MainWindowController.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace {

class KeepRunningJourneyTest : public shelltest::WindowProgram
{
protected:
    void SetUp() override
    {
        withoutSyncServer();
        OnboardingWindowController::setShowOnStart(defaults, false);
        // Installed for the user: the quit asks before it decides.
        programFile = QStringLiteral(".local/bin/quexel");
    }

    // Quit Quexel clicked in the application menu; the question once it shows.
    static KeepRunningDialogController* pressQuit(MainWindowController& window)
    {
        shelltest::chooseFromMenuBar(window, QStringLiteral("applicationMenu"), QStringLiteral("quitAction"));
        KeepRunningDialogController* question = nullptr;
        testsupport::waitUntil([&] {
            question = window.findChild<KeepRunningDialogController*>();
            return question && question->isVisible();
        });
        return question;
    }
    static void click(QWidget& dialog, const char* name)
    {
        auto* button = dialog.findChild<QAbstractButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QStringList autostartEntries() const
    {
        return QDir(home.file(QStringLiteral("config/autostart"))).entryList({QStringLiteral("*.desktop")}, QDir::Files);
    }
};

TEST_F(KeepRunningJourneyTest, TheFirstQuitAsksCancelKeepsTheWindowAndQuitStoresTheAnswersAndTheLoginEntry)
{
    MainWindowController& window = startActiveWindow({1280, 800}, ItemPanel::AsSaved);
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.getSelectedProject() != nullptr; }));
    ASSERT_TRUE(autostartEntries().isEmpty());

    // Both boxes come ticked; Cancel answers nothing and the program goes on.
    QPointer<KeepRunningDialogController> question = pressQuit(window);
    ASSERT_TRUE(question);
    EXPECT_EQ(question->windowTitle(), QStringLiteral("Quit Quexel"));
    EXPECT_TRUE(question->findChild<QCheckBox*>(QStringLiteral("runAsAgent"))->isChecked());
    EXPECT_TRUE(question->findChild<QCheckBox*>(QStringLiteral("launchOnStart"))->isChecked());
    // "Learn more…" opens the training page, marked as asked from the quit question, in the
    // browser; the question stays.
    {
        shelltest::OpenedLinks browser;
        click(*question, "learnMore");
        ASSERT_TRUE(testsupport::waitUntil([&] { return !browser.links.isEmpty(); }));
        EXPECT_EQ(browser.links.size(), 1);
        EXPECT_TRUE(browser.links.first().endsWith(QLatin1String("/help/how-to-use-quexel-on-linux/?mac_keep_running")))
            << browser.links.first().toStdString();
        EXPECT_TRUE(question && question->isVisible());
    }
    click(*question, "cancel");
    ASSERT_TRUE(testsupport::waitUntil([&] { return question.isNull(); }));
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(defaults.integerValue(ShellDefaults::kAskTerminate), 0);

    // Asked again: not kept running, started at login; Quit ends the program.
    question = pressQuit(window);
    ASSERT_TRUE(question);
    QTest::mouseClick(question->findChild<QCheckBox*>(QStringLiteral("runAsAgent")), Qt::LeftButton);
    EXPECT_FALSE(question->runAsAgent());
    click(*question, "quit");
    ASSERT_TRUE(testsupport::waitUntil([&] { return quits == 1; }));
    EXPECT_FALSE(defaults.boolValue(ShellDefaults::kStatusBarApp));
    EXPECT_TRUE(defaults.boolValue(ShellDefaults::kLaunchOnStart));
    EXPECT_EQ(defaults.integerValue(ShellDefaults::kAskTerminate), 1);
    const QStringList entries = autostartEntries();
    ASSERT_EQ(entries.size(), 1) << entries.join(", ").toStdString();
    QFile entry(home.file(QStringLiteral("config/autostart/")) + entries.first());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral(".local/bin/quexel"))) << text.toStdString();
    entry.close();

    // The next start, as at login, keeps that entry and takes out the one an older copy of the
    // program, elsewhere on the disk, had left; an entry the user switched off stays.
    const auto writeEntry = [&](const QString& name, const QByteArray& text) {
        QFile file(home.file(QStringLiteral("config/autostart/")) + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    writeEntry(QStringLiteral("old-quexel.desktop"),
               "[Desktop Entry]\nType=Application\nName=Quexel\nExec=\"/opt/Old Quexel/quexel\" %U\n");
    writeEntry(QStringLiteral("switched-off.desktop"),
               "[Desktop Entry]\nType=Application\nName=Quexel\nExec=/opt/other/quexel\nHidden=true\n");
    MainWindowController& next = startActiveWindow({1280, 800}, ItemPanel::AsSaved);
    ASSERT_TRUE(testsupport::waitUntil([&] { return next.getSelectedProject() != nullptr; }));
    EXPECT_TRUE(testsupport::waitUntil([&] { return autostartEntries().size() == 2; }));
    EXPECT_EQ(autostartEntries(), (QStringList{entries.first(), QStringLiteral("switched-off.desktop")}));
}

// Ctrl+Q is the quit key even where the desktop names no standard one (as under the offscreen
// platform): pressed on whatever has the focus, it asks the same question as the menu.
TEST_F(KeepRunningJourneyTest, CtrlQOnTheFocusedWidgetAsksTheQuitQuestion)
{
    MainWindowController& window = startActiveWindow({1280, 800}, ItemPanel::AsSaved);
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.getSelectedProject() != nullptr; }));
    QWidget* focused = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        focused = QApplication::focusWidget();
        return focused && focused->window() == &window;
    }));

    QTest::keyClick(focused, Qt::Key_Q, Qt::ControlModifier);
    QPointer<KeepRunningDialogController> question;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        question = window.findChild<KeepRunningDialogController*>();
        return question && question->isVisible();
    }));
    click(*question, "cancel");
    ASSERT_TRUE(testsupport::waitUntil([&] { return question.isNull(); }));
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(window.isVisible());
}

} // namespace
