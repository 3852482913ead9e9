/*
 * Serves two kinds of templates: quadrant templates parsed from a built-in resource in the
 * constructor, and project templates that live on the server. Uploads, lists and deletions are
 * asynchronous, and their replies update the cached project list before the caller's success
 * callback runs, so the callback already sees the new state. Uploads build their own multipart
 * request, while lists and deletions use the REST client's GET and DELETE. These three check
 * canInstantSync() first; instantiation is handed over to the REST client whole.
 */
#include "exchange/TemplateManager.h"

#include "model/Utils.h"
#include "platform/ObjectMapper.h"
#include "platform/PrivateFolder.h"
#include "sync/QXRestManager.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryFile>

#include <mutex>

// Stands outside the namespaces because Q_INIT_RESOURCE declares a function and cannot be used
// inside one.
static void registerTemplateResources()
{
    Q_INIT_RESOURCE(templates);
}

namespace {

const QString kQuadrantTemplatesResource = QStringLiteral(":/quexel/templates/templates.json");
const QString kTemplatePath = QStringLiteral("template/");
// An upload that gets no reply in this time fails.
constexpr int kUploadTimeoutMs = 120000;

// A null file name leaves the parameter out, an empty one still writes it. "content" with
// "a.qxgrid" gives: form-data; name="content"; filename="a.qxgrid".
QByteArray formDisposition(const QByteArray& name, const QByteArray& fileName = {})
{
    QByteArray disposition = "form-data; name=\"" + name + '"';
    if (!fileName.isNull())
        disposition += "; filename=\"" + fileName + '"';
    return disposition;
}

QHttpPart textPart(const QByteArray& name, const QString& text)
{
    QHttpPart part;
    part.setRawHeader("Content-Disposition", formDisposition(name));
    part.setBody(text.toUtf8());
    return part;
}

// Lets callers pass an empty failure callback: the REST client always gets a callable, and the
// test happens when the error arrives.
RestSession::Failure forwarding(const SyncFailure& failure)
{
    return [failure](const SyncError& error) {
        if (failure)
            failure(error);
    };
}

} // namespace

TemplateManager& TemplateManager::sharedInstance()
{
    static TemplateManager instance;
    return instance;
}

TemplateManager::TemplateManager(QXRestManager* restManager, QObject* parent)
    : QObject(parent), m_restManager(restManager)
{
    // The resource has to be registered before the file below can be opened; the flag keeps this
    // to one time however many managers are made.
    static std::once_flag resources;
    std::call_once(resources, registerTemplateResources);
    QFile file(kQuadrantTemplatesResource);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "The quadrant templates are missing:" << kQuadrantTemplatesResource;
        return;
    }
    m_quadrantTemplates = quadrantTemplatesFromJSON(file.readAll());
}

QList<QuadrantTemplate> TemplateManager::quadrantTemplatesFromJSON(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // A parse error leaves a null document, which is no array either, so this one test covers
    // broken JSON and JSON of another shape.
    if (!document.isArray()) {
        qWarning() << "The quadrant templates are no JSON array:" << error.errorString();
        return {};
    }
    const ObjectMapping mapping = QuadrantTemplate::defaultMapping();
    QList<QuadrantTemplate> templates;
    for (const QJsonValue& element : document.array()) {
        // Elements that are not objects are skipped, and the others keep their order.
        if (element.isObject())
            templates.append(QuadrantTemplate::fromRecord(ObjectMapper::readRecord(element.toObject(), mapping)));
    }
    return templates;
}

QXRestManager& TemplateManager::rest() const
{
    // Looked up on each call: the pointer is null when no client was given and also once the given
    // one is destroyed, and the shared client then takes over.
    return m_restManager ? *m_restManager : QXRestManager::sharedInstance();
}

QString TemplateManager::uploadFileName(const QString& templateName)
{
    return Utils::sanitizeFileNameString(templateName) + QStringLiteral(".qxgrid");
}

