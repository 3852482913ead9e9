// Opens the store named on the command line and saves one edit after another until it is killed.
// Save N inserts the task "entry N" (rank N) into the project "ledger", sets the project's counter
// to N and rewrites its payload with a byte derived from N, and every third save moves a person in
// or out of the project. After each save returns it prints "saved N".
#include "TestModel.h"
#include "platform/ObjectContext.h"
#include "platform/PersistentStore.h"

#include <QCoreApplication>

#include <cstdio>

using namespace testmodel;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: store_crash_child STORE\n");
        return 2;
    }
    QString error;
    auto store = PersistentStore::open(QString::fromLocal8Bit(argv[1]), testModel(), &error);
    if (!store) {
        std::fprintf(stderr, "cannot open: %s\n", qPrintable(error));
        return 1;
    }
    ObjectContext context(store);
    if (!context.loadError().isEmpty()) {
        std::fprintf(stderr, "cannot load: %s\n", qPrintable(context.loadError()));
        return 1;
    }
    const Predicate named = Predicate::key(QStringLiteral("name")) == QStringLiteral("ledger");
    auto* ledger = static_cast<Project*>(context.fetchFirst(FetchRequest(Project::entityName(), named)));
    if (!ledger) {
        ledger = context.insert<Project>();
        ledger->setName(QStringLiteral("ledger"));
    }
    auto* visitor = static_cast<Person*>(context.fetchFirst(FetchRequest(Person::entityName())));
    if (!visitor) {
        visitor = context.insert<Person>();
        visitor->setName(QStringLiteral("visitor"));
    }
    for (int n = ledger->counter() + 1;; ++n) {
        auto* task = context.insert<Task>();
        task->setName(QStringLiteral("entry %1").arg(n));
        task->setRank(n);
        task->setProject(ledger);
        ledger->setCounter(n);
        ledger->setPayload(QByteArray(64 * 1024, char('a' + n % 26)));
        if (n % 3 == 0) {
            if (ledger->members().isEmpty())
                ledger->addMember(visitor);
            else
                ledger->removeMember(visitor);
        }
        if (!context.save(&error)) {
            std::fprintf(stderr, "save %d failed: %s\n", n, qPrintable(error));
            return 1;
        }
        std::printf("saved %d\n", n);
        std::fflush(stdout);
    }
}
