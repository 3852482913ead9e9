// The item panel's text editors: the notes checklist, the title, the link field and the length
// limits they share, with the editing hold around every edit.
#include "ItemEditorFixture.h"

#include "exchange/ItemLinkOpener.h"
#include "model/OnboardingAnnouncement.h"
#include "platform/widgets/Popover.h"
#include "platform/NotificationCenter.h"
#include "ui/item/ItemInfoViewController.h"
#include "ui/item/ItemLinkEditor.h"
#include "ui/item/ItemTitleEditor.h"
#include "ui/item/LinkTextField.h"
#include "ui/item/NotesViewController.h"
#include "ui/item/TextLengthLimit.h"

#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

class TextEditorsTest : public ItemEditorFixture
{
protected:
    void SetUp() override
    {
        ItemEditorFixture::SetUp();
        item = makeItem(QStringLiteral("Plan the trip"));
        other = makeItem(QStringLiteral("Book hotel"));
        // Both items start with edited_since 0 and version 7, so a later 1, 8 or 9 can be traced
        // to a test's own steps.
        rest->processPendingChangesDisablingRegistrationWithBlock([&] {
            for (TODOItem* each : {item, other}) {
                each->setEdited_since(0);
                each->setVersionID(7);
            }
        });
        layout = new QVBoxLayout(&window);
        // A second place for the focus. Moving it here is how the tests end an edit in the editor
        // above.
        elsewhere = new QLineEdit(&window);
        elsewhere->setObjectName(QStringLiteral("commentInput"));
        layout->addWidget(elsewhere);
        select({item});
    }

    // Puts text into a text view as the program would, then the caret at a position.
    static void setText(QTextEdit* view, const QString& text, int caret)
    {
        // setPlainText() puts the caret back to the start, so the position has to be set
        // afterwards. textCursor() returns a copy, which is why it is handed back to the view.
        view->setPlainText(text);
        QTextCursor cursor = view->textCursor();
        cursor.setPosition(caret);
        view->setTextCursor(cursor);
    }

    TODOItem* item = nullptr;
    TODOItem* other = nullptr;
    QVBoxLayout* layout = nullptr;
    QLineEdit* elsewhere = nullptr;
};

TEST_F(TextEditorsTest, ReturnContinuesOrEndsAChecklistLine)
{
    NotesViewController notes(*rest);
    layout->addWidget(&notes);
    notes.setRepresentedObject(&list);
    showWindow();
    notes.focus();
    QTextEdit* view = notes.notesTextView();

    const QString open(QChar(0x2610));
    const QString ticked(QChar(0x2611));
    struct Case
    {
        const char* name;
        QString text;
        int caret; // -1: at the end
        QString expected;
    };
    // The caret decides between the outcomes. With "- abcdef" and caret 5, "- abc" stays and "def"
    // moves behind a new "- ". With caret 0 the line is pushed down and no prefix is added. With
    // "- " alone and caret 2 the line goes together with its break, leaving "next".
    const QList<Case> cases{
        {"a ticked box starts an empty one", ticked + " done", -1, ticked + " done\n" + open + " "},
        {"the prefix is kept as typed", "  * milk", -1, "  * milk\n  * "},
        {"a line holding only the prefix goes", "- \nnext", 2, "next"},
        {"the caret at the line's start", "- milk", 0, "\n- milk"},
        {"a line without prefix", "plain", -1, "plain\n"},
        {"inside a line it splits behind the prefix", "- abcdef", 5, "- abc\n- def"},
        {"text after the prefix is never lost", QString::fromUtf8("- \u00fcber"), -1,
         QString::fromUtf8("- \u00fcber\n- ")},
    };
    for (const Case& c : cases) {
        // The value -1 is replaced by the length of the text, counted in QChars like the caret's
        // positions.
        setText(view, c.text, c.caret < 0 ? int(c.text.size()) : c.caret);
        QTest::keyClick(view, Qt::Key_Return);
        EXPECT_EQ(view->toPlainText(), c.expected) << c.name;
    }

    // The check box command: at once in an empty text, on a new line after text.
    setText(view, QString(), 0);
    notes.addSubtask();
    EXPECT_EQ(view->toPlainText(), open + " ");
    setText(view, QStringLiteral("task"), 4);
    notes.addSubtask();
    EXPECT_EQ(view->toPlainText(), "task\n" + open + " ");
    saveGrab(&notes, QStringLiteral("item-notes-editor"));
}

