// The Secret Service keychain of the desktop session (the test suite runs a throw-away
// gnome-keyring on a private session bus, see tools/test.sh).

#include "platform/Keychain.h"
#include "support/TestSupport.h"

#include <QUuid>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Turns an asynchronous keychain call into a plain return value: the call gets a completion that
// copies the answer into a local, and the event loop turns until that has happened. After 20
// seconds without an answer the expectation fails and the default-made result is returned.
Keychain::Result wait(const std::function<void(Keychain::Completion)>& call)
{
    Keychain::Result result;
    bool done = false;
    call([&](const Keychain::Result& answer) {
        result = answer;
        done = true;
    });
    EXPECT_TRUE(testsupport::waitUntil([&] { return done; }, std::chrono::seconds(20)));
    return result;
}

TEST(KeychainTest, SecretsAreWrittenReadReplacedAndRemovedPerAccount)
{
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "no session bus: run the tests through tools/test.sh";
    // A service of its own, so the test never touches the program's entries.
    const std::unique_ptr<Keychain> keychain
        = Keychain::secretService(QStringLiteral("QuexelTest-%1").arg(QUuid::createUuid().toString(QUuid::Id128)));
    const QString ann = QStringLiteral("ann@example.com");
    const QString bob = QStringLiteral("bob@example.com");
    // A letter outside ASCII, a space, both kinds of quotes and a backslash show that the text is
    // neither re-encoded nor escaped on its way there and back.
    const QString secret = QStringLiteral("p\u00e4ss 'word' \"\\");

    Keychain::Result result = wait([&](auto done) { keychain->read(ann, done); });
    // An account without an entry has a status of its own; the fresh service name guarantees there
    // is none yet.
    ASSERT_EQ(result.status, Keychain::Status::NotFound) << result.errorText.toStdString();
    ASSERT_TRUE(wait([&](auto done) { keychain->write(ann, secret, done); }).ok());
    ASSERT_TRUE(wait([&](auto done) { keychain->write(bob, QStringLiteral("other"), done); }).ok());
    result = wait([&](auto done) { keychain->read(ann, done); });
    EXPECT_TRUE(result.ok());
    EXPECT_EQ(result.secret, secret);

    // A second write under the same account replaces the secret instead of failing.
    ASSERT_TRUE(wait([&](auto done) { keychain->write(ann, QStringLiteral("new"), done); }).ok());
    EXPECT_EQ(wait([&](auto done) { keychain->read(ann, done); }).secret, QStringLiteral("new"));

    EXPECT_TRUE(wait([&](auto done) { keychain->remove(ann, done); }).ok());
    EXPECT_EQ(wait([&](auto done) { keychain->read(ann, done); }).status, Keychain::Status::NotFound);
    // Removing ann's entry must leave bob's alone, as both lie under the same service.
    EXPECT_EQ(wait([&](auto done) { keychain->read(bob, done); }).secret, QStringLiteral("other"));
    EXPECT_TRUE(wait([&](auto done) { keychain->remove(bob, done); }).ok());
}

// What a program hands the keychain just before it ends is answered before the wait returns,
// without the caller turning the event loop itself.
TEST(KeychainTest, FinishingPendingChangesWaitsForEveryWriteAndRemoval)
{
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "no session bus: run the tests through tools/test.sh";
    const std::unique_ptr<Keychain> keychain
        = Keychain::secretService(QStringLiteral("QuexelTest-%1").arg(QUuid::createUuid().toString(QUuid::Id128)));
    const QString ann = QStringLiteral("ann@example.com session");
    const QString bob = QStringLiteral("bob@example.com session");
    EXPECT_TRUE(keychain->finishPendingChanges(std::chrono::seconds(0))) << "nothing asked, nothing to wait for";

    QStringList answered;
    // The returned completion runs after note() has returned, so it holds its own copy of the
    // text; the list is shared by reference.
    const auto note = [&answered](const QString& what) {
        return [&answered, what](const Keychain::Result& result) {
            answered.append(what + (result.ok() ? QStringLiteral(" ok") : QStringLiteral(" failed: ") + result.errorText));
        };
    };
    // Three changes are handed over without waiting in between. Bob's removal finds an entry only
    // if it runs after bob's write, so the order of the answers is checked too.
    keychain->write(ann, QStringLiteral("first"), note(QStringLiteral("write ann")));
    keychain->write(bob, QStringLiteral("second"), note(QStringLiteral("write bob")));
    keychain->remove(bob, note(QStringLiteral("remove bob")));
    ASSERT_TRUE(keychain->finishPendingChanges(std::chrono::seconds(20)));
    EXPECT_EQ(answered, QStringList({"write ann ok", "write bob ok", "remove bob ok"}));

    EXPECT_EQ(wait([&](auto done) { keychain->read(ann, done); }).secret, QStringLiteral("first"));
    EXPECT_EQ(wait([&](auto done) { keychain->read(bob, done); }).status, Keychain::Status::NotFound);
    EXPECT_TRUE(wait([&](auto done) { keychain->remove(ann, done); }).ok());
    // The removal was already answered inside wait(), so even a wait of zero seconds succeeds.
    EXPECT_TRUE(keychain->finishPendingChanges(std::chrono::seconds(0)));
}

} // namespace
