#include "ui/lists/UndeleteProjectViewController.h"

#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/ObjectContext.h"
#include "platform/ObjectHandleLists.h"
#include "platform/Scheduler.h"
#include "platform/widgets/AlertPresenter.h"
#include "ui/lists/RestoreChecklistModel.h"
#include "ui/lists/UndeleteViewController.h"

#include <QDebug>
#include <QEvent>

#include <algorithm>
#include <chrono>

namespace {

constexpr std::chrono::milliseconds kSelectRestoredProjectAfter{1000};

bool isTrashed(const TODOItem* item)
{
    return item->state() == 2 || item->state() == 3;
}

// The server has the project, but the sync has not sent its deletion yet: there it is still live.
bool deletionNotSent(const TODOList* project)
{
    return project->isValidUniID() && project->edited_since() == 1;
}

} // namespace

UndeleteProjectViewController::UndeleteProjectViewController(Services services, QWidget* parent)
    : RestoreSheet(QStringLiteral("undeleteProjects"), QStringLiteral("Deleted projects"), parent),
      m_services(std::move(services))
{
}

QList<TODOList*> UndeleteProjectViewController::projects() const
{
    return objectsOf(m_projects);
}

void UndeleteProjectViewController::loadUndeleteCandidates()
{
    FetchRequest request(TODOList::entityName(), Predicate::key(QStringLiteral("state")) > 0);
    SortDescriptor byName;
    byName.key = QStringLiteral("name");
    request.sortDescriptors = {byName};
    m_projects = handlesTo(m_services.context->fetchObjects<TODOList>(request));
    QStringList texts;
    for (const TODOList* project : std::as_const(m_projects)) {
        const int active = countActiveItems(project);
        texts.append(active > 0 ? project->name() + QStringLiteral(" (%1 items)").arg(active) : project->name());
    }
    qInfo().noquote() << QStringLiteral("%1 projects table view").arg(m_projects.size());
    showCandidates(texts);
}

void UndeleteProjectViewController::clearUndeleteCandidates()
{
    m_projects.clear();
    forgetCandidates();
}

int UndeleteProjectViewController::countActiveItems(const TODOList* project)
{
    const QList<TODOItem*> items = project->contains();
    return int(std::count_if(items.begin(), items.end(), [](const TODOItem* item) { return item->state() == 0; }));
}

int UndeleteProjectViewController::undeleteProject(TODOList* project)
{
    // A deletion the server has not had is taken back: the project and its items keep the identity
    // of their live copies there. Made new, they would be uploaded beside those copies.
    m_services.context->processPendingChanges(); // a deletion still unannounced gets its edit mark
    const bool newToServer = !deletionNotSent(project);
    if (newToServer)
        project->resetIDs();
    project->setState(0);
    int trashed = 0;
    for (TODOItem* item : project->contains()) {
        if (newToServer)
            UndeleteViewController::undeleteItem(item, item->state());
        trashed += isTrashed(item);
    }
    // The project may be deleted again, and its deletion saved, within the delay.
    m_services.scheduler->callAfter(kSelectRestoredProjectAfter, this, [this, restored = ObjectHandle<TODOList>(project)] {
        if (m_services.selectProject && restored && !restored->isDeleted())
            m_services.selectProject(restored);
    });
    return trashed;
}

void UndeleteProjectViewController::undeleteTrashedItemsInProject(TODOList* project)
{
    for (TODOItem* item : project->contains())
        if (isTrashed(item))
            UndeleteViewController::undeleteItem(item, 0);
}

void UndeleteProjectViewController::undeleteAndClose()
{
    // The questions below may make the sheet the active window again: the marks must survive.
    m_undeleting = true;
    const QList<ObjectHandle<TODOList>> projects = m_projects;
    for (int row : checklist()->markedRows()) {
        TODOList* project = projects.value(row);
        if (!project || project->isDeleted()) // deleted for good while the sheet was open
            continue;
        qInfo().noquote() << QStringLiteral("%1: %2").arg(row).arg(project->name());
        const int active = countActiveItems(project);
        const int trashed = undeleteProject(project);
        qInfo().noquote() << QStringLiteral("%1 trashed items remain in '%2'").arg(trashed).arg(project->name());
        if (trashed > 0) {
            Alert alert;
            alert.message = QStringLiteral("%1 items restored in '%2'").arg(active).arg(project->name());
            alert.informativeText = QStringLiteral("There are %1 additional items that can be restored, although they "
                                                   "might be old. Do you want to restore them all? If not, you can later "
                                                   "restore individual ones by using the trash button.")
                                        .arg(trashed);
            alert.buttons = {QStringLiteral("Yes"), QStringLiteral("Not now")};
            if (m_services.alerts->runModal(alert) == AlertPresenter::kFirstButton)
                undeleteTrashedItemsInProject(project);
        }
    }
    closeSheet();
    m_undeleting = false;
}

void UndeleteProjectViewController::clearAll()
{
    Alert alert;
    alert.style = Alert::Style::Critical;
    alert.message = QStringLiteral("Clear projects?");
    alert.informativeText =
        QStringLiteral("Are you sure you want to empty this list of recoverable projects? This operation cannot be undone.");
    alert.buttons = {QStringLiteral("Maybe not"), QStringLiteral("OK")};
    if (m_services.alerts->runModal(alert) != AlertPresenter::kSecondButton)
        return;
    // Nothing is sent for a cleared project: one whose deletion the sync has not sent yet stays
    // until it has, or the server would keep it live.
    m_services.context->processPendingChanges();
    for (TODOList* project : std::as_const(m_projects))
        if (!deletionNotSent(project))
            m_services.context->deleteObject(project);
    loadUndeleteCandidates();
    closeSheet();
}

void UndeleteProjectViewController::closeSheet()
{
    clearUndeleteCandidates();
    done(0);
}

void UndeleteProjectViewController::windowDidBecomeKey()
{
    if (!m_undeleting)
        loadUndeleteCandidates();
}

void UndeleteProjectViewController::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        windowDidBecomeKey();
}
