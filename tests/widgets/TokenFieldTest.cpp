/*
 * Drives a field that turns typed text into tokens, shown as chips, and checks the tokens, the
 * focus and the signals around an editing session. Keys go to the field's inner editor, to a chip
 * or to the completion list, depending on which would have them in use. Three spies count the
 * beginning, the changes and the end of editing. The tests show a session starting with the first
 * change, not with the focus, and ending on Return or when the focus leaves the field.
 */
#include "platform/widgets/TokenField.h"
#include "support/TestSupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A window with a token field for tags and a second field to take the focus away.
class TokenFieldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&window);
        field = new TokenField;
        field->setAccessibleName(QStringLiteral("Tags"));
        other = new QLineEdit;
        other->setObjectName(QStringLiteral("notes"));
        layout->addWidget(field);
        layout->addWidget(other);
        window.resize(400, 200);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        // The focus is given before the spies exist, so whatever it sets off is not counted.
        field->setFocus();
        began = std::make_unique<QSignalSpy>(field, &TokenField::editingBegan);
        changed = std::make_unique<QSignalSpy>(field, &TokenField::editingChanged);
        ended = std::make_unique<QSignalSpy>(field, &TokenField::editingEnded);
    }

    // Collects the flag each ending carried: the tests expect true after Return and false when the
    // focus went elsewhere.
    QList<bool> endings() const
    {
        QList<bool> values;
        for (const QList<QVariant>& signal : *ended)
            values << signal.at(0).toBool();
        return values;
    }

    QWidget window;
    TokenField* field = nullptr;
    QLineEdit* other = nullptr;
    // The spies are held by pointer because they need the field, which exists only once the setup
    // has run.
    std::unique_ptr<QSignalSpy> began;
    std::unique_ptr<QSignalSpy> changed;
    std::unique_ptr<QSignalSpy> ended;
};

TEST_F(TokenFieldTest, ReturnAndCommaTurnTheTypedTextIntoTokens)
{
    QTest::keyClicks(field->editor(), QStringLiteral("work"));
    EXPECT_EQ(began->size(), 1);
    // One change for each of the four letters typed.
    EXPECT_EQ(changed->size(), 4);
    QTest::keyClick(field->editor(), Qt::Key_Return);
    EXPECT_EQ(field->tokens(), (QStringList{"work"}));
    EXPECT_EQ(field->pendingText(), QString());
    EXPECT_EQ(endings(), (QList<bool>{true}));

    // After Return the next change begins a new session.
    QTest::keyClicks(field->editor(), QStringLiteral("home,garden"));
    // The comma made "home" a token but did not end the session, so "garden" goes on in the same
    // one and the count stays at 2.
    EXPECT_EQ(began->size(), 2);
    EXPECT_EQ(field->tokens(), (QStringList{"work", "home"}));
    EXPECT_EQ(field->pendingText(), QStringLiteral("garden"));
    QTest::keyClick(field->editor(), Qt::Key_Return);
    EXPECT_EQ(field->tokens(), (QStringList{"work", "home", "garden"}));
    EXPECT_EQ(endings(), (QList<bool>{true, true}));
    EXPECT_EQ(field->chip(2)->accessibleName(), QStringLiteral("garden"));
}

TEST_F(TokenFieldTest, TheFilterDecidesWhichTokensAreTaken)
{
    QList<int> indexes;
    field->setTokens({QStringLiteral("home")});
    // The filter is handed the tokens about to be added and the position they would take. What it
    // returns is added in their place, so it can alter a token or drop it.
    field->setTokenFilter([&](const QStringList& tokens, int index) {
        indexes << index;
        QStringList taken;
        for (const QString& token : tokens)
            if (token.trimmed() != QLatin1String("bad"))
                taken << token.trimmed();
        return taken;
    });
    QTest::keyClicks(field->editor(), QStringLiteral(" Work ,bad"));
    QTest::keyClick(field->editor(), Qt::Key_Return);
    EXPECT_EQ(field->tokens(), (QStringList{"home", "Work"}));
    // The comma offers " Work " at 1, after "home"; Return offers "bad" at 2, after "Work". The
    // second call returns an empty list, so nothing is added.
    EXPECT_EQ(indexes, (QList<int>{1, 2}));
}

