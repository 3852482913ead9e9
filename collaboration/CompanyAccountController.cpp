/*
 * Moves a logo from an address to a published picture. setCompanyLogoURL stores the address and
 * calls downloadLogo, which checks it and starts one request; the finished handler decodes the
 * reply and hands the result to setCompanyLogoImage, which signals a change. m_downloading spans
 * the time from the request to its finished signal and keeps a second request from starting. A
 * reply that fails or is too large ends in the user-group picture.
 */
#include "collaboration/CompanyAccountController.h"

#include "sync/QXRestManager.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>

namespace {

constexpr int kTransferTimeoutMs = 60000;

} // namespace

// The image starts as the user-group picture, so readers have something to show before an address
// arrives.
CompanyAccountController::CompanyAccountController(QNetworkAccessManager* network,
                                                   std::function<QUrl()> syncServerAddress, QObject* parent)
    : QObject(parent), m_network(network), m_syncServerAddress(std::move(syncServerAddress)),
      m_companyLogoImage(userGroupImage())
{
}

CompanyAccountController& CompanyAccountController::shared()
{
    // Lives until the process ends.
    static CompanyAccountController* shared = [] {
        QXRestManager& rest = QXRestManager::sharedInstance();
        // The lambda asks for the server address at each check, so a later change of server counts
        // for the next logo.
        return new CompanyAccountController(rest.manager().networkAccess(),
                                            [&rest] { return rest.syncServerAddress(); });
    }();
    return *shared;
}

void CompanyAccountController::setCompanyLogoURL(const QString& address)
{
    // A null address is not taken for a repeat, even when none is stored.
    if (!address.isNull() && address == m_companyLogoURL)
        return;
    m_companyLogoURL = address;
    downloadLogo();
}

bool CompanyAccountController::isAllowed(const QUrl& url) const
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    // With a sync server at an http address, http logos are accepted too; without an address
    // function only https is.
    return m_syncServerAddress && scheme == m_syncServerAddress().scheme().toLower();
}

void CompanyAccountController::downloadLogo()
{
    if (m_companyLogoURL.isEmpty()) {
        setCompanyLogoImage(userGroupImage());
        return;
    }
    if (m_downloading)
        return;
    const QUrl url(m_companyLogoURL, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty() || !isAllowed(url)) {
        qWarning().noquote() << QStringLiteral("The company logo's address is not loaded: only https addresses are");
        return;
    }
    m_downloading = true;
    QNetworkRequest request(url);
    // A transfer without progress for 60 seconds is aborted, which still emits finished and so
    // clears m_downloading.
    request.setTransferTimeout(kTransferTimeoutMs);
    QNetworkReply* reply = m_network->get(request);
    // A larger download stops as soon as its size is known.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        // The total is -1 while the length is unknown, so the received bytes are checked as well.
        if (received > kMaximumLogoBytes || total > kMaximumLogoBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        m_downloading = false;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const bool received = reply->error() == QNetworkReply::NoError && status >= 200 && status <= 299
            && reply->bytesAvailable() <= kMaximumLogoBytes;
        const QByteArray data = received ? reply->readAll() : QByteArray();
        // Data that are no picture leave no logo at all, until another address comes.
        setCompanyLogoImage(data.isEmpty() ? userGroupImage() : QImage::fromData(data));
    });
}

void CompanyAccountController::setCompanyLogoImage(const QImage& image)
{
    // Images are compared by content, so decoding the same picture again sends no signal.
    if (image == m_companyLogoImage && image.isNull() == m_companyLogoImage.isNull())
        return;
    m_companyLogoImage = image;
    Q_EMIT companyLogoImageChanged(image);
}

QImage CompanyAccountController::userGroupImage()
{
    // Two people side by side, the one in front a little larger.
    static const QImage image = [] {
        QImage drawn(64, 64, QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        QPainter painter(&drawn);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(150, 150, 150));
        painter.drawEllipse(QRectF(34, 10, 18, 18));
        // Pie angles count sixteenths of a degree: 180 * 16 is a half turn, which fills the upper
        // half of the ellipse as shoulders.
        painter.drawPie(QRectF(26, 32, 34, 36), 0, 180 * 16);
        painter.setBrush(QColor(100, 100, 100));
        painter.drawEllipse(QRectF(12, 14, 22, 22));
        painter.drawPie(QRectF(2, 40, 42, 44), 0, 180 * 16);
        return drawn;
    }();
    return image;
}
