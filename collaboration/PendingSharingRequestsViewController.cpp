/*
 * Lists invitations to projects and sends the user's answers to the server. reloadAll fills the
 * model that the table shows; cell clicks, the two buttons and acceptRequestWithIdentifier all end
 * in answer. That method marks the row at once, sends the new status and then reloads the list,
 * and after an acceptance it also fetches the project and has the main window select it. Server
 * callbacks can arrive after the panel is gone, so each holds a QPointer and does nothing once
 * that is null.
 */
#include "collaboration/PendingSharingRequestsViewController.h"

#include "collaboration/CollaborationManager.h"
#include "collaboration/IsInitStringValueTransformer.h"
#include "collaboration/MainWindowSelection.h"
#include "collaboration/QXNotificationManager.h"
#include "model/Utils.h"
#include "sync/QXRestManager.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

PendingSharingRequestsViewController::PendingSharingRequestsViewController(CollaborationManager& collaboration,
                                                                           QXRestManager& rest, QWidget* parent)
    : QWidget(parent), m_collaboration(collaboration), m_rest(rest)
{
    setObjectName(QStringLiteral("pendingSharingRequestsPanel"));
    setAccessibleName(tr("Projects shared with you"));

    auto* title = new QLabel(tr("Projects shared with you"), this);
    title->setObjectName(QStringLiteral("pendingSharingRequestsTitle"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);

    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("pendingSharingRequestsTable"));
    m_table->setAccessibleName(tr("Invitations to projects"));
    m_table->setModel(&m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->horizontalHeader()->setSectionResizeMode(SharingRequestTableModel::ProjectColumn, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(SharingRequestTableModel::SourceColumn,
                                                      QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setSectionResizeMode(SharingRequestTableModel::AcceptedColumn,
                                                      QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setSectionResizeMode(SharingRequestTableModel::RejectedColumn,
                                                      QHeaderView::ResizeToContents);
    connect(m_table, &QAbstractItemView::clicked, this, &PendingSharingRequestsViewController::cellClicked);
    // New rows can need wider columns, so the minimum width is worked out again after each model
    // reset.
    connect(&m_model, &QAbstractItemModel::modelReset, this, &PendingSharingRequestsViewController::fitTableToColumns);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("pendingSharingRequestsProgress"));
    m_progress->setAccessibleName(tr("Loading invitations"));
    // A range from 0 to 0 makes the bar a busy indicator without a percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(6);
    m_progress->setMaximumWidth(160);
    m_progress->hide();

    m_rejectButton = new QPushButton(tr("Decline"), this);
    m_rejectButton->setObjectName(QStringLiteral("pendingSharingRequestsDeclineButton"));
    m_rejectButton->setAccessibleName(tr("Decline the selected invitations"));
    connect(m_rejectButton, &QPushButton::clicked, this, &PendingSharingRequestsViewController::rejectSelected);
    m_acceptButton = new QPushButton(tr("Accept"), this);
    m_acceptButton->setObjectName(QStringLiteral("pendingSharingRequestsAcceptButton"));
    m_acceptButton->setAccessibleName(tr("Accept the selected invitations"));
    m_acceptButton->setDefault(true);
    connect(m_acceptButton, &QPushButton::clicked, this, &PendingSharingRequestsViewController::acceptSelected);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_progress);
    buttons->addStretch();
    buttons->addWidget(m_rejectButton);
    buttons->addWidget(m_acceptButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(m_table);
    layout->addLayout(buttons);
    fitTableToColumns();
    resize(460, 240);
}

void PendingSharingRequestsViewController::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The widths come from font metrics, so they are measured again once the base class has
    // handled the new font.
    if (event->type() == QEvent::FontChange)
        fitTableToColumns();
}

// Sets the table's minimum width to the sum of what its columns want plus the frame on both sides,
// so that the answer columns are not pushed out of view.
void PendingSharingRequestsViewController::fitTableToColumns()
{
    // A very long project name is cut rather than widening the panel past the window.
    const int longestProjectColumn = m_table->fontMetrics().averageCharWidth() * 40;
    QHeaderView* header = m_table->horizontalHeader();
    // sizeHintForColumn is protected in QTableView but public in QAbstractItemView, so it is
    // called through the base type.
    const QAbstractItemView* cells = m_table;
    int width = 2 * m_table->frameWidth();
    for (int column = 0; column < SharingRequestTableModel::ColumnCount; ++column) {
        const int wanted = std::max(header->sectionSizeHint(column), cells->sizeHintForColumn(column));
        // Only the project column is capped. With an average character width of 7 pixels the cap
        // is 280, so a name that wants 500 adds 280, while the other columns count in full.
        width += column == SharingRequestTableModel::ProjectColumn ? std::min(wanted, longestProjectColumn) : wanted;
    }
    m_table->setMinimumWidth(width);
}

// Without force, a list that already has rows is not fetched again. Force does not override a
// reload that is under way; in either case the call returns without running the callback.
void PendingSharingRequestsViewController::reloadAll(bool force, Run run)
{
    if (m_reloading || (!force && !m_model.requests().isEmpty()))
        return;
    showProgress();
    m_reloading = true;
    const QPointer<PendingSharingRequestsViewController> self(this);
    m_collaboration.getSharingRequests(
        [self, run](const QList<SharingRequest>& requests) {
            if (!self)
                return;
            self->hideProgress();
            self->m_model.setRequests(requests);
            // The callback runs while m_reloading is still set, so a reloadAll made directly from
            // it is ignored.
            if (run)
                run(requests);
            self->m_reloading = false;
        },
        [self, run](const std::optional<SyncError>&) {
            if (!self)
                return;
            self->hideProgress();
            // A failure is reported to the callback as an empty list, and the rows are removed
            // after it has run.
            if (run)
                run({});
            self->m_model.removeAll();
            self->m_reloading = false;
        });
}

void PendingSharingRequestsViewController::acceptSharingRequest(const SharingRequest& request)
{
    answer(request, SharingRequest::kStatusAccepted);
}

void PendingSharingRequestsViewController::rejectSharingRequest(const SharingRequest& request)
{
    answer(request, SharingRequest::kStatusRejected);
}

// Takes the request by value because callers pass elements of the model's own list, which
// setStatus is about to change. The untouched copy also serves to find the row again when the
// server refuses.
void PendingSharingRequestsViewController::answer(SharingRequest request, const QString& status)
{
    SharingRequest answered = request;
    answered.status = status;
    // The row shows the answer before the server confirms it. Its status is then no longer "init",
    // so cellClicked ignores further clicks on it.
    m_model.setStatus(request, status);
    showProgress();
    const QPointer<PendingSharingRequestsViewController> self(this);
    m_collaboration.putSharingRequest(
        answered,
        [self, answered](const SharingRequest&) {
            if (!self)
                return;
            // The decision rests on the status that was sent, not on the request that the server
            // returns.
            if (answered.status == SharingRequest::kStatusAccepted) {
                qInfo("Accepted succesfully");
                self->downloadProjectForSharingRequest(answered);
            } else {
                qInfo("Declined succesfully");
            }
            self->hideProgress();
            // The reload has to be forced, since the list still holds rows and a plain call would
            // return at once.
            self->reloadAll(true);
            if (self->m_notifications)
                self->m_notifications->removeNotificationForSharingRequest(answered);
        },
        [self, request](const std::optional<SyncError>&) {
            if (!self)
                return;
            // The row shows the server's view again.
            self->m_model.setStatus(request, SharingRequest::kStatusInit);
            self->hideProgress();
            self->reloadAll(true);
        });
}

// A row outside the list, such as -1 for no row, is ignored.
void PendingSharingRequestsViewController::acceptRequest(int clickedRow)
{
    if (clickedRow >= 0 && clickedRow < m_model.requests().size())
        acceptSharingRequest(m_model.requests().at(clickedRow));
}

void PendingSharingRequestsViewController::rejectRequest(int clickedRow)
{
    if (clickedRow >= 0 && clickedRow < m_model.requests().size())
        rejectSharingRequest(m_model.requests().at(clickedRow));
}

void PendingSharingRequestsViewController::acceptSelected()
{
    answerSelected(SharingRequest::kStatusAccepted);
}

void PendingSharingRequestsViewController::rejectSelected()
{
    answerSelected(SharingRequest::kStatusRejected);
}

void PendingSharingRequestsViewController::answerSelected(const QString& status)
{
    // The requests are copied out before the first answer, because answering changes the model
    // that the selected indexes point into.
    QList<SharingRequest> selected;
    for (const QModelIndex& index : m_table->selectionModel()->selectedRows())
        if (index.row() < m_model.requests().size())
            selected.append(m_model.requests().at(index.row()));
    for (const SharingRequest& request : selected)
        answer(request, status);
    // The panel asks to be dismissed without waiting for the server, and also when nothing was
    // selected.
    Q_EMIT dismissRequested();
}

// Answers an invitation on behalf of code that knows only its identifier. It searches the loaded
// rows alone, so the list has to be loaded first; an identifier that is not among them does
// nothing.
void PendingSharingRequestsViewController::acceptRequestWithIdentifier(qint64 identifier)
{
    for (const SharingRequest& request : m_model.requests()) {
        if (request.identifier == identifier) {
            answer(request, SharingRequest::kStatusAccepted);
            // Leaving right after the first match means the loop does not go on over a list that
            // answer has just changed.
            return;
        }
    }
}

void PendingSharingRequestsViewController::downloadProjectForSharingRequest(const SharingRequest& request)
{
    // The project's number is taken from its URI; when none can be read, the acceptance stands but
    // no project is fetched or selected.
    const std::optional<qint64> projectID = Utils::idFromURI(request.projectURI);
    if (!projectID)
        return;
    showProgress();
    const QPointer<PendingSharingRequestsViewController> self(this);
    m_rest.getProjectWithID(
        *projectID, true,
        [self, projectID](TODOList*) {
            if (!self)
                return;
            self->hideProgress();
            // The window gets the number rather than the fetched project. It is optional, and
            // without one the download only ends the progress display.
            if (self->m_mainWindow)
                self->m_mainWindow->selectProjectWithID(*projectID);
        },
        [self](const std::optional<SyncError>&) {
            if (self)
                self->hideProgress();
        });
}

void PendingSharingRequestsViewController::showProgress()
{
    m_progress->show();
}

void PendingSharingRequestsViewController::hideProgress()
{
    m_progress->hide();
}

void PendingSharingRequestsViewController::cellClicked(const QModelIndex& index)
{
    // Only a pending invitation can be answered; a settled one waits for the reload.
    if (!index.isValid() || index.row() >= m_model.requests().size()
        || !IsInitStringValueTransformer::transformedValue(m_model.requests().at(index.row()).status))
        return;
    // A click in the project or source column answers nothing and merely selects the row.
    if (index.column() == SharingRequestTableModel::AcceptedColumn)
        acceptRequest(index.row());
    else if (index.column() == SharingRequestTableModel::RejectedColumn)
        rejectRequest(index.row());
}
