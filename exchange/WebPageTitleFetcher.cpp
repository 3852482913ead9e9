/*
 * Downloads a page up to a size limit, decodes it and hands the text to HtmlTitleReader. Two
 * handlers share the collected bytes and a truncated flag: one gathers data as it arrives, the
 * other runs at the end and calls back with the title or nothing.
 */
#include "exchange/WebPageTitleFetcher.h"

#include "exchange/HtmlTitleReader.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStringDecoder>

#include <memory>

namespace {

QString charsetOf(const QString& contentType)
{
    // The quotes are optional: charset="ISO-8859-1" and charset=ISO-8859-1 both give ISO-8859-1.
    // No match gives an empty text.
    static const QRegularExpression charset(QStringLiteral(R"(charset\s*=\s*"?([^";\s]+))"),
                                            QRegularExpression::CaseInsensitiveOption);
    return charset.match(contentType).captured(1);
}

} // namespace

WebPageTitleFetcher::WebPageTitleFetcher(QNetworkAccessManager& network, QObject* parent)
    : QObject(parent)
    , m_network(network)
{
}

void WebPageTitleFetcher::fetchTitle(const QUrl& url, std::function<void(std::optional<QString>)> done)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(kTimeoutMs);
    QNetworkReply* reply = m_network.get(request);
    // Ties the reply to this object: destroying the fetcher ends the download, and the callback is
    // not called.
    reply->setParent(this);

    auto page = std::make_shared<QByteArray>();
    auto truncated = std::make_shared<bool>(false);
    connect(reply, &QIODevice::readyRead, reply, [reply, page, truncated] {
        if (*truncated)
            return;
        // Reads no more than the room left: with 2,097,000 bytes held, at most 152 of the
        // 2,097,152 allowed.
        page->append(reply->read(kMaxPageBytes - page->size()));
        if (page->size() >= kMaxPageBytes) {
            *truncated = true;
            // Aborting finishes the reply with an error, so the flag must already be set for the
            // finished handler to use the cut page.
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [reply, page, truncated, done = std::move(done)] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError && !*truncated) {
            qWarning() << "Web page fetch failed:" << reply->errorString();
            done(std::nullopt);
            return;
        }
        // Picks up bytes still in the reply's buffer; an aborted page already has all it may hold.
        if (!*truncated)
            page->append(reply->read(kMaxPageBytes - page->size()));
        const QString contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString();
        const std::optional<QString> text = decodePage(*page, contentType, *truncated);
        done(text ? HtmlTitleReader::titleOf(*text) : std::nullopt);
    });
}

std::optional<QString> WebPageTitleFetcher::decodePage(const QByteArray& bytes, const QString& contentType,
                                                       bool truncated)
{
    const QByteArray name = charsetOf(contentType).toLatin1();
    // A cut page may stop inside a character: a stateful decoder keeps those last bytes back
    // instead of failing on them. A complete page must decode to its very end.
    const auto flags = truncated ? QStringDecoder::Flag::Default : QStringDecoder::Flag::Stateless;
    QStringDecoder decoder(name.isEmpty() ? "UTF-8" : name.constData(), flags);
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Utf8, flags);
    // decode() works only when its result is turned into a string, so this assignment must come
    // before hasError() is asked.
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}
