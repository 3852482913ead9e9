/*
 * Drives three input widgets and one helper function with simulated mouse and keyboard input, and
 * checks what the user would see. Focus matters to most of it, so the widgets are placed in a
 * small active window beside a line edit that holds the focus first. Clicks are aimed at points
 * worked out from the widget's own layout, such as caret rectangles or item rectangles, so the
 * view must be shown and laid out before them. Signal spies count the notifications, to show that
 * a change is told once and a click without effect not at all.
 */
#include "platform/widgets/ResponderTextView.h"
#include "ui/main/SubTaskTextView.h"
#include "ui/main/TokenCollectionView.h"
#include "ui/main/ViewDisable.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTest>
#include <QTextBlock>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Hosts the widget under test in a shown, active window and gives the focus to a neighbour, so the
// widget starts without it. The layout makes the window the parent of both, so the tested widget
// must come from new and is deleted with the window.
class ActiveWindow : public QWidget
{
public:
    explicit ActiveWindow(QWidget* tested)
    {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(other);
        layout->addWidget(tested);
        resize(300, 200);
        show();
        QApplication::setActiveWindow(this);
        // Focus checks mean nothing until the window is really active, so the constructor waits
        // for that before it moves the focus.
        EXPECT_TRUE(QTest::qWaitForWindowActive(this));
        other->setFocus();
    }
    QLineEdit* other = new QLineEdit;
};

TEST(ResponderTextViewTest, OfflineTheCommentInputTakesNoFocusAndSaysSo)
{
    auto* view = new ResponderTextView;
    // The placeholder is handed over before the window is built, and the view fills in its text. A
    // new view counts as offline until setOnline is called.
    view->setPlaceholder(new QLabel);
    ActiveWindow window(view);
    EXPECT_EQ(view->placeholder()->text(), QStringLiteral("Offline..."));
    QTest::mouseClick(view->viewport(), Qt::LeftButton);
    EXPECT_FALSE(view->hasFocus());
    EXPECT_TRUE(view->placeholder()->isVisible());

    view->setOnline(true);
    EXPECT_EQ(view->placeholder()->text(), QStringLiteral("Enter a comment (Ctrl+R)"));
    QTest::mouseClick(view->viewport(), Qt::LeftButton);
    ASSERT_TRUE(view->hasFocus());
    EXPECT_FALSE(view->placeholder()->isVisible());
    // The placeholder is centred from top to bottom.
    const QRect placed = view->placeholder()->geometry();
    // One pixel of play allows for the rounding when heights are halved.
    EXPECT_NEAR(placed.center().y(), view->viewport()->rect().center().y(), 1);

    // Left with text, the placeholder stays hidden; left empty, it shows again.
    QTest::keyClicks(view, QStringLiteral("hi"));
    // Focusing the neighbour is how the test leaves the view, which is the moment the placeholder
    // is decided on.
    window.other->setFocus();
    EXPECT_FALSE(view->placeholder()->isVisible());
    view->setFocus();
    view->clear();
    window.other->setFocus();
    EXPECT_TRUE(view->placeholder()->isVisible());
}

class SubTaskTextViewTest : public ::testing::Test
{
protected:
    // The viewport point over a character.
    QPoint pointOver(int position)
    {
        // Takes the caret rectangles before and after the character and aims halfway between them.
        // The character must not be the last of its line, or the second rectangle would lie on
        // another line.
        QTextCursor cursor(view->document());
        cursor.setPosition(position);
        const QRect caret = view->cursorRect(cursor);
        cursor.setPosition(position + 1);
        const QRect next = view->cursorRect(cursor);
        return QPoint((caret.x() + next.x()) / 2, caret.center().y());
    }

    // view has to be declared before window, because members are initialised in that order and
    // window takes view.
    SubTaskTextView* view = new SubTaskTextView;
    ActiveWindow window{view};
};

TEST_F(SubTaskTextViewTest, AClickOnABoxTicksItWithoutMovingTheCaret)
{
    view->setPlainText(QStringLiteral("\u2610 milk\n\u2611 bread"));
    QTextCursor caret = view->textCursor();
    // Position 4 lies inside "milk", away from both boxes, so a caret moved by the click would be
    // noticed.
    caret.setPosition(4);
    view->setTextCursor(caret);
    // Created after the text is set, so it counts only the changes made by clicks.
    QSignalSpy changed(view, &QTextEdit::textChanged);

    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, pointOver(0));
    EXPECT_EQ(view->toPlainText(), QStringLiteral("\u2611 milk\n\u2611 bread"));
    EXPECT_EQ(view->textCursor().position(), 4);
    EXPECT_EQ(changed.size(), 1);
    // The first line has six characters, 0 to 5, and the line break is 6, so the second box is at
    // 7.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, pointOver(7));
    EXPECT_EQ(view->toPlainText(), QStringLiteral("\u2611 milk\n\u2610 bread"));

    // Any other character places the caret as usual; so does a click beyond the text.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, pointOver(2));
    EXPECT_EQ(view->toPlainText(), QStringLiteral("\u2611 milk\n\u2610 bread"));
    EXPECT_NE(view->textCursor().position(), 4);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(250, 150));
    // A click in the empty area puts the caret at the end of the text and ticks nothing.
    EXPECT_EQ(view->textCursor().position(), view->toPlainText().size());
}

