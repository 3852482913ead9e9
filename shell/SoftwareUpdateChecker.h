#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;

// Looks for a newer release in an appcast feed (an RSS feed whose items carry a release's version and
// the address of its page or download). It only tells that a newer version exists and where; it
// never downloads or runs anything.
class SoftwareUpdateChecker : public QObject
{
    Q_OBJECT
public:
    struct Release
    {
        QString version;
        QUrl link;
    };

    SoftwareUpdateChecker(const QString& currentVersion, QObject* parent = nullptr);

    // Starts a check of `feed`; reports through the signals. An empty feed address checks nothing.
    void check(const QUrl& feed);

    // The newest release listed in the feed's text, if any.
    static std::optional<Release> newestRelease(const QByteArray& feed);

Q_SIGNALS:
    void newerVersionFound(const QString& version, const QUrl& link);
    void upToDate();
    void checkFailed(const QString& reason);

private:
    QNetworkAccessManager* m_network;
    QString m_currentVersion;
};
