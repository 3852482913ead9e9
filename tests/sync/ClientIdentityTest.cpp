// The client's identity on every request: the six headers, the URL form, the session cookie.
#include "SyncFixture.h"

#include "model/Utils.h"
#include "sync/ClientParameters.h"
#include "sync/QueryEncoding.h"
#include "support/ScopedTimeZone.h"

#include <QUrlQuery>

namespace {

// Only the user and the offset vary between the tests; the other fields are fixed, so a test can
// spell out expected text such as the platform at the start of the address.
ClientParameters parameters(const QString& user, double offset)
{
    ClientParameters result;
    result.platform = QStringLiteral("RurOrazovavudav");
    result.version = QStringLiteral("2.25.0");
    result.os = QStringLiteral("Linux-6.1");
    result.user = user;
    result.uid = QStringLiteral("42");
    result.tzOffsetHours = offset;
    return result;
}

// Returns the first value whose name matches exactly, case included. A missing header gives an
// empty array, so a comparison with a non-empty value fails for it, and so does a check that the
// value is not empty.
QByteArray header(const QList<QPair<QByteArray, QByteArray>>& headers, const QByteArray& name)
{
    for (const auto& [key, value] : headers)
        if (key == name)
            return value;
    return {};
}

} // namespace

TEST(ClientParametersTest, TimeZoneOffsetIsShortDecimalInHeaderAndWholeHoursInAddress)
{
    struct Case
    {
        double offset;
        const char* header;
        const char* urlValue;
    };
    // The address value drops the fraction towards zero instead of rounding down: -3.5 becomes -3,
    // not -4, and 5.75 becomes 5. The header keeps the fraction, and a whole offset is written
    // without a decimal point.
    const Case cases[] = {{5.5, "5.5", "5"},   {1, "1", "1"},      {-7, "-7", "-7"}, {5.75, "5.75", "5"},
                          {0, "0", "0"},       {-3.5, "-3.5", "-3"}, {12.75, "12.75", "12"}, {-9.5, "-9.5", "-9"}};
    for (const Case& c : cases) {
        const ClientParameters client = parameters(QStringLiteral("ann@example.com"), c.offset);
        EXPECT_EQ(header(client.headers(), "tz_offset"), QByteArray(c.header)) << c.offset;
        // With an empty prefix the text starts at the first parameter name, so it can be parsed as
        // a query as it stands.
        const QUrlQuery query(client.urlParameters(QString()));
        EXPECT_EQ(query.queryItemValue(QStringLiteral("tz_offset")), QLatin1String(c.urlValue)) << c.offset;
    }
}

TEST(ClientParametersTest, AddressParametersArePercentEncoded)
{
    // The address holds the characters that would break a query if left raw: & and = split
    // parameters, # ends the query, and + is read as a space by form decoding.
    const QString email = QStringLiteral("a+b&c=d#e f@example.com");
    const QString text = parameters(email, 2).urlParameters(QStringLiteral("?"));
    EXPECT_TRUE(text.startsWith(QLatin1String("?qx_platform=RurOrazovavudav&")));
    EXPECT_TRUE(text.contains(QLatin1String("&qx_user=a%2Bb%26c%3Dd%23e%20f@example.com&"))) << text.toStdString();
    const QUrl url(QStringLiteral("https://sync.example.com/sync/fullSyncV4") + text);
    const QUrlQuery query(url);
    // Full decoding is needed for the comparison, because the default form may leave delimiters
    // such as %26 encoded.
    EXPECT_EQ(query.queryItemValue(QStringLiteral("qx_user"), QUrl::FullyDecoded), email);
    // A raw & in the e-mail would have added a seventh parameter.
    EXPECT_EQ(query.queryItems().size(), 6);
    // A raw # would have moved the rest of the address, later parameters included, into the
    // fragment.
    EXPECT_TRUE(url.fragment().isEmpty());
}

