/*
 * Sends real focus, mouse and key events to four text field widgets and checks the signals they
 * emit and the text they hold. The focus test runs inside an active window with a second field,
 * because Qt moves keyboard focus only there. Signal spies count from their creation, so each is
 * attached after the setup whose signals must not count.
 */
#include "ui/main/ClickableTextField.h"
#include "ui/main/EncouragementTextField.h"
#include "ui/main/FTextField.h"
#include "ui/main/QXSearchField.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A window holding the widget under test and a second field to move the focus to.
class FocusWindow : public QWidget
{
public:
    explicit FocusWindow(QWidget* tested)
    {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(tested);
        layout->addWidget(other);
        show();
        QApplication::setActiveWindow(this);
        EXPECT_TRUE(QTest::qWaitForWindowActive(this));
        // Focus starts on the other field, so focusing the tested one later is a real change.
        other->setFocus();
    }
    QLineEdit* other = new QLineEdit;
};

TEST(FTextFieldTest, TellsFocusChanges)
{
    // On the heap because the layout makes the window its parent, which deletes it.
    auto* field = new FTextField;
    field->setText(QStringLiteral("Done already"));
    FocusWindow window(field);
    QSignalSpy got(field, &FTextField::tryToGetFocus);
    QSignalSpy resigned(field, &FTextField::tryToResignFocus);

    field->setFocus();
    ASSERT_EQ(got.size(), 1);
    EXPECT_TRUE(got.first().first().toBool());
    EXPECT_EQ(resigned.size(), 0);
    window.other->setFocus();
    ASSERT_EQ(resigned.size(), 1);
    EXPECT_TRUE(resigned.first().first().toBool());
}

TEST(EncouragementTextFieldTest, ShowsOneOfItsMessagesOrNothing)
{
    EncouragementTextField field;
    field.setMessagesFile(QStringLiteral("encouragementMessages"));
    ASSERT_FALSE(field.messages().isEmpty());
    for (int turn = 0; turn < 5; ++turn) {
        field.newMessage();
        // Membership is checked, not change, so a repeated message passes.
        EXPECT_TRUE(field.messages().contains(field.text()));
    }
    field.setMessagesFile(QStringLiteral("noSuchMessages"));
    field.newMessage();
    EXPECT_EQ(field.text(), QString());
}

TEST(TextFieldsTest, ClicksTrigger)
{
    QWidget window;
    window.resize(200, 100);
    auto* beneath = new ClickableTextField(&window);
    beneath->setGeometry(0, 0, 200, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QSignalSpy clicked(beneath, &ClickableTextField::clicked);
    // Sent to the native window, so Qt must find the widget at (50, 50), inside the 200 by 100
    // field.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(clicked.size(), 1);
    QTest::keyClick(beneath, Qt::Key_Space);
    EXPECT_EQ(clicked.size(), 2);

    QXSearchField search;
    QSignalSpy showIn(&search, &QXSearchField::showIn);
    QTest::mouseClick(&search, Qt::LeftButton);
    QTest::keyClick(&search, Qt::Key_Down);
    // The spy accumulates: one signal from the click, one from Down.
    EXPECT_EQ(showIn.size(), 2);
    QTest::keyClicks(&search, QStringLiteral("tax"));
    EXPECT_EQ(search.text(), QStringLiteral("tax"));
}

} // namespace
