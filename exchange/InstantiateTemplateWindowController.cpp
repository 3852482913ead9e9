/*
 * Runs the template sheet without touching widgets: it holds the template list, selection,
 * starting day, message and busy state, and emits changed when they are to be shown again. User
 * actions become requests to the TemplateManager, whose callbacks update the state; the Host is
 * asked to confirm, close and select. Flags set before setMessage or setTemplates are shown by the
 * signal these emit. Apart from that, instantiateFromData makes a project from template bytes by
 * moving its dates to the starting day and merging it through the ProtoManager.
 */
#include "exchange/InstantiateTemplateWindowController.h"

#include "exchange/ProtoManager.h"
#include "exchange/TemplateManager.h"
#include "exchange/proto/AlllistsBuilder.h"
#include "exchange/proto/TodolistBuilder.h"
#include "exchange/proto/TransferMessageError.h"
#include "model/OnboardingAnnouncement.h"
#include "model/TODOList.h"

#include <QDebug>
#include <QFile>
#include <QTimer>

#include <algorithm>

InstantiateTemplateWindowController::InstantiateTemplateWindowController(Host* host, QObject* parent)
    : QObject(parent), m_host(host), m_startingDate(today())
{
}

// Both delays start when the project has been created, not one after the other.
void InstantiateTemplateWindowController::setDelays(int closeMilliseconds, int selectMilliseconds)
{
    m_closeDelayMs = closeMilliseconds;
    m_selectDelayMs = selectMilliseconds;
}

TemplateManager& InstantiateTemplateWindowController::manager() const
{
    return m_templateManager ? *m_templateManager : TemplateManager::sharedInstance();
}

ProtoManager& InstantiateTemplateWindowController::converter() const
{
    return m_converter ? *m_converter : ProtoManager::sharedInstance();
}

QDateTime InstantiateTemplateWindowController::today()
{
    // Local midnight, the same form the dialog's date field delivers; instantiateFromData uses it
    // as the offset for dates.
    return QDateTime(QDate::currentDate(), QTime(0, 0), Qt::LocalTime);
}

void InstantiateTemplateWindowController::setMessage(const QString& message)
{
    m_message = message;
    Q_EMIT changed();
}

void InstantiateTemplateWindowController::setTemplates(const std::optional<QList<ProjectTemplate>>& templates)
{
    // A missing cache is shown as an empty list. The selected index counts in the sorted order,
    // and templates of equal time keep the order they came in.
    m_templates = templates.value_or(QList<ProjectTemplate>());
    // Newest first.
    std::stable_sort(m_templates.begin(), m_templates.end(),
                     [](const ProjectTemplate& a, const ProjectTemplate& b) { return a.timestamp > b.timestamp; });
    Q_EMIT changed();
}

// An index outside the list, such as -1 for an empty one, gives null, and the callers then do
// nothing.
const ProjectTemplate* InstantiateTemplateWindowController::selectedTemplate() const
{
    if (m_selectedIndex < 0 || m_selectedIndex >= m_templates.size())
        return nullptr;
    return &m_templates.at(m_selectedIndex);
}

void InstantiateTemplateWindowController::windowDidLoad()
{
    // Set without a signal, since refresh ends in setTemplates, which emits changed for all of it.
    m_message = QString();
    m_startingDate = today();
    m_busy = false;
    refresh();
}

// Fills the list twice: at once with what the manager has cached, then with the answer to the
// request. After a failure the cached list stays, with a message.
void InstantiateTemplateWindowController::refresh()
{
    m_busy = true;
    // The answer can come after the window is gone; the QPointer is null then and the callback
    // does nothing.
    const QPointer<InstantiateTemplateWindowController> self(this);
    const std::optional<QList<ProjectTemplate>> cached = manager().getProjectTemplates(
        [self](const QList<ProjectTemplate>& templates) {
            if (!self)
                return;
            self->m_busy = false;
            self->setTemplates(templates);
        },
        [self](const std::optional<SyncError>&) {
            if (!self)
                return;
            self->m_busy = false;
            self->setMessage(QStringLiteral("Failed when reloading templates"));
        });
    setTemplates(cached);
}

bool InstantiateTemplateWindowController::userWantsToDelete(const ProjectTemplate& projectTemplate)
{
    const QString text = QStringLiteral("Are you sure you want to delete template '%1'? Deleted templates "
                                        "cannot be recovered.")
                             .arg(projectTemplate.name);
    // Without a host nobody can agree, so nothing is deleted.
    return m_host && m_host->confirmDelete(text);
}

