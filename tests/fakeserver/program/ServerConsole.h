#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;
class QTextStream;

namespace fakeserver {

class FakeSyncServer;

// Commands typed into the fake server program's terminal, to change its data as another device of
// the account would; every change goes to the open change channels, as the real server sends it.
//   items                       lists the items
//   add-item <name>             makes an item in the inbox
//   rename-item <id> <name>     renames an item
//   help                        lists the commands
class ServerConsole : public QObject
{
    Q_OBJECT
public:
    ServerConsole(FakeSyncServer& server, QTextStream& out, QObject* parent = nullptr);

    // Reads commands, one a line, from the file descriptor (the terminal) until it ends.
    void readFrom(int fileDescriptor);
    // Carries out one command; the answer goes to the output.
    void run(const QString& line);

Q_SIGNALS:
    void dataChanged();

private:
    void readAvailable();
    void listItems();
    void addItem(const QString& name);
    void renameItem(qint64 id, const QString& name);

    FakeSyncServer& m_server;
    QTextStream& m_out;
    QSocketNotifier* m_notifier = nullptr;
    QByteArray m_pending;
};

} // namespace fakeserver
