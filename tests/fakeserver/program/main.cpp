// The fake sync server as a program of its own, to run Quexel against it by hand
// (docs/fake-sync-server.md):
//   quexel-fake-sync-server [--email <e-mail>] --password <password> <port> <data folder>
// It listens on 127.0.0.1 only. The data folder keeps the server's data between runs
// (server-state.json) and a line per request (requests.log).

#include "tests/fakeserver/FakeSyncServer.h"
#include "tests/fakeserver/program/ServerConsole.h"
#include "tests/fakeserver/program/ServerStateFile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTextStream>

#include <unistd.h>

using fakeserver::FakeSyncServer;
using fakeserver::RecordedRequest;

namespace {

QString logLine(const RecordedRequest& record)
{
    const QString query = record.request.query.query(QUrl::FullyEncoded);
    return QStringLiteral("%1 %2 %3%4 -> %5%6")
        .arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODate), QString::fromLatin1(record.method()),
             record.path(), query.isEmpty() ? QString() : QLatin1Char('?') + query)
        .arg(record.status)
        .arg(record.request.sessionEmail.isEmpty() ? QString() : QStringLiteral(" as ") + record.request.sessionEmail);
}

} // namespace

// Start-up order: check the arguments, make the folder, load the state, set the password, listen,
// then open the log and the console. Wrong arguments end with 2; a failing folder, state file or
// port ends with 1.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quexel-fake-sync-server"));
    QTextStream out(stdout);
    QTextStream err(stderr);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A stand-in for Quexel's sync server on 127.0.0.1, to try the "
                                                    "program by hand. Type 'help' for the commands that change its "
                                                    "data as another device would."));
    parser.addHelpOption();
    const QCommandLineOption email({QStringLiteral("e"), QStringLiteral("email")},
                                   QStringLiteral("E-mail of the account that signs in (default tester@example.com)."),
                                   QStringLiteral("e-mail"), QStringLiteral("tester@example.com"));
    const QCommandLineOption password({QStringLiteral("p"), QStringLiteral("password")},
                                      QStringLiteral("Password of that account."), QStringLiteral("password"));
    parser.addOption(email);
    parser.addOption(password);
    parser.addPositionalArgument(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (0: any free port)."));
    parser.addPositionalArgument(QStringLiteral("folder"), QStringLiteral("Data folder of the server."));
    // Ends the program itself for --help or an unknown option, so the code below sees only
    // declared options.
    parser.process(app);

    bool portIsNumber = false;
    const QStringList arguments = parser.positionalArguments();
    const uint port = arguments.value(0).toUInt(&portIsNumber);
    // The range is checked while the port is still a uint: 70000 cast to quint16 would wrap to
    // 4464. With no arguments value(0) is an empty string, which fails as a number.
    if (arguments.size() != 2 || !portIsNumber || port > 65535 || parser.value(password).isEmpty()) {
        err << "A port, a data folder and --password are needed.\n\n" << parser.helpText();
        return 2;
    }
    const QString folder = QDir(arguments.at(1)).absolutePath();
    if (!QDir().mkpath(folder)) {
        err << "Cannot make the data folder " << folder << Qt::endl;
        return 1;
    }

    FakeSyncServer server;
    const fakeserver::ServerStateFile stateFile(folder + QStringLiteral("/server-state.json"));
    QString error;
    // Loaded before the server listens, so that no request meets the empty state. A file that
    // cannot be read stops the program; going on would let the next save replace it.
    if (!stateFile.load(server.state(), &error)) {
        err << "Cannot read " << stateFile.path() << ": " << error << Qt::endl;
        return 1;
    }
    server.state().passwords.insert(parser.value(email), parser.value(password));
    if (!server.start(quint16(port))) {
        err << "Cannot listen on 127.0.0.1:" << port << Qt::endl;
        return 1;
    }

    QFile requestLog(folder + QStringLiteral("/requests.log"));
    // A log that cannot be opened costs only the log: the handler below tests isOpen before it
    // writes.
    if (!requestLog.open(QIODevice::Append | QIODevice::Text))
        err << "Requests are not logged: " << requestLog.errorString() << Qt::endl;
    // Writes the whole state each time, so a later save makes up for a failed one. It captures
    // locals of main by reference, which live until app.exec returns.
    auto save = [&] {
        QString saveError;
        if (!stateFile.save(server.state(), &saveError))
            err << "Cannot save " << stateFile.path() << ": " << saveError << Qt::endl;
    };
    QObject::connect(&server, &FakeSyncServer::requestAnswered, &server, [&](const RecordedRequest& record) {
        if (requestLog.isOpen()) {
            requestLog.write((logLine(record) + QLatin1Char('\n')).toUtf8());
            requestLog.flush();
        }
        // Only reads leave the data as it was.
        if (record.method() != "GET")
            save();
    });
    fakeserver::ServerConsole console(server, out);
    // Console commands change the data without a request, so requestAnswered does not cover them.
    QObject::connect(&console, &fakeserver::ServerConsole::dataChanged, &server, save);
    console.readFrom(STDIN_FILENO);

    // The address comes from the server, since port 0 means any free port.
    out << "Fake sync server at " << server.baseUrl().toString() << ", data in " << folder << Qt::endl
        << "Sign in as " << parser.value(email) << ". Type 'help' for commands." << Qt::endl;
    return app.exec();
}
