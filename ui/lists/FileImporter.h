#pragma once

#include "exchange/ImportedProject.h"

#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QString>

#include <optional>

class AlertPresenter;
class DataModelProtocol;
class NewProjectFactory;
class QWidget;
class Scheduler;
class StoreImportSink;
class TODOList;

// Imports an iCalendar or spreadsheet file as a new project without holding up the window: the
// file is read and parsed on a worker thread, then the project and its items are made on the
// main thread a slice at a time, all of it one undo step. An import that runs longer than a
// second shows its progress. A file that cannot be read, or (iCalendar) holds no valid calendar,
// is reported in an alert and changes nothing.
class FileImporter : public QObject
{
    Q_OBJECT
public:
    enum class Format { ICalendar, Spreadsheet };

    struct Services
    {
        DataModelProtocol* dataModel = nullptr;
        NewProjectFactory* factory = nullptr;
        AlertPresenter* alerts = nullptr;
        Scheduler* scheduler = nullptr;
        QWidget* window = nullptr; // the progress dialog's window; may be none
    };

    // Items made per turn of the event loop.
    static constexpr int kItemsPerSlice = 200;

    explicit FileImporter(Services services, QObject* parent = nullptr);
    ~FileImporter() override;

    // Starts importing the file; false, and nothing starts, while another import runs.
    bool importFile(const QString& path, Format format);
    bool isImporting() const { return m_importing; }
    // Shown while an import has run for a second; none before.
    QProgressDialog* progressDialog() const { return m_progress; }

Q_SIGNALS:
    // The new project, or none when the file could not be imported.
    void finished(TODOList* project);

private:
    struct ReadResult
    {
        std::optional<ImportedProject> project;
        QString failure;    // what the alert says
        QString detail;     // and why, when known
    };
    static ReadResult read(const QString& path, Format format);
    void readFinished(const ReadResult& result);
    void writeSlice();
    void showProgress();
    void finish(TODOList* project);

    Services m_services;
    bool m_importing = false;
    QString m_fileName;
    ImportedProject m_project;
    qsizetype m_written = 0;
    std::unique_ptr<StoreImportSink> m_sink;
    QPointer<QProgressDialog> m_progress;
};