TEST(QueryEncodingTest, OnlyWhatWouldChangeTheQueryIsEncoded)
{
    struct Case
    {
        const char* value;
        const char* encoded;
    };
    const Case cases[] = {
        {"tester@example.com", "tester@example.com"},
        {"/key/inbox", "/key/inbox"},
        {"2.25.0", "2.25.0"},
        {"a:b;c,d!e$f'g(h)i*j?k~l_m-n", "a:b;c,d!e$f'g(h)i*j?k~l_m-n"},
        {"a&b=c+d#e%f", "a%26b%3Dc%2Bd%23e%25f"},
        {"Rur Orazovavudav", "Rur%20Orazovavudav"},
        {"line\nbreak\ttab", "line%0Abreak%09tab"},
        {"J\u00FCrgen@b\u00FCro.de", "J%C3%BCrgen@b%C3%BCro.de"},
        // An address can never hold these as they are.
        {"<\"{|}\\^`[]>", "%3C%22%7B%7C%7D%5C%5E%60%5B%5D%3E"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QueryEncoding::encodeValue(QString::fromUtf8(c.value)), QLatin1String(c.encoded)) << c.value;
    // The & and = that join the pairs stay raw while those inside a value are escaped, so
    // /key/x&y=1 remains one value. The pairs keep the order they were given in.
    EXPECT_EQ(QueryEncoding::encodePairs({{"email", "ann+x@example.com"}, {"address", "/key/x&y=1"}}),
              QStringLiteral("email=ann%2Bx@example.com&address=/key/x%26y%3D1"));
}

TEST(ClientParametersTest, HeadersCarryNoLineBreaks)
{
    // A line break inside a value would end the header and start another. Both \r and \n are
    // removed and the text around them is joined into a single value.
    const ClientParameters client = parameters(QStringLiteral("ann@example.com\r\nX-Evil: 1"), 1);
    EXPECT_EQ(header(client.headers(), "qx_user"), QByteArray("ann@example.comX-Evil: 1"));
}

class RestClientIdentityTest : public SyncFixture
{
};

TEST_F(RestClientIdentityTest, SignedOutUserIsNoneWithTheDeviceIdentifier)
{
    account->setUserWithEmail(QString());
    EXPECT_FALSE(account->isLoggedIn());
    const auto headers = rest->defaultHeaders();
    EXPECT_EQ(header(headers, "qx_user"), QByteArray("None"));
    // With nobody signed in there is no user identifier to send, so the device's stands in for it.
    EXPECT_EQ(header(headers, "uid"), Utils::getDeviceUID().toUtf8());
    EXPECT_EQ(header(headers, "qx_platform"), QByteArray("RurOrazovavudav"));
    EXPECT_FALSE(header(headers, "qx_version").isEmpty());
    EXPECT_FALSE(header(headers, "qx_os").isEmpty());
}

TEST_F(RestClientIdentityTest, HeaderTimeZoneFollowsTheLocalZone)
{
    // This zone is 5:30 ahead of UTC all year, without daylight saving, so the expected values
    // hold on any date.
    const ScopedTimeZone india("Asia/Kolkata");
    EXPECT_EQ(header(rest->defaultHeaders(), "tz_offset"), QByteArray("5.5"));
    EXPECT_TRUE(rest->getExtraUrlParametersWithPrefix(QString()).endsWith(QLatin1String("&tz_offset=5")));
}

TEST_F(RestClientIdentityTest, RequestsCarryTheHeadersOfTheCurrentUser)
{
    goOnline();
    // The full record arrives after sign-in; the change of e-mail re-applies the headers.
    account->setUserWithEmail(QString());
    User ann;
    ann.email = kEmail;
    ann.identifier = 77;
    account->currentUser()->setMe(ann);
    bool done = false;
    // Both callbacks end the wait, because only the headers sent matter here, not whether the
    // server accepts the request.
    rest->manager().GET(QStringLiteral("me"), {}, [&](const QJsonDocument&) { done = true; },
                        [&](const SyncError&) { done = true; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return done; }));
    const auto first = server.requestLog().all().last();
    EXPECT_EQ(first.request.header("qx_user"), kEmail.toUtf8());
    EXPECT_EQ(first.request.header("uid"), QByteArray("77"));

    // A change of user re-applies the headers before the next request.
    account->setUserWithEmail(QStringLiteral("bob@example.com"));
    done = false;
    rest->manager().GET(QStringLiteral("me"), {}, [&](const QJsonDocument&) { done = true; },
                        [&](const SyncError&) { done = true; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return done; }));
    const auto second = server.requestLog().all().last();
    EXPECT_EQ(second.request.header("qx_user"), QByteArray("bob@example.com"));
    // Only Bob's e-mail is known, not his identifier, so the device's is sent; Ann's 77 must not
    // carry over to him.
    EXPECT_EQ(second.request.header("uid"), Utils::getDeviceUID().toUtf8());
}

