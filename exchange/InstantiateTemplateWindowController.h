#pragma once

#include "exchange/TemplateManager.h"
#include "exchange/ProjectTemplate.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <optional>

class ProtoManager;
class TODOList;

// The sheet on the main window that lists the server's project templates (newest first), deletes
// one or makes a new project from one for a starting day. The window itself is the host's; this
// class holds its state and logic. It also makes projects from template bytes held locally.
class InstantiateTemplateWindowController : public QObject
{
    Q_OBJECT
public:
    // What the sheet asks of its window and of the main window.
    class Host
    {
    public:
        virtual ~Host() = default;
        // The alert "Delete template?"; true for "Yes".
        virtual bool confirmDelete(const QString& informativeText) = 0;
        virtual void endSheet(int code) = 0;
        // The main window selects the project with this server id (none: no project was reported).
        virtual void selectProjectWithID(std::optional<qint64> projectID) = 0;
    };


    explicit InstantiateTemplateWindowController(Host* host = nullptr, QObject* parent = nullptr);

    void setTemplateManager(TemplateManager* manager) { m_templateManager = manager; }
    void setConverter(ProtoManager* converter) { m_converter = converter; }
    // The delays after a successful instantiation before the sheet closes and before the main
    // window selects the new project.
    void setDelays(int closeMilliseconds, int selectMilliseconds);

    // What the window does when it is loaded.
    void windowDidLoad();

    const QList<ProjectTemplate>& templates() const { return m_templates; }
    void setSelectedIndex(int index) { m_selectedIndex = index; }
    QDateTime startingDate() const { return m_startingDate; }
    void setStartingDate(const QDateTime& date) { m_startingDate = date; }
    QString message() const { return m_message; }
    bool controlsEnabled() const { return m_controlsEnabled; }
    bool isBusy() const { return m_busy; }

    void refresh();
    void newFromSelected();
    void deleteSelectedTemplate();
    void cancel();
    bool userWantsToDelete(const ProjectTemplate& projectTemplate);
    void closeWithCode(int code);
    // The current day at local midnight.
    static QDateTime today();

    // A new project of the user's own from template bytes, its dates moved to the starting day;
    // nothing when the bytes are no envelope or hold no project.
    TODOList* instantiateFromData(const QByteArray& data);
    TODOList* instantiateFromURL(const QUrl& url);

Q_SIGNALS:
    void changed();

private:
    void setMessage(const QString& message);
    void setTemplates(const std::optional<QList<ProjectTemplate>>& templates);
    const ProjectTemplate* selectedTemplate() const;
    TemplateManager& manager() const;
    ProtoManager& converter() const;

    Host* m_host;
    QPointer<TemplateManager> m_templateManager;
    ProtoManager* m_converter = nullptr;
    int m_closeDelayMs = 1000;
    int m_selectDelayMs = 5000;

    QList<ProjectTemplate> m_templates;
    int m_selectedIndex = 0;
    QDateTime m_startingDate;
    QString m_message;
    bool m_controlsEnabled = true;
    bool m_busy = false;
};
