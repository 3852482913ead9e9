/*
 * Helpers for tests that drive the main window in this process or run the whole program as a child
 * process. The window helpers send real mouse and key events and wait until the result shows. The
 * store helpers write and read small SQLite files. For whole runs, one class keeps a private
 * session bus with a keyring on it, and another gives the program a home folder of its own, starts
 * it and asks for its state over a local socket. Settings are written into that home, and a
 * started program is polled until it reports itself initialized.
 */
#include "tests/shell/ShellTestSupport.h"

#include "model/TODOItem.h"
#include "platform/widgets/ArrayController.h"
#include "platform/widgets/TokenField.h"
#include "shell/InstanceClient.h"
#include "tests/shell/WindowMenus.h"
#include "ui/lists/QuadrantTables.h"
#include "ui/lists/QuadrantView.h"
#include "ui/main/ChoicesTableView.h"
#include "ui/main/ChoicesTableViewController.h"
#include "ui/main/MainWindowController.h"

#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

namespace shelltest {

// Creates the file if it is missing. With wal set, commits on this connection go to the
// write-ahead log and do not trigger a checkpoint, however long the log grows.
Sqlite::Sqlite(const QString& path, bool wal)
{
    sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (wal)
        exec(QStringLiteral("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"));
}

Sqlite::~Sqlite()
{
    // The v2 close accepts a null handle and waits for statements that are still open.
    sqlite3_close_v2(m_db);
}

// Takes several statements separated by semicolons and stops at the first that fails; those before
// it keep their effect unless the text opened a transaction.
bool Sqlite::exec(const QString& sql)
{
    return sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Gives the first column of the first row. A failed statement, an empty result and an SQL NULL all
// give a null string, so callers cannot tell them apart.
QString Sqlite::text(const QString& sql)
{
    sqlite3_stmt* statement = nullptr;
    QString value;
    if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &statement, nullptr) == SQLITE_OK
        && sqlite3_step(statement) == SQLITE_ROW)
        value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    // Must follow the copy into value, since the column's text belongs to the statement. A
    // statement that failed to prepare is null, which finalize accepts.
    sqlite3_finalize(statement);
    return value;
}

// Sorted by name, so a comparison does not depend on the order in which the table arranges its
// rows.
QStringList sortedShownNames(QuadrantView& quadrant)
{
    QStringList names;
    for (ManagedObject* object : quadrant.itemsArrayController().arrangedObjects())
        names << static_cast<TODOItem*>(object)->name();
    names.sort();
    return names;
}

// The row in the list doubles as the number of the view, which is how the wait knows that the
// click has worked. A failed ASSERT leaves only this helper, and the calling test runs on.
void chooseView(MainWindowController& window, int row)
{
    ChoicesTableView* choices = window.choicesTableViewController().tableView();
    QTest::mouseClick(choices->viewport(), Qt::LeftButton, {}, choices->visualRect(choices->model()->index(row, 0)).center());
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.viewType() == row; })) << "view " << row << " not shown";
}

// Double-clicks in the first table, 5 pixels above its lower edge, then types into the row editor
// that opens. The table must leave that spot free of rows for the click to mean a new item.
void typeANewItem(MainWindowController& window, const QString& title)
{
    QuadrantView& first = *dynamic_cast<QuadrantTables&>(window.quadrantsView()).table(0);
    QTest::mouseDClick(first.viewport(), Qt::LeftButton, {},
                       QPoint(first.viewport()->width() / 2, first.viewport()->height() - 5));
    // Becomes null when the editor is deleted, so a new editor that happens to get the same
    // address is not taken for the old one.
    QPointer<QLineEdit> previous;
    // Two rounds: the title goes into the first editor, and the editor that follows it gets Return
    // with no text.
    for (const QString& text : {title, QString()}) {
        QLineEdit* editor = nullptr;
        ASSERT_TRUE(testsupport::waitUntil([&] {
            editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            return editor && editor != previous && first.isAncestorOf(editor);
        })) << "a row is open for the title";
        previous = editor;
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
    }
}

