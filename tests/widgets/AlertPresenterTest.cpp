/*
 * Checks alerts at two levels: the dialog alone, driven by simulated keys and clicks, and the
 * presenters that show it and pass its answer on. A helper builds the alert, the test answers it,
 * and the answer comes back as a button code, with the text of the accessory field where the alert
 * has one. Codes follow the position in the button list, starting at 1000. A modal run returns the
 * answer, while a sheet hands it to a callback. The presenters work on defaults kept in a
 * temporary folder, where a never-ask-again choice is stored.
 */
#include "platform/UserDefaults.h"
#include "platform/widgets/AlertDialog.h"
#include "platform/widgets/DialogAlertPresenter.h"
#include "support/ScriptedAlertPresenter.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

namespace {

Alert question(const QStringList& buttons)
{
    Alert alert;
    alert.style = Alert::Style::Warning;
    alert.message = QStringLiteral("Removing item tags");
    alert.informativeText = QStringLiteral("Do you want to remove tag 'work'?");
    alert.buttons = buttons;
    return alert;
}

// Shows the dialog as a user would see it and answers it with keys or clicks.
int answerWith(const Alert& alert, const std::function<void(AlertDialog&)>& act)
{
    AlertDialog dialog(alert);
    dialog.show();
    // Qt reports a focus widget only for the active window, and the Tab case sends its keys there,
    // so the dialog must be active before act runs.
    QApplication::setActiveWindow(&dialog);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
    act(dialog);
    // A dialog still on screen has no answer, reported as 0. A closed one gives its result, 1000
    // plus the button's position, so button(2) gives 1002.
    return dialog.isVisible() ? 0 : dialog.result();
}

TEST(AlertDialogTest, ButtonsAnswerByPositionAndKeysReachOnlySafeAnswers)
{
    // None of the four is Cancel, so Escape and closing the window find no button to answer with
    // and must leave the dialog open.
    const QStringList four{"No", "No to all", "Yes", "Yes to all"};
    struct Case
    {
        const char* name;
        QStringList buttons;
        std::function<void(AlertDialog&)> act;
        int answer; // 0: still open
    };
    const Case cases[] = {
        {"a click on the third button", four, [](AlertDialog& d) { QTest::mouseClick(d.button(2), Qt::LeftButton); }, 1002},
        {"a click on the fourth button", four, [](AlertDialog& d) { QTest::mouseClick(d.button(3), Qt::LeftButton); }, 1003},
        {"Return takes the first button", four, [](AlertDialog& d) { QTest::keyClick(&d, Qt::Key_Return); }, 1000},
        {"Tab then Space takes the next button", four,
         [](AlertDialog&) {
             // The focus is asked for again before the second key, because Tab has moved it: from
             // button(0) it goes to button(1), which Space then presses, and the answer is 1001.
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
         },
         1001},
        {"Escape answers Cancel", {"OK", "Cancel"}, [](AlertDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, 1001},
        {"Escape answers a single button", {"Ok"}, [](AlertDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, 1000},
        {"Escape answers no question without Cancel", four, [](AlertDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, 0},
        {"closing the window answers no question without Cancel", four, [](AlertDialog& d) { d.close(); }, 0},
        {"no buttons: one OK", {}, [](AlertDialog& d) { QTest::mouseClick(d.button(0), Qt::LeftButton); }, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(answerWith(question(c.buttons), c.act), c.answer);
    }
}

TEST(AlertDialogTest, ShowsItsTextsAndNamesItsControls)
{
    Alert alert = question({"Cancel", "Rename"});
    alert.accessoryText = QStringLiteral("work");
    AlertDialog dialog(alert);
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("alertMessage"))->text(), alert.message);
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("alertInformativeText"))->text(), alert.informativeText);
    EXPECT_EQ(dialog.button(0)->objectName(), QStringLiteral("alertButton1"));
    EXPECT_EQ(dialog.button(1)->accessibleName(), QStringLiteral("Rename"));
    EXPECT_TRUE(dialog.button(0)->isDefault());
    ASSERT_NE(dialog.accessoryField(), nullptr);
    EXPECT_EQ(dialog.accessoryField()->objectName(), QStringLiteral("alertAccessoryField"));
    EXPECT_FALSE(dialog.accessoryField()->accessibleName().isEmpty());
    // The default button stands rightmost.
    dialog.show();
    // Compared after show(), when the layout has placed the buttons: the first button of the list
    // must lie to the right of the second.
    EXPECT_GT(dialog.button(0)->x(), dialog.button(1)->x());
}

TEST(AlertDialogTest, TheAccessoryFieldGivesItsTextWithTheAnswer)
{
    Alert alert = question({"Cancel", "Rename"});
    alert.accessoryText = QStringLiteral("work");
    AlertDialog dialog(alert);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    // The field must have the focus as soon as the dialog opens, with its text selected; otherwise
    // the typed letters would join "work" instead of replacing it.
    ASSERT_EQ(QApplication::focusWidget(), dialog.accessoryField());
    QTest::keyClicks(dialog.accessoryField(), QStringLiteral("travel"));
    QTest::mouseClick(dialog.button(1), Qt::LeftButton);
    EXPECT_EQ(dialog.answer().button, AlertPresenter::kSecondButton);
    EXPECT_EQ(dialog.answer().accessoryText, QStringLiteral("travel")); // typed over the selected text
}

TEST(AlertPresenterTest, AnApplicationModalAlertWaitsForTheButtonPressed)
{
    testsupport::TempFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("defaults.ini")));
    DialogAlertPresenter alerts(&defaults);
    // Queued before runModal, which does not return until a button is pressed: the zero timer
    // fires inside the modal event loop, when the dialog is the active modal widget.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<AlertDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        QTest::mouseClick(dialog->button(1), Qt::LeftButton);
    });
    EXPECT_EQ(alerts.runModal(question({"No", "Yes"})), AlertPresenter::kSecondButton);
}