TEST_F(RestClientIdentityTest, QueryValuesArePercentEncodedOnTheWire)
{
    goOnline();
    const QString tricky = QStringLiteral("a+b&limit=0#x");
    bool done = false;
    rest->manager().GET(QStringLiteral("item/"), {{QStringLiteral("name__exact"), tricky}},
                        [&](const QJsonDocument&) { done = true; }, [&](const SyncError&) { done = true; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return done; }));
    const auto request = server.requestLog().all().last();
    EXPECT_EQ(request.request.query.queryItemValue(QStringLiteral("name__exact"), QUrl::FullyDecoded), tricky);
    // Had the & gone out raw, the server would have seen limit=0 as a parameter of its own.
    EXPECT_FALSE(request.request.query.hasQueryItem(QStringLiteral("limit")));
}

TEST_F(RestClientIdentityTest, SessionCookieRegistration)
{
    // A, then B, then none: registered values and whether the session changed.
    struct Step
    {
        const char* cookie; // nullptr: no cookie
        bool changed;
        bool valid;
    };
    // The first cookie is valid but counts as no change, since none was registered before it. The
    // second differs from a registered one, so it does. Having no cookie is neither a change nor a
    // valid session.
    const Step steps[] = {{"cookie-A", false, true}, {"cookie-B", true, true}, {nullptr, false, false}};
    EXPECT_FALSE(rest->isValidSessionID());
    QString lastRegistered;
    for (const Step& step : steps) {
        rest->removeCurrentSessionID();
        if (step.cookie)
            rest->setSessionCookie(QLatin1String(step.cookie));
        // Until it is registered, a new cookie is checked against its own digest, not the last one's.
        EXPECT_FALSE(rest->isValidSessionID()) << (step.cookie ? step.cookie : "none");
        // Saving registers the current cookie, which is why validity is checked on both sides of
        // this call: false before it, and true after it if there is a cookie.
        EXPECT_EQ(rest->saveCurrentCookie(), step.changed) << (step.cookie ? step.cookie : "none");
        EXPECT_EQ(rest->isValidSessionID(), step.valid);
        if (step.cookie)
            lastRegistered = rest->registeredSessionID();
        EXPECT_EQ(rest->registeredSessionID(), lastRegistered); // no cookie keeps the last one
    }
}

TEST_F(RestClientIdentityTest, SessionCookieIsNeverKeptInClearText)
{
    const QString secret = QStringLiteral("s3cr3t-session-value");
    rest->setSessionCookie(secret);
    rest->saveCurrentCookie();
    // Reads the stored setting directly, to see what is really kept and not what the manager
    // reports.
    const QString stored = UserDefaults::standardUserDefaults().stringValue(QXRestManager::kCurrentSessionIDKey);
    EXPECT_FALSE(stored.contains(secret));
    EXPECT_EQ(stored, QXRestManager::sessionDigest(secret));
    EXPECT_EQ(stored.size(), 64);
    // The digest alone is enough to recognise the current cookie as the registered one.
    EXPECT_TRUE(rest->isValidSessionID());
}

// Each block breaks one condition and restores it before the next, so every refusal has a single
// cause. The session goes last because nothing after it needs one.
TEST_F(RestClientIdentityTest, InstantSyncNeedsEveryCondition)
{
    goOnline();
    EXPECT_TRUE(rest->canInstantSync());

    MyDocument::services().isFullSyncRunning = [] { return true; };
    EXPECT_FALSE(rest->canInstantSync());
    MyDocument::services().isFullSyncRunning = [] { return false; };

    rest->setWorkingOfflineOnly(true);
    EXPECT_FALSE(rest->canInstantSync());
    rest->setWorkingOfflineOnly(false);

    rest->setIsOnline(false);
    EXPECT_FALSE(rest->canInstantSync());
    rest->setIsOnline(true);

    rest->removeCurrentSessionID();
    EXPECT_FALSE(rest->canInstantSync());
}