TEST_F(TokenFieldTest, ACompletionChosenWithTheKeyboardBecomesAToken)
{
    QStringList asked;
    // Asked anew after each letter, with all the text typed so far.
    field->setCompletionProvider([&](const QString& substring) {
        asked << substring;
        QStringList names;
        for (const QString& name : {QStringLiteral("work"), QStringLiteral("workshop"), QStringLiteral("home")})
            if (name.startsWith(substring, Qt::CaseInsensitive))
                names << name;
        return names;
    });
    QTest::keyClicks(field->editor(), QStringLiteral("wo"));
    EXPECT_EQ(asked, (QStringList{"w", "wo"}));
    QAbstractItemView* list = field->completer()->popup();
    ASSERT_TRUE(list->isVisible());
    // "work" and "workshop" start with "wo"; "home" does not.
    EXPECT_EQ(list->model()->rowCount(), 2);
    // The first Down goes to "work" and the second to "workshop".
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(field->tokens(), (QStringList{"workshop"}));
    EXPECT_EQ(field->pendingText(), QString());
    EXPECT_FALSE(list->isVisible());
    EXPECT_TRUE(ended->isEmpty()); // choosing a completion goes on editing
    QTest::keyClick(field->editor(), Qt::Key_Return);
    // Return with nothing left to turn into a token still ends the session.
    EXPECT_EQ(endings(), (QList<bool>{true}));
}

TEST_F(TokenFieldTest, ChipsAreReachedAndRemovedWithTheKeyboard)
{
    field->setTokens({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    EXPECT_EQ(changed->size(), 0); // set by the program: nothing to report

    // With no text to delete, Backspace moves to the last chip and removes nothing yet.
    QTest::keyClick(field->editor(), Qt::Key_Backspace);
    EXPECT_EQ(QApplication::focusWidget(), field->chip(2));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    EXPECT_EQ(QApplication::focusWidget(), field->chip(1));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    EXPECT_EQ(field->tokens(), (QStringList{"a", "c"}));
    // Removing the chip at 1 hands the focus to the one before it, so the keyboard is not left
    // without a place.
    EXPECT_EQ(QApplication::focusWidget(), field->chip(0));
    EXPECT_EQ(began->size(), 1);
    EXPECT_EQ(changed->size(), 1);
    EXPECT_TRUE(ended->isEmpty()); // the focus stayed in the field

    // Two chips are left: the first Right goes from "a" to "c", the second from "c" into the
    // editor.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget(), field->editor());
}

TEST_F(TokenFieldTest, EachTokenOpensItsOwnMenu)
{
    // The menu belongs to the test; the provider only lends its address, and the same menu serves
    // both tokens.
    QMenu menu;
    menu.addAction(QStringLiteral("Rename Tag for All Items"));
    QStringList askedFor;
    field->setMenuProvider([&](const QString& token) {
        askedFor << token;
        return &menu;
    });
    field->setTokens({QStringLiteral("work"), QStringLiteral("home")});

    QTest::mouseClick(field->chip(0), Qt::LeftButton);
    EXPECT_EQ(askedFor, (QStringList{"work"}));
    EXPECT_TRUE(testsupport::waitUntil([&] { return menu.isVisible(); }));
    QTest::keyClick(&menu, Qt::Key_Escape);
    // The menu has to be gone before the next chip is tried, as an open popup takes the input for
    // itself.
    EXPECT_TRUE(testsupport::waitUntil([&] { return !menu.isVisible(); }));

    field->chip(1)->setFocus();
    QTest::keyClick(field->chip(1), Qt::Key_Return);
    EXPECT_EQ(askedFor, (QStringList{"work", "home"}));
    EXPECT_TRUE(testsupport::waitUntil([&] { return menu.isVisible(); }));
    menu.close();
    EXPECT_TRUE(ended->isEmpty()); // a menu does not end the editing
}

TEST_F(TokenFieldTest, LeavingTheFieldTakesTheTypedTextAndEndsTheEditing)
{
    field->setTokens({QStringLiteral("work")});
    QTest::keyClicks(field->editor(), QStringLiteral("draft"));
    other->setFocus();
    // Losing the focus turns the unfinished text into a token, just as Return would.
    EXPECT_EQ(field->tokens(), (QStringList{"work", "draft"}));
    EXPECT_EQ(began->size(), 1);
    EXPECT_EQ(endings(), (QList<bool>{false}));

    // A visit without a change ends without having begun, as a text field's editing does.
    field->setFocus();
    other->setFocus();
    EXPECT_EQ(began->size(), 1);
    EXPECT_EQ(endings(), (QList<bool>{false, false}));
}

} // namespace