TEST_F(TextEditorsTest, NotesAreWrittenWhenEditingEndsUnderTheHold)
{
    NotesViewController notes(*rest);
    layout->addWidget(&notes);
    notes.setRepresentedObject(&list);
    QObject observer;
    QStringList steps;
    // The lambda collects the values of all notices, so a step announced twice would appear twice
    // in the list.
    NotificationCenter::defaultCenter().addObserver(&observer, kOnboardingStepAccomplished,
                                                    [&](const Notification& notice) {
                                                        steps += notice.userInfo.value("uniquesID").toStringList();
                                                    });
    QSignalSpy unstacked(&notes, &NotesViewController::unstackNotes);
    showWindow();
    notes.focus();

    // The leading blanks and the two empty lines that follow are there to be trimmed: "pack bags"
    // is what the item must get.
    QTest::keyClicks(notes.notesTextView(), QStringLiteral("  pack bags"));
    QTest::keyClick(notes.notesTextView(), Qt::Key_Return);
    QTest::keyClick(notes.notesTextView(), Qt::Key_Return);
    EXPECT_EQ(steps, QStringList{"450"});
    EXPECT_EQ(rest->editingComponentName(), NotesViewController::kComponent);
    EXPECT_TRUE(rest->isObjectBeingEditing(item));
    EXPECT_EQ(item->descriptionText(), QString()) << "nothing is written while typing";
    // The version changes while the hold is on. Writing the notes must keep 8 and not bring back
    // the 7 from when the editing began.
    item->setVersionID(8); // as a merge would, while the notes are open

    // Losing the focus ends the edit: the text is written, edited_since goes from 0 to 1 and the
    // hold is released.
    elsewhere->setFocus();
    EXPECT_EQ(item->descriptionText(), QStringLiteral("pack bags"));
    EXPECT_EQ(item->versionID(), 8) << "the notes go out on top of the newest version";
    EXPECT_EQ(item->edited_since(), 1);
    EXPECT_FALSE(rest->hasObjectsBeingEditing());
    EXPECT_EQ(unstacked.size(), 1);

    // Escape ends the editing the same way.
    notes.focus();
    // The words are expected behind the existing text, so giving the focus back must leave the
    // caret at the end.
    QTest::keyClicks(notes.notesTextView(), QStringLiteral(" now"));
    QTest::keyClick(notes.notesTextView(), Qt::Key_Escape);
    EXPECT_EQ(item->descriptionText(), QStringLiteral("pack bags now"));
    EXPECT_EQ(notes.editingText(), QString());
}

TEST_F(TextEditorsTest, ALinkInTheNotesOpensWithAClick)
{
    NotesViewController notes(*rest);
    layout->addWidget(&notes);
    notes.setRepresentedObject(&list);
    QList<QUrl> opened;
    // The opener only records the address, so the test starts no browser.
    notes.setLinkOpener([&](const QUrl& link) { opened.append(link); });
    item->setDescriptionText(QStringLiteral("Tickets: https://example.org/rome and more"));
    showWindow();
    notes.focus();
    QTextEdit* view = notes.notesTextView();

    QTextCursor onLink(view->document());
    // "Tickets: " takes up positions 0 to 8 and the link begins at 9, so 15 is well inside it.
    // Position 3, used below, lies in the plain word.
    onLink.setPosition(15);
    // cursorRect() is in viewport coordinates, so the click goes to the viewport and not to the
    // text view.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->cursorRect(onLink).center());
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/rome"))});
    QTextCursor onText(view->document());
    onText.setPosition(3);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->cursorRect(onText).center());
    EXPECT_EQ(opened.size(), 1) << "plain text places the caret";
}