void pickAnotherIcon(MainWindowController& window, QWidget& rows, const QPoint& icon, TODOItem& item)
{
    const QString before = item.icon();
    QTest::mouseClick(&rows, Qt::LeftButton, {}, icon);
    auto* picker = window.findChild<QWidget*>(QStringLiteral("iconPickerPopover"));
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return picker->isVisible(); }));
    auto* icons = picker->findChild<QListView*>(QStringLiteral("allIcons"));
    ASSERT_NE(icons, nullptr);
    int other = 0;
    // A row is passed over if either its tooltip or its text names the present icon. If that icon
    // is in row 0 and row 1 differs, other ends at 1.
    while (icons->model()->index(other, 0).data(Qt::ToolTipRole).toString() == before
           || icons->model()->index(other, 0).data().toString() == before)
        ++other;
    QTest::mouseClick(icons->viewport(), Qt::LeftButton, {}, icons->visualRect(icons->model()->index(other, 0)).center());
    EXPECT_TRUE(testsupport::waitUntil([&] { return !picker->isVisible(); }));
    EXPECT_NE(item.icon(), before);
    EXPECT_FALSE(item.icon().isEmpty());
    // The picker took the activation, so the window is made active again before the caller sends
    // more keys.
    window.activateWindow();
    ASSERT_TRUE(testsupport::waitUntil([&] { return QApplication::activeWindow() == &window; }));
}

void typeEndingInEAcute(QWidget& editor, const QString& start)
{
    QTest::keyClicks(&editor, start);
    // The letter is sent as a key press that carries its own text, since the editor takes the
    // character from the event's text.
    QKeyEvent accent(QEvent::KeyPress, Qt::Key_Eacute, Qt::NoModifier, QStringLiteral("\u00e9"));
    QApplication::sendEvent(&editor, &accent);
    QTest::keyClick(&editor, Qt::Key_Return);
}

void chooseFromTokenMenu(TokenField& field, const QString& token, const QString& entry)
{
    // The field takes tokens changed in the store from the store's change notice, which comes after
    // the event that changed them.
    QAbstractButton* chip = nullptr;
    // The chips are searched afresh on each poll, because the field may replace them meanwhile.
    // The result is not used here; the check on chip below reports a timeout.
    testsupport::waitUntil([&] {
        for (auto* candidate : field.findChildren<QAbstractButton*>(QStringLiteral("tokenFieldToken")))
            if (candidate->accessibleName() == token)
                chip = candidate;
        return chip != nullptr;
    });
    ASSERT_NE(chip, nullptr) << "no chip of the token " << token.toStdString();
    chooseFromButtonMenu(chip, entry);
}

// Gives a store that markerOf() can recognise later. It returns false if the file already has a
// marker table, because CREATE TABLE then fails.
bool makeStore(const QString& path, const QString& marker)
{
    Sqlite db(path, false);
    return db.exec(QStringLiteral("CREATE TABLE marker (value TEXT); INSERT INTO marker VALUES ('%1');").arg(marker));
}

QString markerOf(const QString& path)
{
    // Opening would create a missing file, so its absence has to be found out first.
    if (!QFile::exists(path))
        return {};
    Sqlite db(path, false);
    return db.text(QStringLiteral("SELECT value FROM marker"));
}

PrivateKeyring::PrivateKeyring(const QString& folder) : m_folder(folder) {}

PrivateKeyring::~PrivateKeyring()
{
    // A stopped process does not act on the terminate signal until it is continued, so a paused
    // keyring would use up the whole wait.
    resume();
    // The keyring goes before the bus it is connected to. Each gets three seconds to end by itself
    // before it is killed.
    for (QProcess* process : {&m_keyring, &m_bus}) {
        if (process->state() != QProcess::NotRunning) {
            process->terminate();
            if (!process->waitForFinished(3000)) {
                process->kill();
                process->waitForFinished(3000);
            }
        }
    }
}

