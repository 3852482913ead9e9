// Quitting writes every edit: the field being edited is committed, the editing hold ended, a full
// sync still running abandoned, and then the store is saved, whatever held autosave back.
#include "tests/shell/ProgramInProcess.h"

#include "model/TODOItem.h"
#include "sync/QXRestManager.h"
#include "sync/SyncController.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QLineEdit>
#include <QTcpServer>
#include <QTest>

#include <csignal>

using shelltest::itemNamesIn;
using shelltest::ProgramRun;

namespace {

class QuitSavesEveryEditTest : public shelltest::ProgramInProcess
{
protected:
    void TearDown() override
    {
        // A test that failed halfway must not leave its full sync to the next one.
        SyncController::sharedInstance().abandon();
        ProgramInProcess::TearDown();
    }
};

// The real program: an item is typed while its editor holds it (autosave waits for the end of the
// edit), then the program is told to end: by its own quit request, or by the signals with which a
// desktop session, a closed terminal or Ctrl+C end it. Each is a normal end that saves: reopening
// the store shows the item.
TEST_F(QuitSavesEveryEditTest, AnEditInsideTheEditingHoldIsInTheStoreAfterQuitOrATerminationSignal)
{
    const struct
    {
        const char* name;
        int signal; // 0: the quit request
    } ends[] = {{"quit request", 0}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"SIGINT", SIGINT}};
    for (const auto& end : ends) {
        SCOPED_TRACE(end.name);
        testsupport::TempFolder programHome;
        ProgramRun program(programHome.path());
        ASSERT_TRUE(program.start());
        ASSERT_TRUE(program.waitUntilReady()) << program.process().readAll().toStdString();
        ASSERT_EQ(program.request(QStringLiteral("edit"), QStringLiteral("typed just before quitting")), QStringLiteral("ok"));
        if (end.signal == 0)
            ASSERT_EQ(program.request(QStringLiteral("quit")), QStringLiteral("ok"));
        else
            ASSERT_EQ(::kill(pid_t(program.process().processId()), end.signal), 0);
        ASSERT_TRUE(program.waitForExit());
        EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.process().exitCode(), 0) << program.process().readAll().toStdString();
        EXPECT_EQ(itemNamesIn(program.storeFile()), QStringList{"typed just before quitting"});
        EXPECT_TRUE(QFileInfo::exists(program.dataFolder() + QStringLiteral("/save_backup0_quexel_2_25.sqlite")));
    }
}

// In the program's own start and quit: a field whose editor writes its text only when the edit
// ends, an item held by another editor, and a full sync whose server never answers. Quitting
// commits the field, drops the sync, and the next start finds both edits.
TEST_F(QuitSavesEveryEditTest, TheFieldBeingEditedIsCommittedAndARunningFullSyncAbandoned)
{
    QTcpServer silentServer; // takes the full sync's request and never answers
    ASSERT_TRUE(silentServer.listen(QHostAddress::LocalHost));
    UserDefaults::standardUserDefaults().setValue(QStringLiteral("sync_server_url"),
                                                  QStringLiteral("http://127.0.0.1:%1").arg(silentServer.serverPort()));
    start();
    QXRestManager& rest = QXRestManager::sharedInstance();
    TODOItem* held = addItem(QStringLiteral("held by its editor"));
    rest.setEditingObjects({held}, QStringLiteral("nameTextViewItemViewController"));

    TODOItem* titled = addItem(QString());
    QLineEdit field;
    QObject::connect(&field, &QLineEdit::editingFinished, [&] {
        titled->setName(field.text());
        rest.setEditingObjects({}, QStringLiteral("textFieldInboxTableViewCell"));
    });
    field.show();
    field.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&field));
    field.setFocus();
    ASSERT_EQ(QApplication::focusWidget(), &field);
    rest.setEditingObjects({titled}, QStringLiteral("textFieldInboxTableViewCell"));
    QTest::keyClicks(&field, QStringLiteral("typed in the field"));

    ASSERT_TRUE(SyncController::sharedInstance().uploadToServer());
    ASSERT_TRUE(testsupport::waitUntil([&] { return silentServer.hasPendingConnections(); }));
    ASSERT_TRUE(SyncController::sharedInstance().isSyncing());
    EXPECT_FALSE(document().canBeSaved());

    quit();
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(SyncController::sharedInstance().isSyncing());
    EXPECT_FALSE(rest.hasObjectsBeingEditing());
    EXPECT_TRUE(alerts.shown.isEmpty());
    EXPECT_EQ(itemNamesIn(storePath()), (QStringList{"held by its editor", "typed in the field"}));
}

} // namespace