TEST(AlertPresenterTest, ANeverAskAgainAnswerSilencesTheQuestionForGood)
{
    testsupport::TempFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("defaults.ini")));
    ScriptedAlertPresenter alerts(&defaults);
    Alert alert = question({"No", "Yes", "Always Yes"});
    // Pressing the third button is what stores the choice under this key; the first two buttons
    // answer the question once and leave the defaults untouched.
    alert.neverAskAgain = Alert::NeverAskAgain{QStringLiteral("_userWantsToMarkAsDoneFromCheckBox"), AlertPresenter::kThirdButton};

    alerts.answers = {AlertPresenter::kSecondButton, AlertPresenter::kFirstButton};
    EXPECT_EQ(alerts.runModal(alert), AlertPresenter::kSecondButton);
    EXPECT_EQ(alerts.runModal(alert), AlertPresenter::kFirstButton);
    EXPECT_FALSE(defaults.contains(QStringLiteral("_userWantsToMarkAsDoneFromCheckBox")));

    alerts.answers = {AlertPresenter::kThirdButton};
    EXPECT_EQ(alerts.runModal(alert), AlertPresenter::kThirdButton);
    EXPECT_TRUE(defaults.boolValue(QStringLiteral("_userWantsToMarkAsDoneFromCheckBox")));
    EXPECT_EQ(alerts.shown.size(), 3);

    // From now on the question is not shown and answers as the user did, also as a sheet.
    EXPECT_EQ(alerts.runModal(alert), AlertPresenter::kThirdButton);
    std::optional<int> sheetAnswer;
    QWidget window;
    // The remembered answer reaches the callback before beginSheet returns: the next line reads it
    // without running the event loop.
    alerts.beginSheet(alert, &window, [&](const AlertAnswer& answer) { sheetAnswer = answer.button; });
    EXPECT_EQ(sheetAnswer, AlertPresenter::kThirdButton);
    EXPECT_EQ(alerts.shown.size(), 3);
}

TEST(AlertPresenterTest, ASheetWaitsOnItsWindowOnly)
{
    testsupport::TempFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("defaults.ini")));
    DialogAlertPresenter alerts(&defaults);
    QMainWindow window;
    window.resize(600, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    std::optional<AlertAnswer> answer;
    Alert alert = question({"Cancel", "Rename"});
    alert.accessoryText = QStringLiteral("work");
    alerts.beginSheet(alert, &window, [&](const AlertAnswer& given) { answer = given; });
    EXPECT_FALSE(answer); // beginSheet returned before any answer
    auto* sheet = window.findChild<AlertDialog*>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(sheet->isVisible());
    sheet->accessoryField()->setText(QStringLiteral("travel"));
    QTest::mouseClick(sheet->button(1), Qt::LeftButton);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->button, AlertPresenter::kSecondButton);
    EXPECT_EQ(answer->accessoryText, QStringLiteral("travel"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return window.findChild<AlertDialog*>() == nullptr; }));

    // A window that goes away takes its sheet along, and nobody is told an answer.
    auto doomed = std::make_unique<QWidget>();
    doomed->show();
    bool told = false;
    alerts.beginSheet(question({"OK"}), doomed.get(), [&](const AlertAnswer&) { told = true; });
    // Destroying the window destroys its sheet too. The event loop then gets a turn, so that a
    // callback arriving late would still be noticed before told is checked.
    doomed.reset();
    testsupport::spinEventLoop();
    EXPECT_FALSE(told);
}

} // namespace
