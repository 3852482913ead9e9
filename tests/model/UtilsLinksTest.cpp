/*
 * Checks the link helpers of Utils in both directions: building links from ids, and reading ids,
 * tags, navigation kinds and query values back out of links. Many of them depend on the sync
 * server address kept in UserDefaults, which the fixture sets before each test and removes after
 * it, so a test may change it without cleaning up. Links come in an app form with the quexel
 * scheme and a web form, and the ids and tags are accepted only from links that name the sync
 * server's host. Ids that cannot be read come back as an empty optional, missing names as a null
 * string.
 */
#include "model/Utils.h"

#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

namespace {

const QString kServerKey = QStringLiteral("sync_server_url");

class UtilsLinks : public ::testing::Test
{
protected:
    void SetUp() override { UserDefaults::standardUserDefaults().setValue(kServerKey, QStringLiteral("https://sync.example.org")); }
    void TearDown() override { UserDefaults::standardUserDefaults().removeValue(kServerKey); }
};

// Gives a plain number the optional type that the parsers return, so found ids and std::nullopt
// can share one table and one comparison.
std::optional<qint64> id(qint64 value)
{
    return value;
}

TEST_F(UtilsLinks, BuildersUseTheSyncServerHost)
{
    EXPECT_EQ(Utils::urlForItem(42), QUrl(QStringLiteral("quexel://sync.example.org/api/v1/item/42")));
    EXPECT_EQ(Utils::urlForProject(7), QUrl(QStringLiteral("quexel://sync.example.org/api/v1/project/7")));
    EXPECT_EQ(Utils::urlForItemDiffView(42), QUrl(QStringLiteral("https://sync.example.org/chat/item_diff/42")));
    EXPECT_EQ(Utils::webUrlForItemServerID(42).toString(), QStringLiteral("https://sync.example.org/native/api/v1/item/42"));
    // noredirect is a bare flag without a value, and isNoredirectURL recognises it in this form.
    EXPECT_EQ(Utils::webUrlForItemServerID(42, true).toString(),
              QStringLiteral("https://sync.example.org/native/api/v1/item/42?noredirect"));
    EXPECT_EQ(Utils::webUrlForProject(7).toString(), QStringLiteral("https://sync.example.org/native/api/v1/project/7"));
    // Everything after the # belongs to the fragment, so pidd is not part of the URL's query
    // although a question mark precedes it.
    EXPECT_EQ(Utils::QXWebUrlForProject(7).toString(), QStringLiteral("https://sync.example.org/qxwebng/#?pidd=7"));
    EXPECT_EQ(Utils::urlPrefixForItemTag(), QStringLiteral("quexel://sync.example.org/itag/"));
    EXPECT_EQ(Utils::urlPrefixForProjectTag(), QStringLiteral("quexel://sync.example.org/ptag/"));
    EXPECT_EQ(Utils::webUrlPrefix(), QStringLiteral("https://sync.example.org/native/api/v1/"));
}

TEST_F(UtilsLinks, NoLinksForObjectsTheServerDoesNotKnow)
{
    EXPECT_TRUE(Utils::urlForItem(0).isEmpty());
    EXPECT_TRUE(Utils::urlForItemDiffView(0).isEmpty());
    // Asking for noredirect must not turn the empty link into one that holds only a query.
    EXPECT_TRUE(Utils::webUrlForItemServerID(0, true).isEmpty());
    for (qint64 project : {qint64(0), qint64(-3)}) {
        EXPECT_TRUE(Utils::urlForProject(project).isEmpty());
        EXPECT_TRUE(Utils::webUrlForProject(project).isEmpty());
        EXPECT_TRUE(Utils::QXWebUrlForProject(project).isEmpty());
    }
}

TEST_F(UtilsLinks, ServerAddressFallsBackToTheOneTheBuildNames)
{
    // The expected host is derived from the build setting, so the test does not depend on which
    // server a build names.
    const QString builtIn = QUrl(QStringLiteral(QUEXEL_SYNC_SERVER)).host();
    UserDefaults::standardUserDefaults().removeValue(kServerKey);
    EXPECT_EQ(Utils::syncServerURL(), QUrl(QStringLiteral(QUEXEL_SYNC_SERVER)));
    EXPECT_EQ(Utils::urlPrefixForItems(), QStringLiteral("quexel://%1/api/v1/item/").arg(builtIn));
    // A stored value that gives no usable host is treated like a missing one.
    UserDefaults::standardUserDefaults().setValue(kServerKey, QStringLiteral("not a server"));
    EXPECT_EQ(Utils::syncServerHost(), builtIn);
}

TEST_F(UtilsLinks, ServerWithPortKeepsItInLinks)
{
    UserDefaults::standardUserDefaults().setValue(kServerKey, QStringLiteral("http://127.0.0.1:8080"));
    const QUrl link = Utils::urlForItem(5);
    // The scheme of the server address is replaced by quexel, but the port has to survive; the
    // parser below then has to accept a host with that port.
    EXPECT_EQ(link.toString(), QStringLiteral("quexel://127.0.0.1:8080/api/v1/item/5"));
    EXPECT_EQ(Utils::itemIDFromURL(link), id(5));
}

TEST_F(UtilsLinks, ItemIdsOnlyFromLinksOfTheSyncServer)
{
    const std::pair<const char*, std::optional<qint64>> cases[] = {
        {"quexel://sync.example.org/api/v1/item/42", id(42)},
        {"https://sync.example.org/native/api/v1/item/42?noredirect", id(42)},
        {"https://www.sync.example.org/api/v1/item/42/", id(42)},
        {"HTTPS://SYNC.EXAMPLE.ORG/api/v1/item/42", id(42)},
        {"quexel://sync.example.org/api/v1/item/1,234", id(1234)},
        {"https://evil.example.com/api/v1/item/42", std::nullopt},
        {"https://sync.example.org.evil.com/api/v1/item/42", std::nullopt},
        {"https://notsync.example.org/api/v1/item/42", std::nullopt},
        {"https://quexel.evil.com/api/v1/item/42", std::nullopt},
        {"/api/v1/item/42/", std::nullopt},
        {"file:///tmp/item/7", std::nullopt},
        {"quexel://sync.example.org/api/v1/item/abc", std::nullopt},
        {"quexel://sync.example.org/api/v1/item/12x", std::nullopt},
        {"quexel://sync.example.org/api/v1/item", std::nullopt},
        {"quexel://sync.example.org/api/v1/project/9", std::nullopt},
    };
    for (const auto& [link, expected] : cases)
        EXPECT_EQ(Utils::itemIDFromURL(QUrl(QLatin1String(link))), expected) << link;

    EXPECT_EQ(Utils::projectIDFromURL(QUrl(QStringLiteral("quexel://sync.example.org/api/v1/project/9"))), id(9));
    EXPECT_EQ(Utils::projectIDFromURL(QUrl(QStringLiteral("https://sync.example.org/native/api/v1/project/9/"))), id(9));
    EXPECT_EQ(Utils::projectIDFromURL(QUrl(QStringLiteral("quexel://other.org/api/v1/project/9"))), std::nullopt);
}

TEST_F(UtilsLinks, BuiltLinksParseBack)
{
    EXPECT_EQ(Utils::itemIDFromURL(Utils::urlForItem(31)), id(31));
    // The query added for noredirect must not get into the id.
    EXPECT_EQ(Utils::itemIDFromURL(Utils::webUrlForItemServerID(31, true)), id(31));
    EXPECT_EQ(Utils::projectIDFromURL(Utils::urlForProject(8)), id(8));
    EXPECT_TRUE(Utils::isNoredirectURL(Utils::webUrlForItemServerID(31, true)));
}

TEST_F(UtilsLinks, TagNames)
{
    EXPECT_EQ(Utils::itemTagFromURL(QUrl(QStringLiteral("quexel://sync.example.org/itag/my%20tag"))), QStringLiteral("my tag"));
    // The path is split before it is decoded: a%2Fb is one segment and becomes a/b, while the real
    // slash ends the tag and rest is ignored.
    EXPECT_EQ(Utils::itemTagFromURL(QUrl(QStringLiteral("quexel://sync.example.org/itag/a%2Fb/rest"))), QStringLiteral("a/b"));
    EXPECT_EQ(Utils::listTagFromURL(QUrl(QStringLiteral("quexel://sync.example.org/ptag/Work"))), QStringLiteral("Work"));
    EXPECT_TRUE(Utils::listTagFromURL(QUrl(QStringLiteral("quexel://sync.example.org/itag/Work"))).isNull());
    EXPECT_TRUE(Utils::itemTagFromURL(QUrl(QStringLiteral("quexel://other.org/itag/Work"))).isNull());
    EXPECT_TRUE(Utils::itemTagFromURL(QUrl(QStringLiteral("quexel://sync.example.org/itag"))).isNull());
}

TEST_F(UtilsLinks, NavigationKinds)
{
    // A quexel link without a path means welcome whatever its host, but a single slash already
    // counts as a path and gives no navigation. The sync link works with both schemes as long as
    // the host is the server's; master and inbox are recognised with quexel only.
    const std::pair<const char*, Utils::NavigationKind> cases[] = {
        {"quexel://sync.example.org", Utils::WelcomeNavigation},
        {"quexel://anything", Utils::WelcomeNavigation},
        {"quexel://sync.example.org/", Utils::NotNavigation},
        {"https://sync.example.org/sync", Utils::SyncNavigation},
        {"quexel://sync.example.org/sync", Utils::SyncNavigation},
        {"https://evil.example.com/sync", Utils::NotNavigation},
        {"quexel://sync.example.org/master", Utils::MasterListNavigation},
        {"https://sync.example.org/master", Utils::NotNavigation},
        {"quexel://sync.example.org/inbox", Utils::InboxNavigation},
        {"https://sync.example.org/inbox", Utils::NotNavigation},
        {"https://sync.example.org", Utils::NotNavigation},
    };
    for (const auto& [link, expected] : cases)
        EXPECT_EQ(Utils::detectQXNavigationURLfromURL(QUrl(QLatin1String(link))), expected) << link;
}

TEST_F(UtilsLinks, OtherClassifiers)
{
    const QUrl itemComments(QStringLiteral("quexel://sync.example.org/api/v1/item/5/comments"));
    EXPECT_TRUE(Utils::isItemCommentsProtocolURL(itemComments));
    EXPECT_FALSE(Utils::isProjectCommentsProtocolURL(itemComments));
    // Unlike the id parsers, these checks go by scheme and path: the host h is not the sync server
    // and the link is still recognised.
    EXPECT_TRUE(Utils::isProjectCommentsProtocolURL(QUrl(QStringLiteral("quexel://h/project/5/comments"))));
    EXPECT_FALSE(Utils::isItemCommentsProtocolURL(QUrl(QStringLiteral("https://sync.example.org/item/5/comments"))));
    EXPECT_TRUE(Utils::isIncomingProjectsProtocolURL(QUrl(QStringLiteral("quexel://h/incoming_project"))));

    // The parameter name has to match in full, and any value will do. As a value of another
    // parameter, or as the start of a longer name, noredirect does not count.
    const std::pair<const char*, bool> noredirect[] = {
        {"https://h/x?noredirect", true},
        {"https://h/x?a=1&noredirect=1", true},
        {"https://h/x?noredirection", false},
        {"https://h/x?x=noredirect", false},
        {"https://h/x", false},
    };
    for (const auto& [link, expected] : noredirect)
        EXPECT_EQ(Utils::isNoredirectURL(QUrl(QLatin1String(link))), expected) << link;
}

TEST_F(UtilsLinks, ResourceUriIds)
{
    // The id is the last part of the path, with or without a closing slash. Leading zeros and a
    // minus sign are accepted. 9223372036854775807 is the largest qint64; one more yields no id
    // instead of wrapping around.
    const std::pair<const char*, std::optional<qint64>> cases[] = {
        {"/api/v1/item/42/", id(42)}, {"/api/v1/item/42", id(42)}, {"/api/v1/item/", std::nullopt},
        {"", std::nullopt},           {"///", std::nullopt},
        {"/api/v1/project/007/", id(7)},
        {"/api/v1/item/-3/", id(-3)},
        {"/api/v1/item/4x/", std::nullopt},
        {"/api/v1/item/999999999999999999/", id(999999999999999999)},
        {"/api/v1/item/9223372036854775807/", id(9223372036854775807)},
        {"/api/v1/item/9223372036854775808/", std::nullopt},
    };
    for (const auto& [uri, expected] : cases)
        EXPECT_EQ(Utils::idFromURI(QLatin1String(uri)), expected) << uri;
}

TEST_F(UtilsLinks, QueryValues)
{
    // When a name is repeated the last one wins, so a is 3. The value is what follows the last
    // equals sign, which makes c=p=q give q, and a flag without any sign gives its own name.
    const QUrl url(QStringLiteral("https://h/x?a=1&b=x%20y&a=3&flag&c=p=q"));
    EXPECT_EQ(Utils::getQueryComponentWithName(QStringLiteral("a"), url), QStringLiteral("3"));
    EXPECT_EQ(Utils::getQueryComponentWithName(QStringLiteral("b"), url), QStringLiteral("x y"));
    EXPECT_EQ(Utils::getQueryComponentWithName(QStringLiteral("flag"), url), QStringLiteral("flag"));
    EXPECT_EQ(Utils::getQueryComponentWithName(QStringLiteral("c"), url), QStringLiteral("q"));
    EXPECT_TRUE(Utils::getQueryComponentWithName(QStringLiteral("missing"), url).isNull());
    EXPECT_TRUE(Utils::getQueryComponentWithName(QStringLiteral("a"), QUrl()).isNull());
}

TEST_F(UtilsLinks, PathComponents)
{
    // No path gives an empty list, while a lone slash is an element of its own. In the last case
    // the doubled and the closing slash add no empty parts, and %20 is decoded.
    EXPECT_EQ(Utils::pathComponents(QUrl(QStringLiteral("quexel://x"))), QStringList());
    EXPECT_EQ(Utils::pathComponents(QUrl(QStringLiteral("quexel://x/"))), QStringList{QStringLiteral("/")});
    EXPECT_EQ(Utils::pathComponents(QUrl(QStringLiteral("quexel://x/a//b%20c/"))),
              (QStringList{QStringLiteral("/"), QStringLiteral("a"), QStringLiteral("b c")}));
}

} // namespace
