#pragma once

#include "exchange/ProjectTemplate.h"
#include "exchange/QuadrantTemplate.h"
#include "sync/SyncError.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QXRestManager;
class TODOList;

// The one template service of the process: the quadrant templates shipped with the program, read
// once when the service is made, and the project templates kept on the sync server, whose list it
// caches. Server calls go through the REST client's session; main thread only.
class TemplateManager : public QObject
{
    Q_OBJECT
public:
    using TemplatesSuccess = std::function<void(const QList<ProjectTemplate>& templates)>;
    using TemplateSuccess = std::function<void(const ProjectTemplate& added)>;
    using ProjectSuccess = std::function<void(TODOList* project)>;

    static TemplateManager& sharedInstance();
    // The program uses sharedInstance(), on the shared REST client; tests make their own.
    explicit TemplateManager(QXRestManager* restManager = nullptr, QObject* parent = nullptr);

    // In the order of the file.
    const QList<QuadrantTemplate>& getQuadrantTemplates() const { return m_quadrantTemplates; }
    // The templates of a JSON array; an empty list (and a warning) for anything else.
    static QList<QuadrantTemplate> quadrantTemplatesFromJSON(const QByteArray& json);

    // The server's templates as of the last successful list, absent before the first one.
    const std::optional<QList<ProjectTemplate>>& projectTemplates() const { return m_projectTemplates; }

    // Sends a project envelope as a new template. Notes are left out when null. False, and no
    // callback, when syncing is not possible or the upload file cannot be written.
    bool uploadTemplate(const QByteArray& data, const QString& name, const QString& notes, TemplateSuccess success,
                        SyncFailure error);
    // Asks the server for its templates and returns the cached list at once. Without a way to
    // sync, failure gets nothing at once.
    std::optional<QList<ProjectTemplate>> getProjectTemplates(TemplatesSuccess success, SyncFailure failure);
    bool deleteTemplate(const ProjectTemplate& projectTemplate, std::function<void()> success, SyncFailure error);
    // A new project from the template, its dates counted from the starting day (none: the
    // server's choice). Success gets nothing when the reply holds no usable project.
    bool instantiateTemplate(const ProjectTemplate& projectTemplate, const std::optional<QDateTime>& startingDate,
                             ProjectSuccess success, SyncFailure error);

    // The file name an upload gives the envelope: the cleaned name with ".qxgrid".
    static QString uploadFileName(const QString& templateName);

private:
    QXRestManager& rest() const;

    QPointer<QXRestManager> m_restManager;
    QList<QuadrantTemplate> m_quadrantTemplates;
    std::optional<QList<ProjectTemplate>> m_projectTemplates;
};
