/*
 * Owns the one open document and passes its open, save and fault state to callers. Opening closes
 * the previous document first, and m_document is set only after the new one has opened, so a
 * failed open leaves none. With no document, saves do nothing and the queries return neutral
 * values.
 */
#include "shell/DocumentStoreOpener.h"

#include "model/MyDocument.h"
#include "platform/PersistentStore.h"

#include <QFileInfo>
#include <QtDebug>

DocumentStoreOpener::DocumentStoreOpener() = default;

DocumentStoreOpener::~DocumentStoreOpener()
{
    closeStore();
}

QString DocumentStoreOpener::open(const QString& path)
{
    closeStore();
    std::unique_ptr<MyDocument> document;
    const auto openDocument = [&] {
        document = std::make_unique<MyDocument>(path);
        // Recorded on each attempt, so after a second open it holds that attempt's fault.
        m_openFault = document->openFault();
        return document->isOpen();
    };
    const auto openError = [&] {
        return document->openError().isEmpty() ? QStringLiteral("The store could not be opened.") : document->openError();
    };
    if (!openDocument())
        return openError();
    if (PersistentStore* store = document->store();
        store && store->outcome() == PersistentStore::OpenOutcome::ReplacedDamaged) {
        // Fetched now because the store is reached through the document, which is reset before the
        // handler needs the path.
        const QString damagedCopy = store->damagedCopyPath();
        qWarning().noquote() << "The store was damaged; it was kept at" << damagedCopy << "and a new store was made";
        if (m_damagedStoreHandler) {
            // Nothing uses the new store yet: it is let go of, so that a backup may take its place.
            document.reset();
            m_damagedStoreHandler(damagedCopy);
            // Opens whatever the handler left at the path. The outcome is not examined again, so
            // the handler runs at most once per open. Without a handler, the new store stays in
            // use.
            if (!openDocument())
                return openError();
        }
    }
    m_document = std::move(document);
    // The document is both sender and context, so the connection ends with it and no closed store
    // reports here.
    QObject::connect(m_document.get(), &MyDocument::saveFailed, m_document.get(), [this](StoreFault fault) {
        if (m_saveFaultHandler)
            m_saveFaultHandler(fault);
    });
    QObject::connect(m_document.get(), &MyDocument::saveFaultChanged, m_document.get(), [this] {
        // Passes on only the return to None; faults themselves arrive through saveFailed above.
        if (m_saveFaultHandler && m_document->saveFault() == StoreFault::None)
            m_saveFaultHandler(StoreFault::None);
    });
    m_document->makeWindowControllers();
    return {};
}

void DocumentStoreOpener::openStore(const QString& path, Completion completion)
{
    // Runs before openStore returns; an empty string means success.
    completion(open(path));
}

void DocumentStoreOpener::createStore(const QString& path, Completion completion)
{
    if (QFileInfo::exists(path)) {
        completion(QStringLiteral("The file %1 already exists.").arg(path));
        return;
    }
    QString error = open(path);
    // An empty error guarantees that open() set m_document. If this first save fails, the error is
    // reported but the store stays open.
    if (error.isEmpty() && !m_document->saveContext())
        error = QStringLiteral("The new store could not be saved.");
    completion(error);
}

void DocumentStoreOpener::saveContext()
{
    if (m_document)
        m_document->saveContext();
}

bool DocumentStoreOpener::saveNow()
{
    if (!m_document)
        return false;
    // An explicit save: neither typing nor the editing hold holds it back.
    bool saved = false;
    m_document->saveToURL(MyDocument::SaveOperation::Save,
                          [&saved](std::optional<DocumentError> error) { saved = !error.has_value(); });
    return saved;
}

StoreFault DocumentStoreOpener::saveFault() const
{
    return m_document ? m_document->saveFault() : StoreFault::None;
}

int DocumentStoreOpener::unsavedChangeCount() const
{
    return m_document ? m_document->unsavedChangeCount() : 0;
}

void DocumentStoreOpener::closeStore()
{
    m_document.reset();
}

bool DocumentStoreOpener::isOpen() const
{
    return m_document && m_document->isOpen();
}
