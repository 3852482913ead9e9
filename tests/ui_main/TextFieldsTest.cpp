#include "ui/main/ClickableTextField.h"
#include "ui/main/DeselectableTableView.h"
#include "ui/main/EncouragementTextField.h"
#include "ui/main/FTextField.h"
#include "ui/main/MyWindow.h"
#include "ui/main/NSTextViewWithPlaceHolder.h"
#include "ui/main/QXSearchField.h"

#include <QApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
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
        other->setFocus();
    }
    QLineEdit* other = new QLineEdit;
};

void drop(QWidget* target, QMimeData* data)
{
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
}

TEST(NSTextViewWithPlaceHolderTest, ThePlaceholderShowsOnlyWhileEmptyAndUnfocused)
{
    auto* view = new NSTextViewWithPlaceHolder;
    view->setPlaceholderString(QStringLiteral("Notes"));
    FocusWindow window(view);
    EXPECT_TRUE(view->isShowingPlaceholder());
    view->setFocus();
    EXPECT_FALSE(view->isShowingPlaceholder());
    QTest::keyClicks(view, QStringLiteral("a"));
    window.other->setFocus();
    EXPECT_FALSE(view->isShowingPlaceholder());
    view->clear();
    EXPECT_TRUE(view->isShowingPlaceholder());
}

TEST(NSTextViewWithPlaceHolderTest, ADroppedLinkBecomesALiveLinkAndPlainTextStaysPlain)
{
    NSTextViewWithPlaceHolder view;
    auto* link = new QMimeData;
    link->setText(QStringLiteral("Quarterly report"));
    link->setUrls({QUrl(QStringLiteral("https://example.com/q3 report"))});
    drop(view.viewport(), link);
    QTextCursor cursor(view.document());
    cursor.setPosition(3);
    EXPECT_TRUE(cursor.charFormat().isAnchor());
    EXPECT_EQ(cursor.charFormat().anchorHref(), QStringLiteral("https://example.com/q3%20report"));
    EXPECT_EQ(cursor.charFormat().foreground().color(), QColor(Qt::blue));
    EXPECT_TRUE(cursor.charFormat().fontUnderline());
    delete link;

    auto* words = new QMimeData;
    words->setHtml(QStringLiteral("<b>and</b> more"));
    view.moveCursor(QTextCursor::End);
    drop(view.viewport(), words);
    EXPECT_EQ(view.toPlainText(), QStringLiteral("Quarterly reportand more"));
    cursor.setPosition(view.document()->characterCount() - 2);
    EXPECT_FALSE(cursor.charFormat().isAnchor());
    delete words;

    // Ctrl+A selects the whole text.
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(view.textCursor().selectedText(), view.toPlainText());
}

TEST(FTextFieldTest, StrikesThroughAtOnceAndTellsFocusChanges)
{
    auto* field = new FTextField;
    field->setText(QStringLiteral("Done already"));
    FocusWindow window(field);
    QSignalSpy got(field, &FTextField::tryToGetFocus);
    QSignalSpy resigned(field, &FTextField::tryToResignFocus);
    field->setStrikethrough(true);
    EXPECT_TRUE(field->font().strikeOut());
    field->setStrikethrough(false);
    EXPECT_FALSE(field->font().strikeOut());
    EXPECT_EQ(field->text(), QStringLiteral("Done already"));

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
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(clicked.size(), 1);
    QTest::keyClick(beneath, Qt::Key_Space);
    EXPECT_EQ(clicked.size(), 2);

    QXSearchField search;
    QSignalSpy showIn(&search, &QXSearchField::showIn);
    QTest::mouseClick(&search, Qt::LeftButton);
    QTest::keyClick(&search, Qt::Key_Down);
    EXPECT_EQ(showIn.size(), 2);
    QTest::keyClicks(&search, QStringLiteral("tax"));
    EXPECT_EQ(search.text(), QStringLiteral("tax"));
}

TEST(DeselectableTableViewTest, AClickOnASelectedRowDeselectsIt)
{
    QStandardItemModel model(4, 1);
    DeselectableTableView table;
    table.setModel(&model);
    table.setSelectionBehavior(QAbstractItemView::SelectRows);
    table.resize(200, 200);
    table.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
    auto rowCentre = [&](int row) { return table.visualRect(model.index(row, 0)).center(); };
    auto selectedRows = [&] {
        QList<int> rows;
        for (const QModelIndex& index : table.selectionModel()->selectedRows())
            rows.append(index.row());
        std::sort(rows.begin(), rows.end());
        return rows;
    };

    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, rowCentre(1));
    EXPECT_EQ(selectedRows(), QList<int>{1});
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, rowCentre(1));
    EXPECT_EQ(selectedRows(), QList<int>{});
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, rowCentre(1));
    EXPECT_EQ(selectedRows(), QList<int>{1});

    // A right click selects an unselected row alone, keeps a selected one, and beside the rows changes nothing.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, Qt::ControlModifier, rowCentre(2));
    EXPECT_EQ(selectedRows(), (QList<int>{1, 2}));
    QTest::mouseClick(table.viewport(), Qt::RightButton, {}, rowCentre(2));
    EXPECT_EQ(selectedRows(), (QList<int>{1, 2}));
    QTest::mouseClick(table.viewport(), Qt::RightButton, {}, QPoint(150, 190));
    EXPECT_EQ(selectedRows(), (QList<int>{1, 2}));
    QTest::mouseClick(table.viewport(), Qt::RightButton, {}, rowCentre(3));
    EXPECT_EQ(selectedRows(), QList<int>{3});
}

TEST(MyWindowTest, ClosingTheWindowClosesItsChildWindows)
{
    MyWindow window;
    auto* panel = new QWidget(&window, Qt::Window);
    auto* picker = new QWidget(&window, Qt::Tool);
    auto* inside = new QWidget(&window);
    window.show();
    panel->show();
    picker->show();
    window.close();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(picker->isVisible());
    EXPECT_FALSE(window.isVisible());
    Q_UNUSED(inside);
}

} // namespace
