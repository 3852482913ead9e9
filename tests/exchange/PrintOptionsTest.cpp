/*
 * Checks print options from both ends: how they are read from user defaults, including the
 * shortening of notes, and how the options window writes them back. Each test opens its own
 * defaults file in a temporary folder, so no setting passes from one test to the other.
 */
#include "exchange/PrintDialogController.h"
#include "exchange/PrintOptions.h"
#include "platform/UserDefaults.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace {

TEST(PrintOptionsTest, UnsetOptionsReadAsOffAndZero)
{
    testsupport::TempFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("defaults.ini")));
    const PrintOptions unset = PrintOptions::current(defaults);
    EXPECT_FALSE(unset.printQuadrant || unset.printOwner || unset.printIcon || unset.printEffort || unset.printDates
                 || unset.printNotes || unset.printFooter);
    EXPECT_EQ(unset.notesMaxCharacters, 0);
    // With a limit of 0 no character of the note survives, yet the dots that mark a cut are still
    // added.
    EXPECT_EQ(unset.cutNotes(QStringLiteral("abc")), QStringLiteral("..."));

    defaults.registerDefaults({{PrintOptions::kPrintDates, true}, {PrintOptions::kPrintNotesMaxCharacters, 4}});
    const PrintOptions registered = PrintOptions::current(defaults);
    EXPECT_TRUE(registered.printDates);
    // The limit is 4. Four characters fit and stay as they are, while five are cut to the first
    // four plus dots. In the last case the emoji takes two UTF-16 units, at positions 3 and 4, so
    // a cut after four units would split it and the text ends after "abc" instead.
    EXPECT_EQ(registered.cutNotes(QStringLiteral("abcd")), QStringLiteral("abcd"));
    EXPECT_EQ(registered.cutNotes(QStringLiteral("abcde")), QStringLiteral("abcd..."));
    // A character outside the basic plane is never cut in half.
    EXPECT_EQ(registered.cutNotes(QString::fromUtf8("abc\U0001F600d")), QStringLiteral("abc..."));
}

TEST(PrintOptionsTest, OptionsWindowWritesEachChangeAtOnce)
{
    testsupport::TempFolder folder;
    UserDefaults defaults(folder.file(QStringLiteral("defaults.ini")));
    defaults.setValue(PrintOptions::kPrintNotes, true);
    PrintDialogController window(defaults);

    // The widgets are found by object name, which has to equal the option's key.
    auto* notes = window.findChild<QCheckBox*>(PrintOptions::kPrintNotes);
    auto* quadrant = window.findChild<QCheckBox*>(PrintOptions::kPrintQuadrant);
    auto* maximum = window.findChild<QSpinBox*>(PrintOptions::kPrintNotesMaxCharacters);
    ASSERT_TRUE(notes && quadrant && maximum);
    EXPECT_TRUE(notes->isChecked());

    quadrant->setChecked(true);
    notes->setChecked(false);
    maximum->setValue(250);
    // Read before the window is closed, so the values must have been stored by the change signals
    // themselves.
    EXPECT_TRUE(defaults.boolValue(PrintOptions::kPrintQuadrant));
    EXPECT_FALSE(defaults.boolValue(PrintOptions::kPrintNotes));
    EXPECT_EQ(defaults.integerValue(PrintOptions::kPrintNotesMaxCharacters), 250);

    window.quit();
    EXPECT_EQ(window.result(), 1);
    window.cancel();
    EXPECT_EQ(window.result(), 0);
}

} // namespace
