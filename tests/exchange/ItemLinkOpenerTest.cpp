/*
 * Item links are opened through hooks that write down what they were asked to do, so no browser,
 * dialogue or file is touched. Every action becomes one text such as "item:42" or "ask:" with the
 * address, and the order of the entries is compared as well. The first test passes link and title
 * directly; the second stores files and a link on an item and lets the opener read them from
 * there. Alerts do not pass through the hooks but through the presenter in Utils, which is set and
 * cleared around each test.
 */
#include "ConverterFixture.h"

#include "exchange/ItemLinkOpener.h"
#include "model/Utils.h"

#include <QStringList>

// Opens item links against a real store and records what would leave the program.
class ItemLinkOpenerTest : public ConverterFixture
{
protected:
    void SetUp() override
    {
        ConverterFixture::SetUp();
        // The presenter is kept outside this object but captures it, so it must not stay in place
        // after the test.
        Utils::setAlertPresenter([this](const Utils::Alert& alert) {
            record(QStringLiteral("alert:%1|%2").arg(alert.messageText, alert.informativeText));
            return 1000;
        });
    }
    void TearDown() override
    {
        // Cleared before the base class is torn down, in the reverse order of SetUp, so that no
        // late alert reaches a fixture that is half gone.
        Utils::setAlertPresenter({});
        ConverterFixture::TearDown();
    }

    // Builds a new opener whose hooks all write to the same list. They capture the fixture, so the
    // opener must not outlive the test.
    ItemLinkOpener opener()
    {
        ItemLinkOpener::Hooks hooks;
        hooks.selectItem = [this](qint64 id) { record(QStringLiteral("item:%1").arg(id)); };
        hooks.selectProject = [this](qint64 id) { record(QStringLiteral("project:%1").arg(id)); };
        hooks.openFile = [this](ItemFile* file) { record(QStringLiteral("file:") + file->filename()); };
        hooks.openUrl = [this](const QUrl& url) {
            record(QStringLiteral("open:") + url.toString());
            return true;
        };
        // The answer is read when the question is asked, so a test can set confirm at any time
        // before it opens the link.
        hooks.confirmOpen = [this](const QUrl& url) {
            record(QStringLiteral("ask:") + url.toString());
            return confirm;
        };
        // The facts come from the path's ending alone, so no files have to exist on disk. For
        // "missing.pdf" the first flag is false, and for ".sh" the second is true; the path counts
        // as its own real target.
        hooks.facts = [](const QString& path) {
            return ItemLinkPolicy::FileFacts{!path.endsWith(QLatin1String("missing.pdf")),
                                             path.endsWith(QLatin1String(".sh")), path};
        };
        return ItemLinkOpener(std::move(hooks));
    }

    void record(const QString& what) { events.append(what); }

    QStringList events;
    bool confirm = false;
};

TEST_F(ItemLinkOpenerTest, LinkOpensWhatItPointsTo)
{
    // The message link appears twice: refused, it leaves only the question; confirmed, the
    // question is followed by the opening. A title without a full mail address does nothing at
    // all, not even an alert, while an unusable link is reported.
    const struct
    {
        QString link;
        QString title;
        bool confirm;
        QStringList events;
    } cases[] = {
        {Utils::urlForItem(42).toString(), {}, false, {QStringLiteral("item:42")}},
        {Utils::urlForProject(7).toString(), {}, false, {QStringLiteral("project:7")}},
        {QStringLiteral(" https://example.org/a \n"), {}, false, {QStringLiteral("open:https://example.org/a")}},
        {QStringLiteral("file:///home/anna/Report.pdf"), {}, false, {QStringLiteral("open:file:///home/anna/Report.pdf")}},
        {QStringLiteral("message:%3Cabc@example.org%3E"), {}, false,
         {QStringLiteral("ask:message:%3Cabc@example.org%3E")}},
        {QStringLiteral("message:%3Cabc@example.org%3E"), {}, true,
         {QStringLiteral("ask:message:%3Cabc@example.org%3E"), QStringLiteral("open:message:%3Cabc@example.org%3E")}},
        {QString(), QStringLiteral("mailto:anna@example.org"), false, {QStringLiteral("open:mailto:anna@example.org")}},
        {QString(), QStringLiteral("mailto:anna"), false, {}},
        {QStringLiteral("no link"), {}, false,
         {QStringLiteral("alert:Invalid link or file path|This does not seem to be a valid link or file path: no link")}},
        {QStringLiteral("file:///home/anna/run.sh"), {}, false,
         {QStringLiteral("alert:Invalid link or file path|This does not seem to be a valid link or file path: "
                         "file:///home/anna/run.sh")}},
        {QStringLiteral("file:///home/anna/missing.pdf"), {}, false,
         {QStringLiteral("alert:Invalid link or file path|This does not seem to be a valid link or file path: "
                         "file:///home/anna/missing.pdf")}},
    };
    for (const auto& c : cases) {
        // The list is shared by all cases, so entries left from the one before would make the
        // comparison fail.
        events.clear();
        confirm = c.confirm;
        opener().open(c.link, c.title, {});
        EXPECT_EQ(events, c.events) << c.link.toStdString() << " / " << c.title.toStdString();
    }
}

TEST_F(ItemLinkOpenerTest, LinkHoldingAFilesAddressOpensThatFile)
{
    TODOItem* owner = item(nullptr, QStringLiteral("Budget"), 5, 5);
    // This file has no address. Any text contains an empty one, so a simple search would pick this
    // file for every link; it has to be passed over.
    ItemFile* withoutUrl = context->insert<ItemFile>();
    withoutUrl->setFilename(QStringLiteral("no-address.txt"));
    withoutUrl->setItem(owner);
    ItemFile* budget = context->insert<ItemFile>();
    budget->setFilename(QStringLiteral("Budget.xlsx"));
    budget->setUrl(QStringLiteral("https://files.example.org/f/99/Budget.xlsx"));
    budget->setItem(owner);

    // The link has a query behind the stored address, so the two are not equal. The file is found
    // because its address is contained in the link.
    owner->setMacResourceURL(QStringLiteral("https://files.example.org/f/99/Budget.xlsx?download=1"));
    opener().openResourceURLForItem(*owner);
    EXPECT_EQ(events, QStringList{QStringLiteral("file:Budget.xlsx")});

    events.clear();
    // No file matches here, so the link takes the ordinary way and is opened as a web address.
    owner->setMacResourceURL(QStringLiteral("https://example.org/elsewhere"));
    opener().openResourceURLForItem(*owner);
    EXPECT_EQ(events, QStringList{QStringLiteral("open:https://example.org/elsewhere")});

    // The address is found in the text even when the text is no usable link.
    events.clear();
    // The blanks and the "ä" would make this an invalid link. That the file opens without an alert
    // shows that files are searched before the link is judged.
    owner->setMacResourceURL(QStringLiteral("see https://files.example.org/f/99/Budget.xlsx (ä)"));
    opener().openResourceURLForItem(*owner);
    EXPECT_EQ(events, QStringList{QStringLiteral("file:Budget.xlsx")});
}
