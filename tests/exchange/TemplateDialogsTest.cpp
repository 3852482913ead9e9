/*
 * Drives the two template dialogs through their widgets and checks what reaches their controllers.
 * The save test shows a project with one dated item, then edits the day, the notes and the name;
 * the other test sets the date field and reads the starting date. Buttons are found by title and
 * other fields by widget type, so adding a second widget of the same type can change which one a
 * test picks.
 */
#include "ConverterFixture.h"

#include "exchange/InstantiateTemplateDialog.h"
#include "exchange/SaveProjectTemplateDialog.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

namespace {

// Gives null when no button has exactly this text, so callers check the result before using it. An
// ampersand marking a shortcut is part of the text.
QPushButton* buttonTitled(QWidget& window, const QString& title)
{
    for (QPushButton* button : window.findChildren<QPushButton*>())
        if (button->text() == title)
            return button;
    return nullptr;
}

class TemplateDialogsTest : public ConverterFixture
{
};

TEST_F(TemplateDialogsTest, SaveSheetShowsTheProjectTakesLineBreaksInNotesAndRefusesAnEmptyName)
{
    TODOList* home = project(QStringLiteral("Launch"), 2001);
    home->setTemplateCreationDate(double(QDateTime(QDate(2026, 3, 2), QTime(0, 0)).toSecsSinceEpoch()));
    TODOItem* review = item(home, QStringLiteral("Review"), 101, 1);
    review->setPrimitiveDueDate(QDateTime(QDate(2026, 3, 4), QTime(9, 30)));

    SaveProjectTemplateDialog dialog;
    dialog.controller().setConverter(&converter);
    dialog.setProject(home);
    auto* name = dialog.findChild<QLineEdit*>();
    auto* notes = dialog.findChild<QPlainTextEdit*>();
    ASSERT_TRUE(name && notes);
    EXPECT_EQ(name->text(), QStringLiteral("Launch"));
    ASSERT_NE(buttonTitled(dialog, QStringLiteral("Save")), nullptr);
    EXPECT_TRUE(buttonTitled(dialog, QStringLiteral("Save"))->isDefault());
    // Picks the last check box among the children, so one added after it would break this line.
    // The project has no members, hence the 0.
    EXPECT_EQ(dialog.findChildren<QCheckBox*>().last()->text(), QStringLiteral("Include 0 project members in template"));

    // The day of the row can be edited.
    auto* days = dialog.findChild<QSpinBox*>();
    ASSERT_NE(days, nullptr);
    // From midnight on 2 March to 09:30 on 4 March is two days and a part; the part is not rounded
    // up.
    EXPECT_EQ(days->value(), 2);
    days->setValue(5);
    EXPECT_EQ(dialog.controller().dueDatesArray().first().days, 5);

    notes->setFocus();
    QTest::keyClicks(notes, QStringLiteral("first"));
    // Return must add a line break here and not press Save, although Save is the default button.
    QTest::keyClick(notes, Qt::Key_Return);
    QTest::keyClicks(notes, QStringLiteral("second"));
    EXPECT_EQ(dialog.controller().notes(), QStringLiteral("first\nsecond"));

    name->clear();
    // Spaces alone have to count as an empty name.
    QTest::keyClicks(name, QStringLiteral("  "));
    buttonTitled(dialog, QStringLiteral("Save"))->click();
    EXPECT_EQ(dialog.controller().message(), QStringLiteral("Name cannot be empty"));
}

TEST_F(TemplateDialogsTest, TemplateSheetTakesItsStartingDayFromTheDateField)
{
    InstantiateTemplateDialog dialog;
    ASSERT_NE(buttonTitled(dialog, QStringLiteral("New Project")), nullptr);
    EXPECT_TRUE(buttonTitled(dialog, QStringLiteral("New Project"))->isDefault());
    auto* day = dialog.findChild<QDateEdit*>();
    ASSERT_NE(day, nullptr);
    day->setDate(QDate(2027, 1, 4));
    // The field holds only a day; the controller takes local midnight as its time.
    EXPECT_EQ(dialog.controller().startingDate(), QDateTime(QDate(2027, 1, 4), QTime(0, 0), Qt::LocalTime));
}

} // namespace
