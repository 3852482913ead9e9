/*
 * Holds the state of the save-as-template sheet and turns it into upload data. setProject copies
 * the name, notes and due days out of the project and may ask for its members; the window then
 * edits those copies. uploadToServer has makeDataFromTemplate merge them into a converted copy of
 * the project, and the upload's callbacks update the message and flags, emit changed and finally
 * end the sheet through the host. Code 1 means uploaded, 0 cancelled.
 */
#include "exchange/SaveProjectTemplateWindowController.h"

#include "exchange/ProtoManager.h"
#include "exchange/TemplateManager.h"
#include "exchange/proto/AlllistsBuilder.h"
#include "exchange/proto/TodolistBuilder.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"

#include <QDebug>
#include <QTimer>

#include <algorithm>

namespace {

constexpr qint64 kSecondsPerDay = 24 * 3600;

QDateTime localMidnight(const QDateTime& moment)
{
    return QDateTime(moment.toLocalTime().date(), QTime(0, 0), Qt::LocalTime);
}

// Wire dates are the signed seconds since 1970.
qint64 signedSeconds(uint64_t wire)
{
    return qint64(wire);
}

} // namespace

SaveProjectTemplateWindowController::SaveProjectTemplateWindowController(Host* host, QObject* parent)
    : QObject(parent), m_host(host)
{
}

TemplateManager& SaveProjectTemplateWindowController::templates() const
{
    // The manager is held by a QPointer, so the shared instance takes over again if the one that
    // was set is destroyed.
    return m_templateManager ? *m_templateManager : TemplateManager::sharedInstance();
}

ProtoManager& SaveProjectTemplateWindowController::converter() const
{
    return m_converter ? *m_converter : ProtoManager::sharedInstance();
}

void SaveProjectTemplateWindowController::setMessage(const QString& message)
{
    m_message = message;
    Q_EMIT changed();
}

QString SaveProjectTemplateWindowController::ownersSwitchTitle() const
{
    return QStringLiteral("Include %1 project members in template").arg(m_owners.size());
}

QDateTime SaveProjectTemplateWindowController::templateCreationDate() const
{
    // A stored day below 1 counts as not set. Cutting to local midnight matters because whole days
    // are counted from here.
    if (m_project && m_project->templateCreationDate() >= 1)
        return localMidnight(QDateTime::fromSecsSinceEpoch(qint64(m_project->templateCreationDate())));
    return localMidnight(QDateTime::currentDateTime());
}

void SaveProjectTemplateWindowController::setProject(TODOList* project)
{
    m_message = QString();
    m_project = project;
    m_name = project ? project->name() : QString();
    m_notes = project ? project->qx_notes() : QString();
    m_rows.clear();
    m_owners.clear();
    if (project) {
        const QDateTime base = templateCreationDate();
        for (TODOItem* item : project->contains()) {
            DueDateRow row{item->id_(), item->name(), std::nullopt, std::nullopt};
            const QDateTime due = item->dueDate();
            if (due.isValid()) {
                // Division drops the time of day: a base of Monday 00:00 and a due date of
                // Wednesday 15:30 are 228600 seconds apart, and 228600 / 86400 gives 2. A due date
                // before the base day becomes day 0.
                row.days = std::max<qint64>(0, base.secsTo(due) / kSecondsPerDay);
                row.hour = due;
            }
            m_rows.append(row);
        }
    }
    sortRows();
    Q_EMIT changed();

    if (project && m_ownersFetcher) {
        m_busy = true;
        // The members may arrive after the sheet is gone, so both callbacks check this guarded
        // pointer before touching any state.
        const QPointer<SaveProjectTemplateWindowController> self(this);
        m_ownersFetcher(
            project,
            [self](const QList<ProjectMember>& members) {
                if (!self)
                    return;
                self->m_owners = members;
                self->m_busy = false;
                Q_EMIT self->changed();
            },
            [self] {
                if (!self)
                    return;
                self->m_owners.clear();
                self->m_busy = false;
                Q_EMIT self->changed();
            });
    }
}

void SaveProjectTemplateWindowController::sortRows()
{
    // Days are never negative, so -1 puts undated rows behind day 0: 3, none, 0 becomes 3, 0,
    // none. The stable sort keeps rows of the same day in their previous order.
    std::stable_sort(m_rows.begin(), m_rows.end(), [](const DueDateRow& a, const DueDateRow& b) {
        return a.days.value_or(-1) > b.days.value_or(-1);
    });
}