void InstantiateTemplateWindowController::deleteSelectedTemplate()
{
    const ProjectTemplate* selected = selectedTemplate();
    if (!selected || !userWantsToDelete(*selected))
        return;
    const QPointer<InstantiateTemplateWindowController> self(this);
    const bool started = manager().deleteTemplate(
        *selected,
        [self] {
            if (!self)
                return;
            self->setMessage(QStringLiteral("Deleted"));
            // refresh sets the busy flag again, so it is not cleared here; the reload's answer
            // does that.
            self->refresh();
            self->m_controlsEnabled = true;
            Q_EMIT self->changed();
        },
        [self](const std::optional<SyncError>&) {
            if (!self)
                return;
            self->m_busy = false;
            self->m_controlsEnabled = true;
            self->setMessage(QStringLiteral("Error deleting template"));
        });
    if (started) {
        m_busy = true;
        m_controlsEnabled = false;
        Q_EMIT changed();
    } else {
        setMessage(QStringLiteral("We cannot delete the template at this time. Please check your connectivity and "
                                  "make sure you are signed in."));
    }
}

void InstantiateTemplateWindowController::newFromSelected()
{
    const ProjectTemplate* selected = selectedTemplate();
    if (!selected)
        return;
    const QPointer<InstantiateTemplateWindowController> self(this);
    const bool started = manager().instantiateTemplate(
        *selected, m_startingDate,
        [self](TODOList* project) {
            if (!self)
                return;
            self->m_busy = false;
            self->setMessage(QStringLiteral("Succeeded. Your project should sync soon"));
            // The controls stay disabled until the sheet closes, so no second project can be
            // started from it meanwhile; they are enabled again for its next showing. With the
            // controller as context, both timers lapse if it is destroyed first.
            QTimer::singleShot(self->m_closeDelayMs, self, [self] {
                self->m_controlsEnabled = true;
                self->closeWithCode(1);
            });
            // The ID is copied now, so the timer does not need the project object later. Without a
            // project the host gets no ID.
            const std::optional<qint64> projectID = project ? std::optional<qint64>(project->id_()) : std::nullopt;
            QTimer::singleShot(self->m_selectDelayMs, self, [self, projectID] {
                if (self->m_host)
                    self->m_host->selectProjectWithID(projectID);
            });
        },
        [self](const std::optional<SyncError>& error) {
            if (!self)
                return;
            qWarning().noquote() << QStringLiteral("Error when instantiating template: %1")
                                        .arg(error ? error->description : QString());
            self->m_busy = false;
            self->m_controlsEnabled = true;
            self->setMessage(QStringLiteral("Error when instantiating template."));
        });
    if (started) {
        m_busy = true;
        m_controlsEnabled = false;
        setMessage(QStringLiteral("Instantiating template"));
        announceOnboardingStep(OnboardingStepID::kProjectCreated, this);
    } else {
        setMessage(QStringLiteral("Cannot instantiate template at this time. Check that you are online"));
    }
}

void InstantiateTemplateWindowController::cancel()
{
    // 0 and 1 are the values of QDialog::Rejected and QDialog::Accepted; the dialog passes them to
    // done().
    closeWithCode(0);
}

void InstantiateTemplateWindowController::closeWithCode(int code)
{
    if (m_host)
        m_host->endSheet(code);
}

TODOList* InstantiateTemplateWindowController::instantiateFromURL(const QUrl& url)
{
    QFile file(url.toLocalFile());
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    return instantiateFromData(file.readAll());
}

TODOList* InstantiateTemplateWindowController::instantiateFromData(const QByteArray& data)
{
    Alllists envelope;
    try {
        envelope = Alllists::parseFromData(data);
    } catch (const TransferMessageError& error) {
        qWarning() << "The template is no project envelope:" << error.what();
        return nullptr;
    }
    if (envelope->todolist_size() == 0)
        return nullptr;

    // The template's dates are seconds from day 0 at 00:00: the starting day moves them.
    const qint64 offset = m_startingDate.toMSecsSinceEpoch() / 1000;
    TodolistBuilder project(envelope.todolistAtIndex(0));
    // Unsigned on the wire but added as signed, so starting days before 1970, with a negative
    // offset, work too. With an offset of 1704067200 (1 January 2024, 00:00 UTC) 172800 becomes
    // 1704240000, two days later.
    const auto shifted = [offset](uint64_t wire) { return uint64_t(qint64(wire) + offset); };
    for (auto& item : *project->mutable_todoitems()) {
        // A stored 0 is left alone; shifted, it would turn into the starting day.
        if (item.has_duedate() && item.duedate() != 0)
            item.set_duedate(shifted(item.duedate()));
        if (item.has_startdate() && item.startdate() != 0)
            item.set_startdate(shifted(item.startdate()));
        if (item.has_untildate() && item.untildate() != 0)
            item.set_untildate(shifted(item.untildate()));
    }
    AlllistsBuilder only;
    only.addTodolist(project.build());

    TODOList* created = nullptr;
    // created is returned right after this call, so merge has to call back before it returns. An
    // empty result leaves it null.
    converter().merge(only.build(), true, false, false, [&created](const QList<TODOList*>& merged) {
        if (!merged.isEmpty())
            created = merged.first();
    });
    return created;
}
