#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

class AlertPresenter;
class Clock;
class ObjectContext;
class TODOList;
class UserDefaults;

// Advice to archive the user's own projects that have not changed for 30 days: once per run after
// the first click on a project, and whenever the user asks. It lists at most ten of them, the
// longest unchanged first, and archives them for everybody when the user agrees; the user can turn
// the unasked advice off for good.
class ProjectArchiveAdvice
{
public:
    static inline const QString kNoRecommendArchiveProjects = QStringLiteral("NO_RECOMMEND_ARCHIVE_PROJECTS");
    static constexpr int kInactiveDays = 30;
    static constexpr int kMostListed = 10;

    struct Services
    {
        ObjectContext* context = nullptr;
        UserDefaults* defaults = nullptr;
        AlertPresenter* alerts = nullptr;
        const Clock* clock = nullptr; // the system clock when none is given
        // The signed-in user's e-mail; empty while nobody is signed in.
        std::function<QString()> signedInEmail;
    };

    explicit ProjectArchiveAdvice(Services services) : m_services(std::move(services)) {}

    // `manual`: the user asked, so the advice also comes when turned off and says when there is
    // nothing to archive.
    void recommendArchivingProjects(bool manual);

    // The user's projects among `active` that are not archived and unchanged for 30 days or more
    // (a project without a timestamp counts as unchanged since 1970), longest unchanged first, at
    // most ten.
    static QList<TODOList*> inactiveProjects(const QList<TODOList*>& active, const QString& email, const QDateTime& now);

private:
    Services m_services;
};