// Brings up the bus, reads its address, then starts the keyring on it. Returns false if a program
// is missing or a step fails or times out; what already runs is ended by the destructor.
bool PrivateKeyring::start()
{
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty())
        return false;
    for (const char* sub : {"/run", "/data"}) {
        QDir().mkpath(m_folder + QLatin1String(sub));
        ::chmod(QFile::encodeName(m_folder + QLatin1String(sub)).constData(), 0700);
    }
    // Staying in the foreground keeps the daemon a child of this object, so the destructor can end
    // it. It prints its address as one line on standard output, which is read below.
    m_bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                QStringLiteral("--print-address=1"),
                                                QStringLiteral("--address=unix:path=") + m_folder + QStringLiteral("/bus")});
    if (!m_bus.waitForStarted(5000)
        || !testsupport::waitUntil([this] { return m_bus.canReadLine(); }, std::chrono::seconds(5)))
        return false;
    m_address = QString::fromUtf8(m_bus.readLine()).trimmed();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_folder + QStringLiteral("/run"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_folder + QStringLiteral("/data"));
    m_keyring.setProcessEnvironment(environment);
    m_keyring.setProcessChannelMode(QProcess::MergedChannels);
    m_keyring.start(QStringLiteral("gnome-keyring-daemon"),
                    {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    if (!m_keyring.waitForStarted(5000))
        return false;
    // The keyring reads its unlocking password from standard input up to the end of input, so the
    // channel has to be closed after writing.
    m_keyring.write("throw-away");
    m_keyring.closeWriteChannel();
    // Ready once the keyring's service is on the bus.
    const QString connectionName = QStringLiteral("private-keyring-") + m_folder;
    bool ready = false;
    {
        // The inner block lets this connection object go before the connection is dropped by name.
        // The name contains the folder, so keyrings in different folders do not share a
        // connection.
        QDBusConnection bus = QDBusConnection::connectToBus(m_address, connectionName);
        ready = bus.isConnected() && testsupport::waitUntil([&bus] {
            return bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value();
        }, std::chrono::seconds(10));
    }
    QDBusConnection::disconnectFromBus(connectionName);
    return ready;
}

// Freezes the keyring without ending it: its name stays on the bus, but calls get no answer until
// resume().
void PrivateKeyring::pause()
{
    // Without a running process the id is 0, and kill() with 0 would signal the test's own process
    // group.
    if (m_keyring.state() == QProcess::Running)
        ::kill(pid_t(m_keyring.processId()), SIGSTOP);
}

// A stopped process still counts as Running here, so the signal reaches it. For one that was not
// paused it changes nothing.
void PrivateKeyring::resume()
{
    if (m_keyring.state() == QProcess::Running)
        ::kill(pid_t(m_keyring.processId()), SIGCONT);
}

// Prepares the home folder but starts nothing, so a test can still change settings before start().
ProgramRun::ProgramRun(const QString& home) : m_home(home)
{
    QDir().mkpath(runtimeFolder());
    ::chmod(QFile::encodeName(runtimeFolder()).constData(), 0700);
    m_process.setProgram(QStringLiteral(QUEXEL_PROGRAM));
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // Port 9 of this machine: nothing listens, so a sign-in page fails at once.
    setSetting(QStringLiteral("sync_server_url"), QStringLiteral("http://127.0.0.1:9"));
    // The browser-extension offer of the third start would wait for an answer.
    setSetting(QStringLiteral("ASK_CHROME_EXTENSION"), true);
}

// Writes to the file below the configuration folder that environment() names. The local QSettings
// saves when it is destroyed, so the value is on disk when this returns.
void ProgramRun::setSetting(const QString& key, const QVariant& value)
{
    QSettings settings(m_home + QStringLiteral("/config/Vornhalt/Quexel/defaults.ini"), QSettings::IniFormat);
    settings.setValue(key, value);
}

ProgramRun::~ProgramRun()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

// Starts from the test's own environment and points every folder the program may use into its
// home. The session bus address is removed, so the user's own bus is not inherited.
QProcessEnvironment ProgramRun::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), m_home);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_home + QStringLiteral("/cache"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QUEXEL_TEST_CONTROL"), QStringLiteral("1"));
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    // Inserted last, so that a test's own values win over those above, for example the address of
    // a private bus.
    environment.insert(m_extra);
    return environment;
}

