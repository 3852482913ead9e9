/*
 * Posts a form to the sync server, gathers the reply and merges the envelope in it through the
 * converter. Control runs from runCommand to downloadHelpListAndRunBlock, then from the reply's
 * signals to finish and processReply, and back through the stored callback, which gets null on
 * failure. m_responseData is both the buffer and the busy flag: it holds a value from the start of
 * a download until finish resets it. The address and network access must be set before the
 * download starts.
 */
#include "exchange/HelpListController.h"

#include "exchange/ProtoManager.h"
#include "exchange/proto/AlllistsBuilder.h"
#include "model/TODOList.h"
#include "model/Utils.h"
#include "platform/Analytics.h"
#include "platform/CrashReporter.h"
#include "platform/ObjectHandle.h"
#include "sync/QXRestManager.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

namespace {

// Four minutes without data moving, after which Qt aborts the transfer and the reply finishes with
// an error.
constexpr int kTimeoutMs = 240000;

} // namespace

HelpListController::HelpListController(QObject* parent)
    : QObject(parent), m_serverURL(Utils::syncServerURL())
{
}

void HelpListController::setNetworkAccess(QNetworkAccessManager* network)
{
    m_network = network;
}

ProtoManager& HelpListController::converter() const
{
    return m_converter ? *m_converter : ProtoManager::sharedInstance();
}

// The host is kept by reference, so it must outlive the download and the delay. The controller
// ends itself with deleteLater and therefore has to be created with new.
void HelpListController::runCommand(Host& host, int selectDelayMs)
{
    downloadHelpListAndRunBlock([this, &host, selectDelayMs](TODOList* project) {
        host.rearrangeProjects();
        if (project) {
            // With `this` as context, the selection is dropped if the controller is destroyed
            // during the delay.
            QTimer::singleShot(selectDelayMs, this, [this, &host, project = ObjectHandle<TODOList>(project)] {
                host.selectProject(project);
                deleteLater();
            });
            return;
        }
        host.showAlert(QStringLiteral("Problem downloading project"),
                       QStringLiteral("We couldn't download the help project at this moment. Please make sure you "
                                      "are online and try again soon via the Help menu."),
                       QStringLiteral("Ok"));
        deleteLater();
    });
}

bool HelpListController::downloadHelpListAndRunBlock(AfterBlock afterBlock)
{
    Analytics::recordEvent(QStringLiteral("Help Project"));
    if (m_responseData) {
        if (afterBlock)
            afterBlock(nullptr);
        return false;
    }
    m_afterBlock = std::move(afterBlock);
    // An empty array, not an empty optional: from here on isDownloading is true.
    m_responseData = QByteArray();

    const QString version =
        QStringLiteral("%1 %2").arg(Utils::appType(), QCoreApplication::applicationVersion());
    const QByteArray body = QStringLiteral("uid=%1&version=%2&type=%3&event=helplist")
                                .arg(Utils::getDeviceUID(), version, Utils::appType())
                                .toUtf8();
    QUrl url = m_serverURL;
    QString path = url.path();
    // Avoids a double slash: a base path of "/api/" becomes "/api/sync/returnMacHelpList".
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QStringLiteral("/sync/returnMacHelpList"));

    QNetworkRequest request(url);
    request.setRawHeader("Content-Length", QByteArray::number(body.size()));
    request.setRawHeader("Content-Type", "application/x-www-form-urlencoded");
    request.setRawHeader("User-Agent", Utils::appUserAgent().toUtf8());
    request.setTransferTimeout(kTimeoutMs);
    // The QPointer turns null when the given network access is deleted, and the shared client's is
    // then used.
    QNetworkAccessManager* network =
        m_network ? m_network.data() : QXRestManager::sharedInstance().manager().networkAccess();
    QNetworkReply* reply = network->post(request, body);
    reply->setParent(this); // a controller that goes away ends its download
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        if (m_responseData)
            m_responseData->append(reply->readAll());
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finish(reply); });
    return true;
}

void HelpListController::finish(QNetworkReply* reply)
{
    reply->deleteLater();
    TODOList* project = nullptr;
    if (reply->error() == QNetworkReply::NoError && m_responseData) {
        // Picks up bytes that arrived after the last readyRead.
        m_responseData->append(reply->readAll());
        project = processReply(*m_responseData);
    }
    // The busy flag and the stored callback are cleared before the callback runs, so it may start
    // another download on this controller.
    m_responseData.reset();
    AfterBlock afterBlock = std::move(m_afterBlock);
    m_afterBlock = nullptr;
    if (afterBlock)
        afterBlock(project);
}

TODOList* HelpListController::processReply(const QByteArray& data)
{
    try {
        const QString text = QString::fromUtf8(data).trimmed();
        if (!Utils::isHex(text) || text.size() < 3)
            return nullptr;
        QByteArray bytes = text.toLatin1();
        Utils::hexToBinary(bytes.data(), int(bytes.size()));
        // Two digits make one byte and the conversion works in place, so 8 digits leave 4 bytes at
        // the front of the buffer and the rest is cut off.
        bytes.truncate(text.size() / 2);

        TODOList* project = nullptr;
        try {
            const Alllists envelope = Alllists::parseFromData(bytes);
            // `project` is captured by reference and read right after the call, so the block has
            // to run before merge returns. Of several merged projects the first is the result; an
            // empty list leaves it null.
            converter().merge(envelope, true, false, false, [&project](const QList<TODOList*>& merged) {
                if (!merged.isEmpty())
                    project = merged.first();
            });
        } catch (const std::exception& error) {
            CrashReporter::leaveBreadcrumb(
                QStringLiteral("Protobuf data is no good: %1").arg(QString::fromUtf8(error.what())));
            return nullptr;
        }
        return project;
    } catch (const std::exception& error) {
        CrashReporter::leaveBreadcrumb(QStringLiteral("Some exception happened when processing downloaded data: %1")
                                           .arg(QString::fromUtf8(error.what())));
        return nullptr;
    }
}
