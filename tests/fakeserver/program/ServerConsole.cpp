/*
 * Turns bytes typed at the terminal into changes of the server's data. A socket notifier wakes
 * readAvailable from the event loop, which collects bytes in m_pending and hands each finished
 * line to run. The two changing commands work in the same order: change the stored item, push it
 * to the change channels, print the outcome, then emit dataChanged so that a listener can save.
 */
#include "tests/fakeserver/program/ServerConsole.h"

#include "tests/fakeserver/FakeSyncServer.h"
#include "tests/fakeserver/RealtimeChannel.h"

#include <QJsonArray>
#include <QSocketNotifier>
#include <QTextStream>

#include <unistd.h>

namespace fakeserver {

namespace {

const char kHelp[] = "Commands:\n"
                     "  items                    lists the items\n"
                     "  add-item <name>          makes an item in the inbox\n"
                     "  rename-item <id> <name>  renames an item\n"
                     "  help                     lists the commands";

} // namespace

ServerConsole::ServerConsole(FakeSyncServer& server, QTextStream& out, QObject* parent)
    : QObject(parent), m_server(server), m_out(out)
{
}

void ServerConsole::readFrom(int fileDescriptor)
{
    // Set before any read, since readAvailable takes the descriptor from the notifier. Nothing is
    // read until the event loop runs.
    m_notifier = new QSocketNotifier(fileDescriptor, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ServerConsole::readAvailable);
}

void ServerConsole::readAvailable()
{
    char buffer[4096];
    const ssize_t count = ::read(int(m_notifier->socket()), buffer, sizeof buffer);
    if (count <= 0) { // the terminal is gone: the server goes on without commands
        // At its end a descriptor keeps reporting that it is readable, so an enabled notifier
        // would fire without pause.
        m_notifier->setEnabled(false);
        return;
    }
    m_pending.append(buffer, count);
    // One read may stop inside a line or bring several: "ite" waits, and "ms", newline, "help",
    // newline then runs items and help. Decoding waits for the whole line, so a UTF-8 character
    // split between two reads stays intact.
    for (qsizetype end = m_pending.indexOf('\n'); end >= 0; end = m_pending.indexOf('\n')) {
        const QString line = QString::fromUtf8(m_pending.left(end)).trimmed();
        m_pending.remove(0, end + 1);
        run(line);
    }
}

void ServerConsole::run(const QString& line)
{
    const QString command = line.section(QLatin1Char(' '), 0, 0);
    const QString rest = line.section(QLatin1Char(' '), 1).trimmed();
    if (command.isEmpty())
        return;
    if (command == QLatin1String("items")) {
        listItems();
    } else if (command == QLatin1String("add-item") && !rest.isEmpty()) {
        addItem(rest);
    } else if (command == QLatin1String("rename-item")) {
        // With "rename-item 1001 New name" the rest is "1001 New name": the id is 1001 and the
        // name is everything after it, inner spaces included.
        bool isNumber = false;
        const qint64 id = rest.section(QLatin1Char(' '), 0, 0).toLongLong(&isNumber);
        const QString name = rest.section(QLatin1Char(' '), 1).trimmed();
        if (isNumber && !name.isEmpty())
            renameItem(id, name);
        else
            m_out << "Usage: rename-item <id> <name>" << Qt::endl;
    } else {
        // Also reached by add-item without a name and by unknown commands.
        m_out << kHelp << Qt::endl;
    }
}

void ServerConsole::listItems()
{
    const QList<QJsonObject> items = m_server.items().objects();
    if (items.isEmpty())
        m_out << "No items" << Qt::endl;
    for (const QJsonObject& item : items) {
        const QJsonArray projects = item.value(QStringLiteral("projects")).toArray();
        m_out << item.value(QStringLiteral("id")).toInteger() << "  \"" << item.value(QStringLiteral("name")).toString()
              << "\"  version " << item.value(QStringLiteral("version_id")).toInteger() << "  "
              << (projects.isEmpty() ? QStringLiteral("inbox") : projects.first().toString()) << Qt::endl;
    }
}

void ServerConsole::addItem(const QString& name)
{
    // Inbox items are told apart by their local id too: the server id serves as one.
    const qint64 id = m_server.items().nextId();
    m_server.items().seed({{QStringLiteral("id"), id},
                           {QStringLiteral("idd"), id},
                           {QStringLiteral("name"), name},
                           {QStringLiteral("state"), 0},
                           {QStringLiteral("quadrant"), 0},
                           {QStringLiteral("editedByDevice"), QStringLiteral("fakeserver-other-device")}});
    // Pushed after the item is stored, as the call names it by id alone.
    const int channels = m_server.realtime().pushItem(id);
    m_out << "Item " << id << " made, sent to " << channels << " change channel(s)" << Qt::endl;
    Q_EMIT dataChanged();
}

void ServerConsole::renameItem(qint64 id, const QString& name)
{
    // An unknown id ends here, with nothing pushed and no dataChanged.
    if (!m_server.items().edit(id, {{QStringLiteral("name"), name}})) {
        m_out << "No item " << id << Qt::endl;
        return;
    }
    const int channels = m_server.realtime().pushItem(id);
    m_out << "Item " << id << " renamed, sent to " << channels << " change channel(s)" << Qt::endl;
    Q_EMIT dataChanged();
}

} // namespace fakeserver