bool TemplateManager::uploadTemplate(const QByteArray& data, const QString& name, const QString& notes,
                                     TemplateSuccess success, SyncFailure error)
{
    if (!rest().canInstantSync())
        return false;

    // The envelope is sent from a file that only this user can read, in the program's own
    // temporary folder; the file goes when the request is over (with the form that owns it).
    auto file = std::make_unique<QTemporaryFile>(
        QDir(PrivateFolder::temporaryFolder()).filePath(QStringLiteral("template-XXXXXX.qxgrid")));
    // The flush brings write errors out before anything is sent. The seek is needed because the
    // body is read from the file's current position, which is at the end after writing.
    if (!file->open() || file->write(data) != data.size() || !file->flush() || !file->seek(0)) {
        qWarning() << "Cannot write the template file" << file->fileName() << file->errorString();
        return false;
    }

    auto* form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    form->append(textPart("name", name));
    // An empty but non-null text is still sent as an empty field.
    if (!notes.isNull())
        form->append(textPart("notes", notes));
    QHttpPart content;
    content.setRawHeader("Content-Disposition", formDisposition("content", uploadFileName(name).toUtf8()));
    content.setRawHeader("Content-Type", "application/octet-stream");
    // setBodyDevice() does not take ownership, so the file must stay open and alive until the
    // request is over; the form becomes its parent on the next line.
    content.setBodyDevice(file.get());
    file.release()->setParent(form);
    form->append(content);

    // Built apart from the API's JSON requests: the session's cookies go with it, the client's
    // default headers don't.
    QNetworkRequest request(rest().manager().urlFor(kTemplatePath + QStringLiteral("?format=json")));
    request.setTransferTimeout(kUploadTimeoutMs);
    QNetworkReply* reply = rest().manager().networkAccess()->post(request, form);
    // Completes the chain of owners: the reply owns the form and the form owns the file, so
    // deleting the reply frees all three.
    form->setParent(reply);

    // With this manager as the context object, the handler is dropped when the manager is
    // destroyed, and neither callback runs.
    connect(reply, &QNetworkReply::finished, this, [this, reply, success, error] {
        reply->deleteLater();
        // The attribute is missing when no HTTP answer came, for example after a timeout, and
        // toInt() then gives 0.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray body = reply->readAll();
        QJsonParseError parse;
        const QJsonDocument document = QJsonDocument::fromJson(body, &parse);
        // Success needs both a 2xx status and a JSON object. A 204 with an empty body therefore
        // counts as a failure, with the description "HTTP 204 for" and the path.
        if (status < 200 || status > 299 || !document.isObject()) {
            SyncError failure;
            failure.domain = SyncError::kNetworkDomain;
            failure.code = int(reply->error());
            failure.httpStatus = status;
            failure.description = status > 0 ? QStringLiteral("HTTP %1 for %2").arg(status).arg(reply->url().path())
                                             : reply->errorString();
            // An error body is passed on only when it parsed as JSON, so the caller can look for
            // details in it.
            if (parse.error == QJsonParseError::NoError)
                failure.body = document;
            if (error)
                error(failure);
            return;
        }
        const ProjectTemplate added = ProjectTemplate::fromJSON(document.object());
        // An upload before the first list creates the cache, which holds just this template until
        // a list replaces it.
        if (!m_projectTemplates)
            m_projectTemplates.emplace();
        m_projectTemplates->append(added);
        if (success)
            success(added);
    });
    return true;
}

std::optional<QList<ProjectTemplate>> TemplateManager::getProjectTemplates(TemplatesSuccess success,
                                                                           SyncFailure failure)
{
    if (!rest().canInstantSync()) {
        // No error value is given here, which tells a caller that no request was made.
        if (failure)
            failure(std::nullopt);
        return m_projectTemplates;
    }
    // The reply may arrive after this manager is gone. The guard then skips the cache, but the
    // caller's callback still runs.
    const QPointer<TemplateManager> self(this);
    rest().manager().GET(
        kTemplatePath, {{QStringLiteral("limit"), QStringLiteral("10000")}},
        [self, success](const QJsonDocument& reply) {
            QList<ProjectTemplate> templates;
            // A reply without an "objects" array reads as an empty list, which replaces the cache
            // as well.
            for (const QJsonValue& object : reply.object().value(QStringLiteral("objects")).toArray()) {
                if (object.isObject())
                    templates.append(ProjectTemplate::fromJSON(object.toObject()));
            }
            if (self)
                self->m_projectTemplates = templates;
            if (success)
                success(templates);
        },
        forwarding(failure));
    // This is the list from before the request; the fresh one comes through the success callback.
    return m_projectTemplates;
}

bool TemplateManager::deleteTemplate(const ProjectTemplate& projectTemplate, std::function<void()> success,
                                     SyncFailure error)
{
    if (!rest().canInstantSync())
        return false;
    const QPointer<TemplateManager> self(this);
    // Copied out because the caller's template may no longer exist when the reply arrives.
    const qint64 id = projectTemplate.id_;
    QNetworkReply* reply = rest().manager().DELETE(
        kTemplatePath + QStringLiteral("%1/").arg(id),
        [self, success, id](const QJsonDocument&) {
            // The entry leaves the cache only after the server has confirmed, so a failed deletion
            // keeps it listed.
            if (self && self->m_projectTemplates)
                self->m_projectTemplates->removeIf([id](const ProjectTemplate& kept) { return kept.id_ == id; });
            if (success)
                success();
        },
        forwarding(error));
    // True means that a request was started, not that the template is deleted.
    return reply != nullptr;
}

bool TemplateManager::instantiateTemplate(const ProjectTemplate& projectTemplate,
                                          const std::optional<QDateTime>& startingDate, ProjectSuccess success,
                                          SyncFailure error)
{
    // The cached template list plays no part here; the result is the REST client's own.
    return rest().instantiateTemplate(projectTemplate.id_, startingDate, std::move(success), std::move(error));
}
