#include "platform/CalendarStoreModule.h"
#include "platform/DeferredCalendarStore.h"
#include "platform/MemoryCalendarStore.h"
#include "support/CalendarStoreContract.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

INSTANTIATE_TEST_SUITE_P(Memory, CalendarStoreContract,
                         ::testing::Values(CalendarStoreFactory{"in-memory store", [] {
                                               return std::unique_ptr<CalendarStore>(new MemoryCalendarStore);
                                           }},
                                           CalendarStoreFactory{"in-memory store reached at its first use", [] {
                                               return std::unique_ptr<CalendarStore>(new DeferredCalendarStore(
                                                   [](QString*) { return std::make_unique<MemoryCalendarStore>(); }));
                                           }}));

// The real store is asked for once, at the first call, whatever that call is; one that cannot be
// opened answers every call with the reason.
TEST(DeferredCalendarStoreTest, TheStoreIsOpenedAtTheFirstCallOnlyAndAFailureAnswersEveryCall)
{
    using Call = std::function<QString(CalendarStore&)>;
    const struct
    {
        const char* name;
        Call call;
    } calls[] = {
        {"calendars", [](CalendarStore& store) { return store.calendars().error; }},
        {"createLocalCalendar", [](CalendarStore& store) { return store.createLocalCalendar(QStringLiteral("T")).error; }},
        {"events", [](CalendarStore& store) { return store.events(QStringLiteral("c"), {}, {}).error; }},
        {"event", [](CalendarStore& store) { return store.event(QStringLiteral("c"), QStringLiteral("e")).error; }},
        {"saveEvent", [](CalendarStore& store) { CalendarEvent event; return store.saveEvent(event); }},
        {"removeEvent", [](CalendarStore& store) { return store.removeEvent(QStringLiteral("c"), QStringLiteral("e")); }},
        {"requestAccess", [](CalendarStore& store) {
             QString answer = QStringLiteral("no answer");
             store.requestAccess([&answer](bool granted, const QString& error) { answer = granted ? QString() : error; });
             return answer;
         }},
    };
    for (const auto& first : calls) {
        int opens = 0;
        DeferredCalendarStore failing([&opens](QString* reason) {
            ++opens;
            *reason = QStringLiteral("no calendar service");
            return nullptr;
        });
        EXPECT_FALSE(failing.hasTriedToOpen());
        EXPECT_EQ(opens, 0);
        EXPECT_EQ(first.call(failing), QStringLiteral("no calendar service")) << first.name;
        for (const auto& next : calls)
            EXPECT_EQ(next.call(failing), QStringLiteral("no calendar service")) << first.name << " then " << next.name;
        EXPECT_EQ(opens, 1) << first.name;
        EXPECT_EQ(failing.unavailableReason(), QStringLiteral("no calendar service"));
    }
}

TEST(DeferredCalendarStoreTest, ChangesOfTheOpenedStoreAreAnnounced)
{
    MemoryCalendarStore* memory = nullptr;
    DeferredCalendarStore store([&memory](QString*) {
        auto made = std::make_unique<MemoryCalendarStore>();
        memory = made.get();
        return made;
    });
    int changes = 0;
    QObject::connect(&store, &CalendarStore::storeChanged, [&changes] { ++changes; });
    ASSERT_FALSE(store.calendars().failed());
    ASSERT_NE(memory, nullptr);
    Q_EMIT memory->storeChanged();
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(store.unavailableReason().isEmpty());
}

// Whether the calendar service's client library is loaded into this process.
bool calendarClientLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libecal-");
}

// Without a session bus there is no calendar service to reach: calendar sync is unavailable and
// the reason says why, at once. The service's client libraries come with that first attempt,
// never before it (a start does not load them).
TEST(SystemCalendarStoreTest, WithoutTheCalendarServiceTheStoreIsUnavailableWithAReason)
{
    EXPECT_FALSE(calendarClientLoaded());
    const ScopedEnvironmentVariable noBus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quexel-test-bus");
    QString error;
    EXPECT_FALSE(CalendarStore::openSystemStore(&error));
    EXPECT_FALSE(error.isEmpty());
#ifdef QUEXEL_HAVE_EDS
    EXPECT_TRUE(calendarClientLoaded()) << error.toStdString();
#endif
}

// A calendar module that is missing or is not one (a damaged or foreign file where the module
// belongs) leaves calendar sync unavailable with the reason, instead of ending the program.
TEST(SystemCalendarStoreTest, AMissingOrForeignModuleIsUnavailableWithAReason)
{
    testsupport::TempFolder folder;
    QFile foreign(folder.file(QStringLiteral("libquexel_eds.so")));
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.write("not a library");
    foreign.close();
    for (const QString& path : {folder.file(QStringLiteral("missing.so")), foreign.fileName()}) {
        QString error;
        EXPECT_FALSE(CalendarStore::openModule(path, &error)) << path.toStdString();
        EXPECT_TRUE(error.startsWith(QStringLiteral("The desktop calendar module cannot be loaded: "))) << error.toStdString();
    }
}

#ifdef QUEXEL_HAVE_EDS
// An installed program loads the module from lib/quexel beside its bin folder and from nowhere else:
// without it there, calendar sync is unavailable. Only a program run from the build tree that made
// the module falls back to it.
TEST(SystemCalendarStoreTest, OnlyAProgramInItsBuildTreeLoadsTheModuleItsBuildMade)
{
    const QString built = calendarStoreModulePath(QCoreApplication::applicationDirPath());
    ASSERT_TRUE(QFileInfo(built).isFile()) << built.toStdString();
    const QString moduleName = QFileInfo(built).fileName();

    testsupport::TempFolder prefix;
    ASSERT_TRUE(QDir(prefix.path()).mkpath(QStringLiteral("bin")));
    const QString bin = prefix.file(QStringLiteral("bin"));
    EXPECT_EQ(calendarStoreModulePath(bin), QString());
    EXPECT_EQ(calendarStoreModulePath(prefix.path()), QString());

    ASSERT_TRUE(QDir(prefix.path()).mkpath(QStringLiteral("lib/quexel")));
    QFile installed(prefix.file(QStringLiteral("lib/quexel/")) + moduleName);
    ASSERT_TRUE(installed.open(QIODevice::WriteOnly));
    installed.close();
    const QString found = calendarStoreModulePath(bin);
    EXPECT_EQ(QFileInfo(found).canonicalFilePath(), QFileInfo(installed).canonicalFilePath()) << found.toStdString();
}
#endif