QByteArray SaveProjectTemplateWindowController::makeDataFromTemplate()
{
    if (!m_project)
        return {};
    // The rows are sorted by day while the items below go out in index order, so the two are
    // matched by local id.
    QHash<qint64, DueDateRow> rowsByID;
    for (const DueDateRow& row : m_rows)
        rowsByID.insert(row.id, row);

    // The items that are not in the trash, in index order.
    QList<TODOItem*> items = m_project->contains();
    items.removeIf([](TODOItem* item) { return item->isDeleted() || item->state() >= 2; });
    std::stable_sort(items.begin(), items.end(),
                     [](TODOItem* a, TODOItem* b) { return a->index() < b->index(); });
    // From here on only the builder's converted data is changed, not the project's items.
    TodolistBuilder project(converter().makeDataForList(m_project, items, false));

    const qint64 base = templateCreationDate().toSecsSinceEpoch();
    for (auto& item : *project->mutable_todoitems()) {
        if (m_markAllAsIncomplete) {
            item.set_state(0);
            item.set_completionpercentage(0);
            item.clear_completiondate();
            item.clear_completedbyusername();
        }
        const auto row = rowsByID.constFind(item.idd());
        if (row != rowsByID.constEnd() && row->days) {
            // A row with a day but no time is due at 17:00.
            const QTime time = row->hour ? row->hour->toLocalTime().time() : QTime(17, 0);
            // Day 2 at 15:30 gives 2 * 86400 + 15 * 3600 + 30 * 60 = 228600. Seconds of the
            // original time are dropped.
            const qint64 due = *row->days * kSecondsPerDay + time.hour() * 3600 + time.minute() * 60;
            // The shift must be signed, as it is usually far below zero. With a due date of
            // 1000000 moved to 228600 it is -771400, so a start of 996400 becomes 225000, still
            // one hour before. It has to be computed before the new due date is set.
            const qint64 shift = due - signedSeconds(item.duedate());
            item.set_duedate(uint64_t(due));
            // Start and until keep their distance to the due date.
            if (item.has_startdate() && item.startdate() != 0)
                item.set_startdate(uint64_t(signedSeconds(item.startdate()) + shift));
            if (item.has_untildate() && item.untildate() != 0)
                item.set_untildate(uint64_t(signedSeconds(item.untildate()) + shift));
        } else {
            // Without a due day there is nothing to anchor the other dates to, so start, until and
            // the repeat frequency go as well.
            item.clear_duedate();
            item.clear_startdate();
            item.clear_untildate();
            item.clear_frequency();
        }
        // The item drops its server id, version and editors but keeps its local idd.
        item.set_serverid(0);
        item.clear_editedby();
        item.clear_resourceuri();
        item.clear_editedbydevice();
        item.set_versionid(0);
        item.clear_boxfolderid();
        item.clear_creatorusername();
        item.clear_editedbyusername();
        if (!m_saveOwners) {
            item.clear_owner();
            item.clear_ownerusername();
        }
    }

    // A template is handed to other people: none of the project's own server identity goes along.
    project->clear_password();
    project->clear_owner();
    project->clear_creatorusername();
    project->clear_editedby();
    project->clear_editedbyusername();
    project->clear_editedbydevice();
    project->clear_idd();
    project->clear_versionid();
    project->clear_resourceuri();
    project->set_name(m_name.toStdString());
    project->set_notes(m_notes.toStdString());
    // This records the base day that the day counts were taken from; the item dates themselves
    // start at 0.
    project->set_templatecreationdate(uint64_t(base));
    // The converted project may already carry template owners, so the list is emptied before the
    // sheet's members are added.
    project->clear_templateowners();
    if (m_saveOwners) {
        for (const ProjectMember& member : m_owners)
            project->add_templateowners(member.resourceURI.toStdString());
    }

    AlllistsBuilder envelope;
    envelope.addTodolist(project.build());
    return envelope.build().data();
}

void SaveProjectTemplateWindowController::uploadToServer()
{
    qInfo() << "Will upload template to server";
    const QByteArray data = makeDataFromTemplate();
    const QPointer<SaveProjectTemplateWindowController> self(this);
    // The result only tells whether the upload began; its outcome comes through one of the
    // callbacks. A false result leaves the controls enabled and shows the login message.
    const bool started = templates().uploadTemplate(
        data, m_name, m_notes,
        [self](const ProjectTemplate&) {
            if (!self)
                return;
            self->m_busy = false;
            self->setMessage(QStringLiteral("Succeeded"));
            // The controls stay locked while "Succeeded" is shown, until the delay is over. With
            // the controller as context, the timer does not fire once it is destroyed.
            QTimer::singleShot(self->m_closeDelayMs, self, [self] {
                self->m_controlsEnabled = true;
                self->closeWithCode(1);
            });
        },
        [self](const std::optional<SyncError>&) {
            if (!self)
                return;
            // After an error the sheet stays open and usable, so the user can save again.
            self->m_controlsEnabled = true;
            self->m_busy = false;
            self->setMessage(QStringLiteral("Error while uploading template"));
        });
    if (started) {
        m_controlsEnabled = false;
        m_busy = true;
        setMessage(QStringLiteral("Uploading..."));
    } else {
        setMessage(QStringLiteral("Problem uploading. Please login"));
    }
}

void SaveProjectTemplateWindowController::cancel()
{
    closeWithCode(0);
}

void SaveProjectTemplateWindowController::closeWithCode(int code)
{
    if (m_host)
        m_host->endSheet(code);
}

void SaveProjectTemplateWindowController::clearAllDates()
{
    // With no days left, makeDataFromTemplate strips the dates from every item.
    for (DueDateRow& row : m_rows) {
        row.days.reset();
        row.hour.reset();
    }
    sortRows();
    Q_EMIT changed();
}

bool SaveProjectTemplateWindowController::validate()
{
    // Trimming is for the test only; the name is uploaded as typed. uploadToServer does not repeat
    // this check, so callers ask first.
    if (m_name.trimmed().isEmpty()) {
        setMessage(QStringLiteral("Name cannot be empty"));
        return false;
    }
    return true;
}
