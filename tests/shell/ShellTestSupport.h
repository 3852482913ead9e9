#pragma once

#include "tests/support/TextPrinting.h"

#include <QList>
#include <QPoint>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <ostream>
#include <sqlite3.h>

class MainWindowController;
class QuadrantView;
class QWidget;
class TODOItem;
class TokenField;

namespace shelltest {

// A raw SQLite connection for writing and reading stores in tests.
class Sqlite
{
public:
    explicit Sqlite(const QString& path, bool wal = true);
    ~Sqlite();
    Sqlite(const Sqlite&) = delete;
    Sqlite& operator=(const Sqlite&) = delete;

    bool exec(const QString& sql);
    // The first column of the first row, as text (empty when there is none or on error).
    QString text(const QString& sql);

private:
    sqlite3* m_db = nullptr;
};

// The names of the items that a quadrant table shows, in alphabetical order.
QStringList sortedShownNames(QuadrantView& quadrant);

// The row of the view choices beside the project list (a MainWindowController view type) clicked:
// the window's centre shows that view.
void chooseView(MainWindowController& window, int row);

// A double click below the first quadrant's rows opens a new row; the title and Return keep it,
// and Return on the next empty row ends the run.
void typeANewItem(MainWindowController& window, const QString& title);

// A click at `icon` on `rows` opens the icon picker; a click there on the first icon that is not
// the item's puts the picker away and makes that icon the item's. The window then has the keys again.
void pickAnotherIcon(MainWindowController& window, QWidget& rows, const QPoint& icon, TODOItem& item);

// Types `start` and then an "é", as a keyboard layout with accents sends it (key clicks of text
// outside ASCII end the test program), into `editor`, and presses Return.
void typeEndingInEAcute(QWidget& editor, const QString& start);

// The entry `entry` of the menu on the chip of `token` in a token field, clicked with the mouse.
void chooseFromTokenMenu(TokenField& field, const QString& token, const QString& entry);

// Makes an SQLite store holding one table "marker" with the given value.
bool makeStore(const QString& path, const QString& marker);
QString markerOf(const QString& path);

// A session bus of its own with an unlocked, throw-away keyring on it, for programs that keep
// secrets; both processes end with the object.
class PrivateKeyring
{
public:
    explicit PrivateKeyring(const QString& folder);
    ~PrivateKeyring();
    PrivateKeyring(const PrivateKeyring&) = delete;
    PrivateKeyring& operator=(const PrivateKeyring&) = delete;

    // False when no bus or keyring daemon can be started on this machine.
    bool start();
    QString busAddress() const { return m_address; }
    // Stops the keyring's daemon: what programs ask of it waits, as with a keyring that is slow to
    // answer, until resume().
    void pause();
    void resume();

private:
    QString m_folder;
    QString m_address;
    QProcess m_bus;
    QProcess m_keyring;
};

// The real program, started with a private home, data, config, cache and runtime folder. Its sync
// server is a closed port on this machine unless the test names one: no test reaches a real server.
class ProgramRun
{
public:
    explicit ProgramRun(const QString& home);
    ~ProgramRun();

    QProcessEnvironment environment() const;
    void setEnvironment(const QString& name, const QString& value) { m_extra.insert(name, value); }
    // Writes one of the program's settings (user defaults) before it starts.
    void setSetting(const QString& key, const QVariant& value);
    bool start(const QStringList& arguments = {});
    // Starts the program as if on another computer: with a host name of its own, and so with a
    // device identifier of its own, beside a program of the test's process. False when this
    // system lets no process have a host name of its own.
    bool startAsAnotherComputer(const QString& hostName, const QStringList& arguments = {});
    // Waits until the program answers on its instance socket and has opened its store. The budgets
    // of this wait and of waitForExit fit the sanitizer tree, where the program starts several times
    // slower and ends with a leak check of the whole process; a sound program is done long before.
    bool waitUntilReady(int timeoutMs = 60000);
    std::optional<QString> request(const QString& command, const QString& argument = {}, int timeoutMs = 3000) const;
    // The value of one field of the "state" answer.
    QString state(const QString& field) const;
    bool waitForExit(int timeoutMs = 60000);

    QString home() const { return m_home; }
    QString runtimeFolder() const { return m_home + QStringLiteral("/run"); }
    QString lockFolder() const { return runtimeFolder() + QStringLiteral("/quexel"); }
    QString dataFolder() const { return m_home + QStringLiteral("/data/Vornhalt/Quexel"); }
    QString storeFile() const { return dataFolder() + QStringLiteral("/quexel_2_25.sqlite"); }
    QProcess& process() { return m_process; }

private:
    QString m_home;
    QProcessEnvironment m_extra;
    QProcess m_process;
};

} // namespace shelltest
