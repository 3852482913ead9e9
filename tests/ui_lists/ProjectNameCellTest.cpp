/*
 * Drives a project's name cell through a real editor widget and checks what it shows and what it
 * writes back to the project. Helpers build cells on one settings object and one QXRestManager,
 * and open a cell's editor in a visible window with the keyboard focus. Gaining the focus makes
 * the manager report the project as being edited; a closing key ends that state, and the project's
 * name and edited_since then tell whether the edit counted. The fixture clears edited_since
 * beforehand, so a 1 can be put down to the test's own rename.
 */
#include "model/DocumentFixture.h"

#include "model/TODOList.h"
#include "model/TagManager.h"
#include "platform/UserDefaults.h"
#include "support/ManualClock.h"
#include "sync/QXRestManager.h"
#include "ui/lists/NameProjectTableCellView.h"
#include "ui/main/FTextField.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

namespace {

class ProjectNameCellTest : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        defaults = std::make_unique<UserDefaults>(folder.file(QStringLiteral("defaults.ini")));
        rest = std::make_unique<QXRestManager>(clock);
        project = document->newProject();
        project->setName(QStringLiteral("Garden"));
        context->processPendingChanges();
        ASSERT_TRUE(context->save());
        // Reset after the save, so that a mark left by creating and naming the project is not
        // taken for a test's own edit: the rename test expects exactly 1, the unchanged edits
        // exactly 0.
        project->setEdited_since(0);
        context->processPendingChanges();
    }

    void TearDown() override
    {
        // The cells were given plain pointers to defaults and rest, so they go before rest is
        // destroyed.
        cells.clear();
        rest.reset();
        DocumentFixture::TearDown();
    }

    NameProjectTableCellView& cellFor(TODOList* shown)
    {
        // Cells are owned through unique_ptr, so a reference returned earlier stays valid when the
        // vector grows for a second cell.
        cells.push_back(std::make_unique<NameProjectTableCellView>(NameProjectTableCellView::Services{defaults.get(), rest.get()}));
        cells.back()->setProject(shown);
        return *cells.back();
    }

    // An editor in a shown window, with the keyboard focus.
    FTextField& startEditing(NameProjectTableCellView& cell)
    {
        host.resize(300, kRow.height());
        FTextField* editor = cell.createEditor(&host, kRow);
        host.show();
        QApplication::setActiveWindow(&host);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&host));
        editor->setFocus();
        // The hold on the project starts with the focus, so pending events are run before the
        // caller asks held().
        QApplication::processEvents();
        return *editor;
    }

    bool held() const { return rest->isObjectBeingEditing(project); }

    const QRect kRow{0, 0, 200, 64};
    ManualClock clock;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<QXRestManager> rest;
    TODOList* project = nullptr;
    std::vector<std::unique_ptr<NameProjectTableCellView>> cells;
    QWidget host;
};

TEST_F(ProjectNameCellTest, TagsShowUnderTheNameOnceTheProjectHasSome)
{
    NameProjectTableCellView& cell = cellFor(project);
    EXPECT_FALSE(cell.showTags());
    // 90 % of the 64 high row is 57.6, cut to 57; half of the 7 left over gives the top edge at 3.
    EXPECT_EQ(cell.nameRect(kRow), QRect(0, 3, 195, 57)) << "the name alone: 90 % of the row";
    EXPECT_TRUE(cell.tokenRect(kRow).isNull());

    QSignalSpy relaidOut(&cell, &NameProjectTableCellView::needsDisplay);
    TagManager::sharedInstance().addTagName(QStringLiteral("home"), project);
    context->processPendingChanges();
    EXPECT_TRUE(cell.showTags()) << "no reload of the list needed";
    EXPECT_FALSE(relaidOut.isEmpty());
    EXPECT_EQ(cell.nameRect(kRow), QRect(0, 3, 195, 41));
    // The name now ends at 3 + 41 = 44 and the tags take 48 to 60, leaving 4 between the two and 4
    // below.
    EXPECT_EQ(cell.tokenRect(kRow), QRect(0, 48, 195, 12));
}

TEST_F(ProjectNameCellTest, HidingProjectTagsHidesThemInEveryCellAtOnce)
{
    TODOList* other = document->newProject();
    for (TODOList* tagged : {project, other})
        TagManager::sharedInstance().addTagName(QStringLiteral("home"), tagged);
    NameProjectTableCellView& first = cellFor(project);
    NameProjectTableCellView& second = cellFor(other);
    ASSERT_TRUE(first.showTags() && second.showTags());
    defaults->setValue(NameProjectTableCellView::kHidingProjectTags, true);
    EXPECT_FALSE(first.showTags());
    EXPECT_FALSE(second.showTags());
    defaults->setValue(NameProjectTableCellView::kHidingProjectTags, false);
    EXPECT_TRUE(first.showTags());
}

TEST_F(ProjectNameCellTest, ARenameHoldsTheProjectUntilReturnThenMarksItForUpload)
{
    NameProjectTableCellView& cell = cellFor(project);
    QSignalSpy ended(&cell, &NameProjectTableCellView::editingEnded);
    FTextField& editor = startEditing(cell);
    EXPECT_TRUE(held()) << "from the moment the editor has the focus";
    EXPECT_EQ(rest->editingComponentName(), NameProjectTableCellView::kEditingComponent);
    EXPECT_EQ(editor.text(), QStringLiteral("Garden"));

    // The result has no trace of "Garden", so typing has to replace the old name: the editor must
    // open with its text selected.
    QTest::keyClicks(&editor, QStringLiteral("Allotment"));
    EXPECT_TRUE(held());
    EXPECT_EQ(project->name(), QStringLiteral("Garden")) << "written when the edit ends";
    QTest::keyClick(&editor, Qt::Key_Return);

    EXPECT_EQ(project->name(), QStringLiteral("Allotment"));
    EXPECT_EQ(project->edited_since(), 1);
    EXPECT_FALSE(held());
    EXPECT_EQ(ended.size(), 1);
}

TEST_F(ProjectNameCellTest, AnEditThatChangesNothingMarksNothing)
{
    struct Case
    {
        const char* name;
        std::function<void(FTextField&)> finish;
    };
    const Case cases[] = {
        {"Return on the same name", [](FTextField& editor) { QTest::keyClick(&editor, Qt::Key_Return); }},
        {"Escape after typing", [](FTextField& editor) {
             QTest::keyClicks(&editor, QStringLiteral("Other"));
             QTest::keyClick(&editor, Qt::Key_Escape);
         }},
    };
    // The cases share one project and nothing resets it between them, so the second also relies on
    // the first having left the name and the mark alone.
    for (const Case& c : cases) {
        NameProjectTableCellView& cell = cellFor(project);
        FTextField& editor = startEditing(cell);
        ASSERT_TRUE(held()) << c.name;
        c.finish(editor);
        EXPECT_EQ(project->name(), QStringLiteral("Garden")) << c.name;
        EXPECT_EQ(project->edited_since(), 0) << c.name;
        EXPECT_FALSE(held()) << c.name;
        // Runs what the closed editor left in the event queue before the next case opens another
        // one in the same host window.
        QApplication::processEvents();
    }
}

} // namespace