TEST_F(TextEditorsTest, TextsStopAtTwentyThousandCharactersWithOneAlertPerItem)
{
    NotesViewController notes(*rest);
    layout->addWidget(&notes);
    notes.setRepresentedObject(&list);
    // The limit asks for the item through a function, so it can tell which item the overflowing
    // text belongs to at that moment.
    TextLengthLimit limit(alerts, [&] { return notes.getItem(); });
    limit.watch(notes.notesTextView()->document());
    showWindow();
    notes.focus();
    QTextEdit* view = notes.notesTextView();

    // The text is 19,990 letters plus 20 more characters, 20,010 in all. The cut keeps
    // "0123456789" and drops "ABCDEFGHIJ".
    QString pasted(TextLengthLimit::kMaximumLength - 10, QLatin1Char('a'));
    pasted += QStringLiteral("0123456789ABCDEFGHIJ");
    view->insertPlainText(pasted);
    // The event loop runs before the checks, so anything the limit puts off until after the
    // insertion is done by then.
    testsupport::spinEventLoop();
    EXPECT_EQ(view->toPlainText(), pasted.left(TextLengthLimit::kMaximumLength));
    EXPECT_EQ(alerts.messages(), QStringList{"Notes are too long"});
    EXPECT_EQ(alerts.shown.first().informativeText, QStringLiteral("For now we are truncating your notes to 20000 characters"));

    QTest::keyClicks(view, QStringLiteral("xy"));
    testsupport::spinEventLoop();
    EXPECT_EQ(view->toPlainText().size(), TextLengthLimit::kMaximumLength);
    EXPECT_EQ(alerts.shown.size(), 1) << "the same item overflowing again is not told twice";

    elsewhere->setFocus();
    EXPECT_EQ(item->descriptionText().size(), TextLengthLimit::kMaximumLength);
}

TEST_F(TextEditorsTest, TheTitleWarnsPastFiveHundredTwelveAndCommitsTrimmed)
{
    ItemTitleEditor title(*rest, alerts);
    layout->addWidget(&title);
    title.setRepresentedObject(&list);
    QSignalSpy toComment(&title, &ItemTitleEditor::gotoCommentInput);
    showWindow();
    EXPECT_EQ(title.toPlainText(), QStringLiteral("Plan the trip"));

    title.setFocus();
    title.selectAll();
    // Two blanks and 510 letters make exactly 512. The blanks count towards the limit although
    // they are trimmed on commit, and the inserted text replaces the selected old title.
    title.insertPlainText(QStringLiteral("  ") + QString(ItemTitleEditor::kTitleLimit - 2, QLatin1Char('t')));
    EXPECT_TRUE(alerts.shown.isEmpty()) << "512 characters are allowed";
    EXPECT_EQ(rest->editingComponentName(), ItemTextEditSession::kTitleComponent);
    // This key makes 513 characters and the next one 514. Each of them brings up the alert, unlike
    // the notes, which warn once per item.
    QTest::keyClicks(&title, QStringLiteral("u"));
    QTest::keyClicks(&title, QStringLiteral("v"));
    EXPECT_EQ(alerts.messages(), (QStringList{"Title size limit reached", "Title size limit reached"}));
    EXPECT_EQ(alerts.shown.first().informativeText,
              QStringLiteral("The item title max size is 512 characters at this moment. Consider adding more text to "
                             "the notes sections."));
    EXPECT_EQ(title.toPlainText().size(), 514) << "the title is not cut";

    // Return moves on to the comment input, and no line break may end up in the title.
    QTest::keyClick(&title, Qt::Key_Return);
    EXPECT_EQ(toComment.size(), 1);
    EXPECT_FALSE(title.toPlainText().contains(QLatin1Char('\n')));

    // The program puts in blanks and a line break here, so the commit has something to trim at
    // both ends.
    title.setPlainText(QStringLiteral("  Plan the trip to Rome\n"));
    item->setVersionID(9);
    elsewhere->setFocus();
    EXPECT_EQ(item->name(), QStringLiteral("Plan the trip to Rome"));
    EXPECT_EQ(item->versionID(), 9) << "the title goes out on top of the newest version";
    EXPECT_EQ(item->edited_since(), 1);
    EXPECT_FALSE(rest->hasObjectsBeingEditing());
}