TEST_F(SubTaskTextViewTest, ThePointerIsAHandOverBoxesOnly)
{
    view->setPlainText(QStringLiteral("\u2610 milk"));
    QTest::mouseMove(view->viewport(), pointOver(0));
    EXPECT_EQ(view->viewport()->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(view->viewport(), pointOver(3));
    EXPECT_EQ(view->viewport()->cursor().shape(), Qt::IBeamCursor);
}

class TokenCollectionViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The model is set and events are processed before any click, because visualRect gives
        // usable rectangles only once the items are laid out.
        view->setModel(&tags);
        QApplication::processEvents();
    }
    void click(int row, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, view->visualRect(tags.index(row)).center());
    }

    // Members are destroyed in reverse order: the window goes first and takes the view with it, so
    // the model outlives the view that reads it.
    QStringListModel tags{{QStringLiteral("home"), QStringLiteral("work"), QStringLiteral("urgent")}};
    TokenCollectionView* view = new TokenCollectionView;
    ActiveWindow window{view};
};

TEST_F(TokenCollectionViewTest, APlainClickTogglesOneTokenAndACtrlClickSelectsOneAlone)
{
    QSignalSpy changes(view, &TokenCollectionView::selectionChangedFrom);
    click(0);
    click(2);
    EXPECT_EQ(view->selectedRows(), (QList<int>{0, 2}));
    click(0);
    EXPECT_EQ(view->selectedRows(), QList<int>{2});
    click(1, Qt::ControlModifier);
    EXPECT_EQ(view->selectedRows(), QList<int>{1});

    ASSERT_EQ(changes.size(), 4);
    // The signal carries the old selection and then the new one: the second click found row 0
    // selected and left rows 0 and 2.
    EXPECT_EQ(changes.at(1).at(0).value<QList<int>>(), QList<int>{0});
    EXPECT_EQ(changes.at(1).at(1).value<QList<int>>(), (QList<int>{0, 2}));
    // A click that changes nothing is not told.
    click(1, Qt::ControlModifier);
    EXPECT_EQ(changes.size(), 4);
}

TEST_F(TokenCollectionViewTest, DeleteAsksForTheSelectedTagsAndKeysMoveTheSelection)
{
    QSignalSpy deletions(view, &TokenCollectionView::deleteSelectedTags);
    QSignalSpy changes(view, &TokenCollectionView::selectionChangedFrom);
    click(0);
    QTest::keyClick(view, Qt::Key_Backspace);
    QTest::keyClick(view, Qt::Key_Delete);
    // Both keys only ask for the deletion. The view removes nothing itself, so the token is still
    // selected for the second key.
    EXPECT_EQ(deletions.size(), 2);
    QTest::keyClick(view, Qt::Key_Right);
    EXPECT_EQ(view->selectedRows(), QList<int>{1});
    // One change from the click and one from the Right key, which moved the selection from row 0
    // to row 1.
    EXPECT_EQ(changes.size(), 2);
}

TEST(ViewDisableTest, DisablesEveryControlAtAnyDepthButNotTheViewItself)
{
    // The controls are nested up to two levels below the content, inside a group box and a plain
    // widget, so a pass over the direct children alone would miss some.
    QWidget content;
    auto* button = new QPushButton(&content);
    auto* group = new QGroupBox(&content);
    auto* field = new QLineEdit(group);
    auto* inner = new QWidget(group);
    auto* popup = new QComboBox(inner);
    auto* box = new QCheckBox(inner);
    disableControls(content, true);
    EXPECT_TRUE(content.isEnabled());
    for (QWidget* control : std::initializer_list<QWidget*>{button, group, field, inner, popup, box}) {
        EXPECT_FALSE(control->isEnabled());
        // A child of a disabled parent also reports itself disabled, so isEnabled alone could not
        // tell whether the function reached it.
        EXPECT_TRUE(control->testAttribute(Qt::WA_ForceDisabled)); // disabled itself, not only through a parent
    }
    disableControls(content, false);
    for (QWidget* control : std::initializer_list<QWidget*>{button, group, field, inner, popup, box})
        EXPECT_TRUE(control->isEnabled());
}

} // namespace
