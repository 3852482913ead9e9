/*
 * Classifies a drag by its formats, its text and the scheme of its first URL. recognize runs the
 * single tests in a fixed order and takes the first that succeeds, so the order decides whenever a
 * drag fits several kinds. The tests keep no state and only read the drag, and the same text and
 * URL helpers later supply the values for the item.
 */
#include "exchange/DroppedContentRecognizer.h"

#include "exchange/DropTypes.h"
#include "model/Utils.h"

#include <QMimeData>
#include <QTextDocument>
#include <QUrl>

bool DroppedContentRecognizer::isColour(const QMimeData& drop)
{
    return drop.hasColor();
}

bool DroppedContentRecognizer::isTodoItem(const QMimeData& drop)
{
    return drop.hasFormat(DropTypes::kTodoItem);
}

bool DroppedContentRecognizer::isOmniFocus(const QMimeData& drop)
{
    return drop.hasFormat(DropTypes::kTaskManagerTasks);
}

// Looks at the text, not at the URL, because the handler uses that same text as the item's link.
bool DroppedContentRecognizer::isEvernote(const QMimeData& drop)
{
    return drop.hasText() && drop.text().startsWith(QLatin1String("evernote:"));
}

bool DroppedContentRecognizer::isEmailAddress(const QMimeData& drop)
{
    return drop.hasText() && Utils::validateEmail(drop.text());
}

// validateRichEmail returns the address it finds, and an empty result means that the text is not
// of this form.
bool DroppedContentRecognizer::isRichEmailAddress(const QMimeData& drop)
{
    return drop.hasText() && !Utils::validateRichEmail(drop.text()).isEmpty();
}

// The prefix "http" covers "https" too. A drag without a URL is tested as an empty string and
// fails, as in isEmail and isFile.
bool DroppedContentRecognizer::isWWW(const QMimeData& drop)
{
    return urlText(drop).value_or(QString()).startsWith(QLatin1String("http"));
}

bool DroppedContentRecognizer::isEmail(const QMimeData& drop)
{
    return urlText(drop).value_or(QString()).startsWith(QLatin1String("message:"));
}

bool DroppedContentRecognizer::isOutlookEmail(const QMimeData& drop)
{
    return drop.hasFormat(DropTypes::kOtherMailMessage);
}

bool DroppedContentRecognizer::isFile(const QMimeData& drop)
{
    return urlText(drop).value_or(QString()).startsWith(QLatin1String("file:"));
}

// recognize does not consult this test, so a file promise by itself does not change the kind of a
// drop.
bool DroppedContentRecognizer::hasFilesPromise(const QMimeData& drop)
{
    return drop.hasFormat(DropTypes::kFilesPromise);
}

// Kinds overlap, so moving a test changes results: a web link whose text is a bare email address
// is an EmailAddress, not a WebPage, because the text is tested before the URL's "http" prefix.
DropKind DroppedContentRecognizer::recognize(const QMimeData& drop, DropTargetKind target)
{
    if (target == DropTargetKind::Quadrant && isColour(drop))
        return DropKind::Colour;
    if (isTodoItem(drop))
        return DropKind::TodoItem;
    if (isEmail(drop))
        return DropKind::MailMessage;
    if (isOutlookEmail(drop))
        return DropKind::OtherMailMessage;
    if (isEmailAddress(drop))
        return DropKind::EmailAddress;
    if (isRichEmailAddress(drop))
        return DropKind::RichEmailAddress;
    if (isEvernote(drop))
        return DropKind::NoteLink;
    if (isOmniFocus(drop))
        return DropKind::Tasks;
    if (isFile(drop))
        return DropKind::File;
    if (isWWW(drop))
        return DropKind::WebPage;
    return DropKind::Other;
}

// Both mail kinds share one name, as do both address kinds; fromName tells the two mail clients
// apart. The switch has no default, so a compiler can warn when a new DropKind is not handled
// here.
QString DroppedContentRecognizer::kindName(DropKind kind)
{
    switch (kind) {
    case DropKind::Colour:
        return {};
    case DropKind::TodoItem:
        return QStringLiteral("Item");
    case DropKind::MailMessage:
    case DropKind::OtherMailMessage:
        return QStringLiteral("Email");
    case DropKind::EmailAddress:
    case DropKind::RichEmailAddress:
        return QStringLiteral("Email Address");
    case DropKind::NoteLink:
        return QStringLiteral("Evernote");
    case DropKind::Tasks:
        return QStringLiteral("Omnifocus");
    case DropKind::File:
        return QStringLiteral("File");
    case DropKind::WebPage:
        return QStringLiteral("WWW");
    case DropKind::Other:
        return QStringLiteral("Other");
    }
    return {};
}

QString DroppedContentRecognizer::fromName(DropKind kind)
{
    if (kind == DropKind::MailMessage)
        return QStringLiteral("Mail");
    if (kind == DropKind::OtherMailMessage)
        return QStringLiteral("Outlook");
    return {};
}

QString DroppedContentRecognizer::extractText(const QMimeData& drop)
{
    if (const QString text = drop.text(); !text.isEmpty())
        return text;
    QString html = drop.html();
    // Some drags carry HTML only under the "public.html" type, which html() may not report, so it
    // is read directly as UTF-8.
    if (html.isEmpty() && drop.hasFormat(DropTypes::kHtml))
        html = QString::fromUtf8(drop.data(DropTypes::kHtml));
    if (html.isEmpty())
        return {};
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText();
}

std::optional<QString> DroppedContentRecognizer::urlText(const QMimeData& drop)
{
    const QList<QUrl> urls = drop.urls();
    // Only the first URL counts; the others of a multiple drag are ignored. An empty first URL is
    // treated as none.
    if (urls.isEmpty() || urls.first().isEmpty())
        return std::nullopt;
    // Fully encoded text stays a valid link: a space in a file name comes out as "%20".
    return urls.first().toString(QUrl::FullyEncoded);
}
