/*
 * Finds the signed-in user's own projects that have long gone unchanged and offers to archive them
 * all at once. recommendArchivingProjects passes the context's projects through inactiveProjects
 * and acts on the answer to its alert. Its manual flag decides whether a stored refusal counts and
 * whether an empty result is reported.
 */
#include "ui/lists/ProjectArchiveAdvice.h"

#include "model/TODOList.h"
#include "model/Utils.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "platform/widgets/AlertPresenter.h"
#include "ui/lists/DataHelper.h"
#include "ui/lists/ProjectArchive.h"

#include <algorithm>

QList<TODOList*> ProjectArchiveAdvice::inactiveProjects(const QList<TODOList*>& active, const QString& email,
                                                        const QDateTime& now)
{
    QList<TODOList*> byAge = active;
    // Oldest first, so that when more than kMostListed qualify, those unchanged the longest are
    // listed. Equal timestamps keep their given order.
    std::stable_sort(byAge.begin(), byAge.end(),
                     [](const TODOList* a, const TODOList* b) { return a->timestamp() < b->timestamp(); });
    QList<TODOList*> inactive;
    for (TODOList* project : byAge) {
        if (inactive.size() == kMostListed)
            break;
        // Archiving affects everybody in a project, so only projects the user created are
        // proposed.
        if (project->isArchived() || project->creatorUsername() != email)
            continue;
        const QDateTime changed = QDateTime::fromSecsSinceEpoch(project->timestamp());
        // The limit is inclusive: a project changed exactly kInactiveDays ago counts as inactive.
        if (Utils::daysBetweenDate(changed, now) >= kInactiveDays)
            inactive.append(project);
    }
    return inactive;
}

void ProjectArchiveAdvice::recommendArchivingProjects(bool manual)
{
    // A stored "don't ask again" silences only the automatic advice, not a request by the user.
    if (!manual && m_services.defaults->boolValue(kNoRecommendArchiveProjects))
        return;
    const QString email = m_services.signedInEmail ? m_services.signedInEmail() : QString();
    // An empty address would match projects that have no creator name, so nothing is proposed
    // without one.
    if (email.isEmpty())
        return;
    const Clock& clock = m_services.clock ? *m_services.clock : Clock::system();
    const QList<TODOList*> inactive =
        inactiveProjects(DataHelper::getTODOLists(m_services.context), email, clock.now());

    if (inactive.isEmpty()) {
        if (!manual)
            return;
        Alert alert;
        alert.message = QStringLiteral("No inactive projects");
        alert.informativeText = QStringLiteral("You do not have inactive projects. A project becomes inactive once its "
                                               "content has not changed in %1 days.")
                                    .arg(kInactiveDays);
        m_services.alerts->runModal(alert);
        return;
    }

    QString text = QStringLiteral("Do you want to archive the following projects that have been inactive for a while?"
                                  "\n\n(Note that you would be archiving these projects for everyone, not just "
                                  "yourself).To see archived projects, right-click on the project list and look for "
                                  "an option titled 'Toggle showing archived projects'.\n\nThese are your %1 inactive "
                                  "projects: \n")
                       .arg(inactive.size());
    for (const TODOList* project : inactive)
        text += QStringLiteral("\n\t• ") + project->name();
    text += QStringLiteral("\n\nArchive these projects now?");

    Alert alert;
    alert.message = QStringLiteral("Archive inactive projects?");
    alert.informativeText = text;
    // The order matters: the switch below knows the answers only by position, the second archiving
    // and the third storing the refusal.
    alert.buttons = {QStringLiteral("No"), QStringLiteral("Yes"), QStringLiteral("No, don't ask again")};
    switch (m_services.alerts->runModal(alert)) {
    case AlertPresenter::kSecondButton:
        for (TODOList* project : inactive)
            ProjectArchive::archiveProject(project);
        break;
    case AlertPresenter::kThirdButton:
        m_services.defaults->setValue(kNoRecommendArchiveProjects, true);
        break;
    // A plain "No" stores nothing, so the advice can come again.
    default:
        break;
    }
}
