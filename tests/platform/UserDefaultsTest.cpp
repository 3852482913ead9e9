#include "platform/UserDefaults.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The value of `key` in the settings file as another program reads it ("" when absent). A second
// settings object of this process would share the first one's memory, so the file is read itself.
QString onDisk(const QString& path, const QString& key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(key.toUtf8() + '='))
            return QString::fromUtf8(line.mid(key.size() + 1));
    }
    return {};
}

// The turn of the event loop in which changes that are not held reach the disk.
void runEventLoopOnce()
{
    QCoreApplication::processEvents();
}

TEST(UserDefaultsTest, ChangesReachTheDiskOnTheNextTurnOfTheEventLoopUnlessHeld)
{
    testsupport::TempFolder folder;
    const QString path = folder.file(QStringLiteral("defaults.ini"));
    UserDefaults defaults(path);

    defaults.setValue(QStringLiteral("runs"), 1);
    runEventLoopOnce();
    EXPECT_EQ(onDisk(path, QStringLiteral("runs")), QStringLiteral("1"));

    defaults.holdWrites();
    defaults.setValue(QStringLiteral("runs"), 2);
    defaults.setValue(QStringLiteral("font"), 14);
    runEventLoopOnce();
    EXPECT_EQ(onDisk(path, QStringLiteral("runs")), QStringLiteral("1"));
    EXPECT_TRUE(onDisk(path, QStringLiteral("font")).isEmpty());
    EXPECT_EQ(defaults.integerValue(QStringLiteral("runs")), 2) << "held values are read from memory";

    defaults.releaseWrites();
    EXPECT_EQ(onDisk(path, QStringLiteral("runs")), QStringLiteral("2"));
    EXPECT_EQ(onDisk(path, QStringLiteral("font")), QStringLiteral("14"));

    // Released, changes go on reaching the disk by themselves.
    defaults.removeValue(QStringLiteral("font"));
    runEventLoopOnce();
    EXPECT_TRUE(onDisk(path, QStringLiteral("font")).isEmpty());
}

// The quit path and the failed-start count synchronise while the start still holds the writes.
TEST(UserDefaultsTest, HeldChangesAreWrittenBySynchronizeAndWhenTheSettingsGo)
{
    testsupport::TempFolder folder;
    const QString path = folder.file(QStringLiteral("defaults.ini"));
    auto defaults = std::make_unique<UserDefaults>(path);
    defaults->holdWrites();
    defaults->setValue(QStringLiteral("running"), true);
    defaults->synchronize();
    EXPECT_EQ(onDisk(path, QStringLiteral("running")), QStringLiteral("true"));

    // Still held after the synchronize.
    defaults->removeValue(QStringLiteral("running"));
    runEventLoopOnce();
    EXPECT_EQ(onDisk(path, QStringLiteral("running")), QStringLiteral("true"));

    defaults.reset();
    EXPECT_TRUE(onDisk(path, QStringLiteral("running")).isEmpty()) << "nothing held is lost";
}

} // namespace
