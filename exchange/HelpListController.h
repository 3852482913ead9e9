#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <optional>

class ProtoManager;
class QNetworkAccessManager;
class QNetworkReply;
class TODOList;

// Downloads the help project, a ready-made project that teaches the program, from the sync server
// (the hexadecimal text of a transfer envelope) and merges it as a new project of the user's own.
// One controller per download; main thread only.
class HelpListController : public QObject
{
    Q_OBJECT
public:
    using AfterBlock = std::function<void(TODOList* helpProject)>;

    // What the main window's command does with the result.
    class Host
    {
    public:
        virtual ~Host() = default;
        virtual void rearrangeProjects() = 0;
        virtual void selectProject(TODOList* project) = 0;
        virtual void showAlert(const QString& message, const QString& informativeText, const QString& button) = 0;
    };

    // The sync server's address and the network access whose cookies go with the request; by
    // default those of the shared REST client.
    explicit HelpListController(QObject* parent = nullptr);
    void setServerURL(const QUrl& url) { m_serverURL = url; }
    void setNetworkAccess(QNetworkAccessManager* network);
    void setConverter(ProtoManager* converter) { m_converter = converter; }

    // The main window's command, on a new controller each time: downloads, re-sorts the project
    // list, then selects the new project after the delay or tells the user that it failed. The
    // controller deletes itself when it is done.
    void runCommand(Host& host, int selectDelayMs = 500);

    // False when this controller is already downloading (the callback then runs at once with nothing).
    bool downloadHelpListAndRunBlock(AfterBlock afterBlock);
    bool isDownloading() const { return m_responseData.has_value(); }

    // The received bytes as the merged help project; nothing when they are no usable envelope.
    TODOList* processReply(const QByteArray& data);

private:
    void finish(QNetworkReply* reply);
    ProtoManager& converter() const;

    QUrl m_serverURL;
    ProtoManager* m_converter = nullptr;
    QPointer<QNetworkAccessManager> m_network;
    std::optional<QByteArray> m_responseData;
    AfterBlock m_afterBlock;
};
