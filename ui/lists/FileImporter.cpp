/*
 * Runs one import at a time in two phases. A worker thread reads and parses the file into a plain
 * result; the watcher then brings that result back to the importer's thread, where readFinished
 * either reports the failure or opens an undo group and starts writeSlice. The slices queue
 * themselves until all items have been tried, and the group stays open between them. Both outcomes
 * end in finish, which clears the state before it emits the signal.
 */
#include "ui/lists/FileImporter.h"

#include "exchange/CsvReader.h"
#include "exchange/ICalendarImporter.h"
#include "exchange/SpreadsheetImporter.h"
#include "model/DataModelProtocol.h"
#include "platform/ObjectContext.h"
#include "platform/Scheduler.h"
#include "platform/UndoManager.h"
#include "platform/widgets/AlertPresenter.h"
#include "ui/lists/StoreImportSink.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QProgressDialog>
#include <QtConcurrent/QtConcurrent>

namespace {

constexpr std::chrono::milliseconds kProgressDelay{1000};

UndoManager* undoManagerOf(DataModelProtocol& dataModel)
{
    ObjectContext* context = dataModel.managedObjectContext();
    return context ? context->undoManager() : nullptr;
}

} // namespace

FileImporter::FileImporter(Services services, QObject* parent) : QObject(parent), m_services(std::move(services)) {}

// The sink exists from just before the undo group opens until after it closes, so it tells whether
// a group needs closing here.
FileImporter::~FileImporter()
{
    // An import cut short still closes its undo step.
    if (m_sink)
        if (UndoManager* undo = undoManagerOf(*m_services.dataModel))
            undo->endUndoGrouping();
    // The dialog's parent is the window, not the importer, so it is deleted by hand; if the window
    // has already deleted it, the QPointer is null.
    delete m_progress;
}

bool FileImporter::importFile(const QString& path, Format format)
{
    if (m_importing)
        return false;
    m_importing = true;
    m_fileName = QFileInfo(path).fileName();
    auto* watcher = new QFutureWatcher<ReadResult>(this);
    // Connected before setFuture so that a quick read cannot finish unnoticed. The watcher is
    // deleted only on a later turn, so its result can still be taken.
    connect(watcher, &QFutureWatcher<ReadResult>::finished, this, [this, watcher] {
        watcher->deleteLater();
        readFinished(watcher->result());
    });
    // The worker gets copies of path and format and no pointer to the importer, which may go away
    // during the read.
    watcher->setFuture(QtConcurrent::run([path, format] { return read(path, format); }));
    m_services.scheduler->callAfter(kProgressDelay, this, [this] { showProgress(); });
    return true;
}

FileImporter::ReadResult FileImporter::read(const QString& path, Format format)
{
    qInfo() << "Importing" << path;
    ReadResult result;
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    // An open file can still fail while being read, and readAll does not report that itself, so
    // the error state is checked too.
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
        result.failure = format == Format::ICalendar ? QStringLiteral("Cannot load valid ICS data from %1").arg(path)
                                                     : QStringLiteral("Cannot load spreadsheet data from %1").arg(path);
        result.detail = file.errorString();
        return result;
    }
    if (format == Format::ICalendar) {
        result.project = ICalendarImporter::read(bytes, name);
        if (!result.project)
            result.failure = QStringLiteral("Cannot load valid ICS data from %1").arg(path);
    } else {
        result.project = SpreadsheetImporter::projectFromRows(CsvReader::readRows(bytes), name);
    }
    return result;
}

void FileImporter::readFinished(const ReadResult& result)
{
    // The alert runs before finish, so a second import is refused while it is up.
    if (!result.project) {
        qWarning() << "Import failed:" << result.failure << result.detail;
        Alert alert;
        alert.style = Alert::Style::Warning;
        alert.message = result.failure;
        alert.informativeText = result.detail;
        m_services.alerts->runModal(alert);
        finish(nullptr);
        return;
    }
    // Copied into a member because later slices run after the result is gone.
    m_project = *result.project;
    m_written = 0;
    m_sink = std::make_unique<StoreImportSink>(*m_services.dataModel, *m_services.factory);
    // Opened before the project is made, so that the project and its items undo together.
    if (UndoManager* undo = undoManagerOf(*m_services.dataModel))
        undo->beginUndoGrouping();
    m_sink->newProject(m_project.name);
    writeSlice();
}

void FileImporter::writeSlice()
{
    // With 450 items the slices end at 200, 400 and 450. With no items the first call goes
    // straight on to the closing steps.
    const qsizetype end = qMin(m_written + kItemsPerSlice, m_project.items.size());
    for (; m_written < end; ++m_written) {
        // A refused item is logged and still counted, so the rest follow and the progress reaches
        // its end.
        if (!m_sink->newItem(m_project.items.at(m_written)))
            qWarning() << "There was a problem adding a particular item";
    }
    if (m_progress) {
        m_progress->setRange(0, int(m_project.items.size()));
        m_progress->setValue(int(m_written));
    }
    if (m_written < m_project.items.size()) {
        // Queued, not called directly, so the window handles its events between slices; Qt drops
        // the call if the importer is destroyed first.
        QMetaObject::invokeMethod(this, &FileImporter::writeSlice, Qt::QueuedConnection);
        return;
    }
    // Comes before the group closes, so that any undo steps registered by this call fall inside
    // it.
    if (ObjectContext* context = m_services.dataModel->managedObjectContext())
        context->processPendingChanges();
    if (UndoManager* undo = undoManagerOf(*m_services.dataModel))
        undo->endUndoGrouping();
    finish(m_sink->project());
}

void FileImporter::showProgress()
{
    // The delayed call also comes when the import has already ended; then there is nothing to
    // show.
    if (!m_importing || m_progress)
        return;
    m_progress = new QProgressDialog(m_services.window);
    m_progress->setObjectName(QStringLiteral("importProgress"));
    m_progress->setAccessibleName(QStringLiteral("Import progress"));
    m_progress->setWindowModality(Qt::WindowModal);
    m_progress->setCancelButton(nullptr);
    // The scheduler has already done the waiting, so the dialog adds no delay of its own.
    m_progress->setMinimumDuration(0);
    m_progress->setLabelText(QStringLiteral("Importing \"%1\"...").arg(m_fileName));
    // Busy until the file is read, then the items made.
    m_progress->setRange(0, m_sink ? int(m_project.items.size()) : 0);
    m_progress->setValue(int(m_written));
    m_progress->show();
}

// The state is cleared before the signal, so a receiver may start the next import at once.
void FileImporter::finish(TODOList* project)
{
    m_importing = false;
    m_sink.reset();
    m_project = ImportedProject();
    delete m_progress;
    Q_EMIT finished(project);
}