TEST_F(TextEditorsTest, ATitleBeingTypedStaysWithItsItemWhenTheSelectionMoves)
{
    ItemTitleEditor title(*rest, alerts);
    layout->addWidget(&title);
    title.setRepresentedObject(&list);
    showWindow();
    title.setFocus();
    title.moveCursor(QTextCursor::End);
    QTest::keyClicks(&title, QStringLiteral(" soon"));

    // The selection changes while the title still has the focus. The typed text has to be written
    // to the old item before the field shows the new one, or it would be lost or land on "Book
    // hotel".
    select({other});
    EXPECT_EQ(item->name(), QStringLiteral("Plan the trip soon"));
    EXPECT_EQ(other->name(), QStringLiteral("Book hotel"));
    EXPECT_EQ(title.toPlainText(), QStringLiteral("Book hotel"));
    EXPECT_FALSE(rest->hasObjectsBeingEditing());
}

TEST_F(TextEditorsTest, TheLinkFieldOpensOnClickAndEditsOnRequest)
{
    QStringList opened;
    ItemLinkOpener::Hooks hooks;
    hooks.openUrl = [&](const QUrl& url) {
        opened.append(url.toString());
        return true;
    };
    // The answer is always no, so a link that needs confirmation never reaches openUrl.
    hooks.confirmOpen = [](const QUrl&) { return false; };
    // The opener is declared before the link editor that uses it, so it is destroyed after it.
    ItemLinkOpener opener(hooks);
    auto* field = new LinkTextField(&window);
    layout->addWidget(field);
    ItemLinkEditor links(field, *rest, opener);
    links.setRepresentedObject(&list);
    showWindow();

    // An empty field: a click enters edit mode.
    QTest::mouseClick(field, Qt::LeftButton);
    EXPECT_TRUE(field->editionMode());
    QTest::keyClicks(field, QStringLiteral("https://example.org/plan"));
    EXPECT_EQ(rest->editingComponentName(), ItemTextEditSession::kLinkComponent);
    // Return commits the address and leaves edit mode, so the next click opens the link instead of
    // placing a caret.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(field->editionMode());
    EXPECT_EQ(item->macResourceURL(), QStringLiteral("https://example.org/plan"));
    EXPECT_EQ(item->edited_since(), 1);
    EXPECT_FALSE(rest->hasObjectsBeingEditing());

    // Showing a link: a click opens it, once, and places no caret.
    QTest::mouseClick(field, Qt::LeftButton);
    EXPECT_EQ(opened, QStringList{"https://example.org/plan"});
    EXPECT_FALSE(field->editionMode());

    // A link of another scheme asks first (answered no here).
    item->setMacResourceURL(QStringLiteral("ftp://example.org/plan"));
    // The link was changed on the item and not in the field, so the field needs the chance to pick
    // it up before the click.
    settle();
    QTest::mouseClick(field, Qt::LeftButton);
    // The count stays at 1 because the ftp link was declined by the hook.
    EXPECT_EQ(opened.size(), 1);

    links.editingMacResourceURL();
    EXPECT_TRUE(field->editionMode());
    // The whole address is selected on an edit request, so typing would replace it.
    EXPECT_EQ(field->selectedText(), QStringLiteral("ftp://example.org/plan"));
    elsewhere->setFocus();
    EXPECT_FALSE(field->editionMode());
    saveGrab(field, QStringLiteral("item-link-field"));
}

// The picture is of the popover as the panel shows it, sized by its content.
TEST_F(TextEditorsTest, TheInfoPopoverShowsTheShownItem)
{
    item->setCreatorUsername(QStringLiteral("bob@example.com"));
    showWindow();
    Popover popover(&window);
    auto* info = new ItemInfoViewController;
    // The content gets its item before it is shown, because the popover takes its size from it.
    info->setRepresentedObject(&list);
    popover.setContentWidget(info);
    popover.showRelativeTo(elsewhere->rect(), elsewhere, Qt::BottomEdge);
    ASSERT_TRUE(popover.isShown());
    EXPECT_EQ(info->findChild<QLabel*>(QStringLiteral("itemInfoCreator"))->text(), QStringLiteral("bob@example.com"));
    // The item was never completed, so a dash stands in place of a name.
    EXPECT_EQ(info->findChild<QLabel*>(QStringLiteral("itemInfoCompletedBy"))->text(), QStringLiteral("-"));
    saveGrab(&popover, QStringLiteral("item-info-popover"));
}

} // namespace