// The environment is built anew at each start. True means only that the process exists;
// waitUntilReady() tells when it can be used.
bool ProgramRun::start(const QStringList& arguments)
{
    m_process.setProcessEnvironment(environment());
    m_process.setArguments(arguments);
    m_process.start();
    return m_process.waitForStarted(5000);
}

// Runs the program under another host name while the machine keeps its own. Returns false if
// unshare is missing or neither kind of name space can be made.
bool ProgramRun::startAsAnotherComputer(const QString& hostName, const QStringList& arguments)
{
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (unshare.isEmpty())
        return false;
    // A name space of its own for the host name: with the privilege to make one, or else inside a
    // user name space of its own where the user may.
    for (const QStringList& namespaces : {QStringList{QStringLiteral("--uts")},
                                          QStringList{QStringLiteral("--user"), QStringLiteral("--map-root-user"),
                                                      QStringLiteral("--uts")}}) {
        // A trial run sets the name in a name space that ends with it, so a refusal shows up
        // before the program is started.
        QProcess probe;
        probe.start(unshare, namespaces + QStringList{QStringLiteral("hostname"), hostName});
        if (!probe.waitForFinished(5000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
            continue;
        m_process.setProcessEnvironment(environment());
        m_process.setProgram(unshare);
        // The shell gets the host name as $0 and the program with its arguments as $@. Through
        // exec the program takes the shell's place, so m_process stands for the program itself and
        // kill() reaches it.
        m_process.setArguments(namespaces
                               + QStringList{QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("hostname \"$0\" && exec \"$@\""),
                                             hostName, QStringLiteral(QUEXEL_PROGRAM)}
                               + arguments);
        m_process.start();
        return m_process.waitForStarted(5000);
    }
    return false;
}

std::optional<QString> ProgramRun::request(const QString& command, const QString& argument, int timeoutMs) const
{
    return InstanceClient::send(lockFolder() + QStringLiteral("/instance.socket"), command, argument, timeoutMs);
}

// The answer is a line of field=value parts separated by spaces, with the values percent-encoded.
// For "initialized", the part "initialized=1" gives "1". Splitting comes before decoding, so an
// encoded space stays inside its value. No answer or an unknown field gives a null string.
QString ProgramRun::state(const QString& field) const
{
    const std::optional<QString> answer = request(QStringLiteral("state"));
    if (!answer)
        return {};
    for (const QString& part : answer->split(QLatin1Char(' '))) {
        if (part.startsWith(field + QLatin1Char('=')))
            return QUrl::fromPercentEncoding(part.mid(field.size() + 1).toUtf8());
    }
    return {};
}

// Until the program answers, state() is null and differs from "1", so the polling goes on through
// the start.
bool ProgramRun::waitUntilReady(int timeoutMs)
{
    return testsupport::waitUntil([this] { return state(QStringLiteral("initialized")) == QLatin1String("1"); },
                                  std::chrono::milliseconds(timeoutMs));
}

// Also true at once for a program that was never started, so the result of start() has to be
// checked first.
bool ProgramRun::waitForExit(int timeoutMs)
{
    return testsupport::waitUntil([this] { return m_process.state() == QProcess::NotRunning; },
                                  std::chrono::milliseconds(timeoutMs));
}

} // namespace shelltest
