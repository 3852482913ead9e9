#pragma once

#include <QImage>
#include <QObject>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;

// The holder of the team account's logo. The account manager hands over the logo's address from
// the signed-in user's profile; the controller loads the picture in the background and publishes
// it, with a user-group picture standing in while there is no logo. Only https addresses (or ones
// of the sync server's own scheme) are loaded, up to kMaximumLogoBytes, and only data that decode
// as an image are shown. At most one download runs at a time; nothing is stored or retried.
class CompanyAccountController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QImage companyLogoImage READ companyLogoImage WRITE setCompanyLogoImage NOTIFY companyLogoImageChanged)
public:
    static constexpr qint64 kMaximumLogoBytes = 5 * 1024 * 1024;

    // `network` loads the logo; `syncServerAddress` names the server whose scheme is allowed besides https.
    CompanyAccountController(QNetworkAccessManager* network, std::function<QUrl()> syncServerAddress,
                             QObject* parent = nullptr);
    static CompanyAccountController& shared();

    QString companyLogoURL() const { return m_companyLogoURL; }
    // The same address again does nothing; any other (none included) is kept and loaded.
    void setCompanyLogoURL(const QString& address);
    void downloadLogo();
    bool isDownloading() const { return m_downloading; }

    QImage companyLogoImage() const { return m_companyLogoImage; }
    void setCompanyLogoImage(const QImage& image);
    static QImage userGroupImage();

Q_SIGNALS:
    void companyLogoImageChanged(const QImage& image);

private:
    bool isAllowed(const QUrl& url) const;

    QNetworkAccessManager* m_network;
    std::function<QUrl()> m_syncServerAddress;
    QString m_companyLogoURL;
    bool m_downloading = false;
    QImage m_companyLogoImage;
};
