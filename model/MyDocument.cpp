/*
 * Opens the store, makes and finds the projects, items, tags, files and reminders in it, and
 * writes changes back. Documents share one context; when opening fails, the constructor returns
 * before m_context is set. A change starts the autosave timer, which runs saveToURL; that method
 * and saveContext meet in writeContext, where a failure schedules a retry after a longer wait. The
 * hooks in services() can hold saves back, name the signed-in user and take part in closing, and
 * each is tested before it is called.
 */
#include "model/MyDocument.h"

#include "model/DataModel.h"
#include "model/ItemFile.h"
#include "model/ItemReminder.h"
#include "model/ItemTag.h"
#include "model/ListTag.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/CrashReporter.h"
#include "platform/ObjectContext.h"
#include "platform/PersistentStore.h"
#include "platform/UndoManager.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QtDebug>

const QString MyDocument::kErrorDomain = QStringLiteral("DocumentErrorDomain");

namespace {

// The first living document. The pointer clears itself when that document is destroyed, so
// sharedInstance() then returns null until another document is constructed.
QPointer<MyDocument> g_sharedDocument;
// Weak, so that this global does not keep the context alive: once its last owner is gone, the next
// document opens the store again.
std::weak_ptr<ObjectContext> g_sharedContext;

} // namespace

MyDocument::Services& MyDocument::services()
{
    // One set of hooks for the whole process, handed out by reference, so a hook set here takes
    // effect in the next call that reads it.
    static Services shared;
    return shared;
}

MyDocument::MyDocument(const QString& storePath, QObject* parent) : QObject(parent), m_path(storePath)
{
    if (!g_sharedDocument)
        g_sharedDocument = this;
    // Every document of the process works in one context.
    m_sharedContext = g_sharedContext.lock();
    // Only the document that finds no living context opens its storePath; a later one takes over
    // the context that is already loaded.
    if (!m_sharedContext) {
        QString error;
        std::shared_ptr<ObjectContext> context =
            PersistentStore::openAndLoad(storePath, todoListMacModel(), &error, &m_openFault);
        // The early return leaves the timer and the change signal unconnected, so a document that
        // failed to open never autosaves.
        if (!context) {
            m_openError = error;
            return;
        }
        m_sharedContext = context;
        g_sharedContext = context;
    }
    m_context = m_sharedContext.get();
    // One shot per start: after a save the timer stays idle until the next change, a refusal or a
    // failure starts it again.
    m_autosaveTimer.setSingleShot(true);
    connect(&m_autosaveTimer, &QTimer::timeout, this, [this] {
        saveToURL(SaveOperation::AutosaveInPlace, [this](std::optional<DocumentError> error) {
            // A refused autosave waits for the next turn; a failed one has scheduled its retry.
            if (error && error->code == kUserCancelledError)
                scheduleAutosave();
        });
    });
    connect(m_context, &ObjectContext::objectsDidChange, this, [this] {
        // A running timer is left alone. Restarting it on each change would let steady editing put
        // the save off without end, and would cut short the longer wait after a failed save.
        if (!m_autosaveTimer.isActive())
            scheduleAutosave();
    });
}

MyDocument::~MyDocument() = default;

MyDocument* MyDocument::sharedInstance()
{
    return g_sharedDocument;
}

PersistentStore* MyDocument::store() const
{
    return m_context ? m_context->store() : nullptr;
}

const ObjectModel& MyDocument::managedObjectModel() const
{
    return todoListMacModel();
}

qint64 MyDocument::drawItemId()
{
    // The remainder lies between 0 and 2147483639, so the id fits a signed 32-bit integer. It can
    // be 0, which uniqueIdForItemInProject draws again.
    return qint64(QRandomGenerator::global()->generate() % 2147483640u);
}

// Unique among the items of this project only; the same id may occur in another one. Without a
// project the result is merely not 0.
qint64 MyDocument::uniqueIdForItemInProject(TODOList* project)
{
    QSet<qint64> taken;
    if (project)
        for (TODOItem* item : project->contains())
            if (item->hasValueAt(TODOItem::id_Attribute))
                taken.insert(item->id_());
    // 0 is no id: the sender refuses an item that has it.
    qint64 id = drawItemId();
    while (id == 0 || taken.contains(id))
        id = drawItemId();
    return id;
}

TODOList* MyDocument::newProjectToCopy(ObjectContext* context)
{
    return contextOr(context)->insert<TODOList>();
}

TODOList* MyDocument::newProject()
{
    TODOList* project = newProjectToCopy();
    // The draw is negated, so 5 becomes -5, whereas the ids drawn for new items are positive.
    project->setId_(-drawItemId());
    m_context->processPendingChanges();
    return project;
}

// Inserts a tag without looking for one of the same name, so a caller that wants one tag per name
// has to search first. The item must not be null and must belong to a context, since the tag is
// made in that context.
ItemTag* MyDocument::newTagWithName(const QString& name, TODOItem* item)
{
    auto* tag = item->context()->insert<ItemTag>();
    tag->setName(name);
    item->addTagsObject(tag);
    return tag;
}

ListTag* MyDocument::newTagWithName(const QString& name, TODOList* project)
{
    auto* tag = project->context()->insert<ListTag>();
    tag->setName(name);
    project->addTagsObject(tag);
    return tag;
}

// A bare item without id, index or dates, for callers that fill it themselves, as
// ItemRecurrence::performRecurrence does with copyTo.
TODOItem* MyDocument::newItemToCopy(ObjectContext* context)
{
    return contextOr(context)->insert<TODOItem>();
}

// Sets the defaults but leaves the item outside the project; the callers put in their own values
// and then join the two in finishNewItem. The project is changed already, because its index
// counter moves on.
TODOItem* MyDocument::newDefaultItemForProjectWithoutAdding(TODOList* project)
{
    TODOItem* item = newItemToCopy(project ? project->context() : m_context);
    item->setId_(uniqueIdForItemInProject(project));
    // lastItemIndex holds the next free index: at 4, the new item gets 4 and the project goes on
    // to 5.
    const int index = project ? project->lastItemIndex() : 0;
    item->setIndex(index);
    if (project)
        project->setLastItemIndex(index + 1);
    const QString email = services().signedInEmail ? services().signedInEmail() : QString();
    item->setOwnerUsername(email.isEmpty() ? QString() : email);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    item->setCreationDate(now);
    item->setLastModifiedTimestamp(double(now.toSecsSinceEpoch()));
    // An unset quadrant reads as the first one, but the quadrants list their items through
    // "quadrant = n", which an item without one fails: it would vanish at the next fetch.
    item->setQuadrant(0);
    return item;
}

// The last step of making an item, called once its attributes are set, so that it joins the
// project complete and the pending changes are processed after both. Without a project the item
// stays in none.
TODOItem* MyDocument::finishNewItem(TODOItem* item, TODOList* project)
{
    if (project)
        project->addContainsObject(item);
    item->context()->processPendingChanges();
    return item;
}

TODOItem* MyDocument::newItemForProject(TODOList* project)
{
    return newItemForProject(project, 0);
}

TODOItem* MyDocument::newItemForProject(TODOList* project, int quadrant)
{
    return newItemForProject(project, QStringLiteral(""), quadrant);
}

TODOItem* MyDocument::newItemForProject(TODOList* project, const QString& name)
{
    TODOItem* item = newDefaultItemForProjectWithoutAdding(project);
    item->setName(name);
    return finishNewItem(item, project);
}

TODOItem* MyDocument::newItemForProject(TODOList* project, const QString& name, const QString& notes)
{
    TODOItem* item = newDefaultItemForProjectWithoutAdding(project);
    item->setName(name);
    item->setDescriptionText(notes);
    return finishNewItem(item, project);
}

TODOItem* MyDocument::newItemForProject(TODOList* project, const QString& name, int quadrant)
{
    TODOItem* item = newDefaultItemForProjectWithoutAdding(project);
    item->setName(name);
    item->setQuadrant(quadrant);
    return finishNewItem(item, project);
}

TODOItem* MyDocument::newItemForProject(TODOList* project, const QString& name, int quadrant, int index)
{
    TODOItem* item = newDefaultItemForProjectWithoutAdding(project);
    item->setName(name);
    item->setQuadrant(quadrant);
    // Replaces the index taken from the project's counter, which has moved on by one all the same.
    item->setIndex(index);
    return finishNewItem(item, project);
}

ItemFile* MyDocument::newFileForItem(TODOItem* item)
{
    auto* file = item->context()->insert<ItemFile>();
    file->setItem(item);
    return file;
}

ItemReminder* MyDocument::newReminderForItem(TODOItem* item)
{
    auto* reminder = item->context()->insert<ItemReminder>();
    reminder->setItem(item);
    return reminder;
}

QList<TODOList*> MyDocument::getAllProjectsWithFilter(const Predicate& filter, ObjectContext* context)
{
    return contextOr(context)->fetchObjects<TODOList>(FetchRequest(TODOList::entityName(), filter));
}

// A null project stands for the items that belong to no project, and `context` matters only then;
// a given project answers from its own item set. The filter is evaluated here, item by item, on
// the list found.
QList<TODOItem*> MyDocument::getAllItemsForTODOList(TODOList* project, const Predicate& filter, ObjectContext* context)
{
    QList<TODOItem*> items;
    if (project)
        items = project->contains();
    else
        // Read straight from the relationship: a key path reads every item's project as a value,
        // and the envelope of a whole store asks this over every item.
        items = contextOr(context)->fetchObjects<TODOItem>(
            FetchRequest(TODOItem::entityName(), Predicate::block([](const ManagedObject& item) {
                             return item.objectAt(TODOItem::listRelationship) == nullptr;
                         })));
    // A null filter means no restriction, not that nothing matches.
    if (filter.isNull())
        return items;
    QList<TODOItem*> matching;
    for (TODOItem* item : items)
        if (filter.evaluate(*item))
            matching.append(item);
    return matching;
}

// Here a null item means the files of all items, unlike the null project of
// getAllItemsForTODOList, which selects the items without one.
QList<ItemFile*> MyDocument::getAllFilesForTODOItem(TODOItem* item, ObjectContext* context)
{
    if (item)
        return item->files();
    return contextOr(context)->fetchObjects<ItemFile>(FetchRequest(ItemFile::entityName()));
}

QList<ItemReminder*> MyDocument::getAllReminderForTODOItem(TODOItem* item, ObjectContext* context)
{
    if (item)
        return item->reminder() ? QList<ItemReminder*>{item->reminder()} : QList<ItemReminder*>{};
    return contextOr(context)->fetchObjects<ItemReminder>(FetchRequest(ItemReminder::entityName()));
}

FetchRequest MyDocument::fetchRequestOfItemsInProject(TODOList* project, const Predicate& filter)
{
    FetchRequest request = TODOItem::fetchRequest();
    // The project by its object ID, so that the request works in any context of the store.
    const Predicate inProject = project ? Predicate::key(QStringLiteral("list")) == QVariant(project->objectID())
                                        : Predicate::key(QStringLiteral("list")).isNull();
    request.predicate = filter.isNull() ? inProject : Predicate::all({inProject, filter});
    return request;
}

// Counts in the given context, even for a project that lives in another one. `limit` becomes the
// fetch limit of the request, which lets hasItemsProject ask for a single match.
quint64 MyDocument::countItemsForProject(TODOList* project, const Predicate& filter, ObjectContext* context,
                                         qint64 limit)
{
    ObjectContext* counted = contextOr(context);
    FetchRequest request;
    // A live project of the counted context is named by itself: the count starts from its item set
    // without making and reading its URI, which the project list pays for every project and quadrant.
    if (project && project->context() == counted && !project->isDeleted()) {
        // Comparing with the object itself holds only inside its own context. A null, deleted or
        // foreign project takes the other branch, which names it by object ID or asks for items
        // without a project.
        request = TODOItem::fetchRequest();
        const Predicate inProject = Predicate::key(QStringLiteral("list")) == QVariant::fromValue<ManagedObject*>(project);
        request.predicate = filter.isNull() ? inProject : Predicate::all({inProject, filter});
    } else {
        request = fetchRequestOfItemsInProject(project, filter);
    }
    request.fetchLimit = limit;
    return quint64(counted->count(request));
}

bool MyDocument::hasItemsProject(TODOList* project, const Predicate& filter, ObjectContext* context)
{
    // One match is enough to answer, so the limit of 1 spares counting the rest.
    return countItemsForProject(project, filter, context, 1) > 0;
}

std::optional<QList<TODOItem*>> MyDocument::itemsWithProperties(const QStringList& properties, TODOList* project,
                                                                const Predicate& filter, ObjectContext* context)
{
    // No properties gives no value at all, which a caller can tell from the empty list of a
    // project without matching items.
    if (properties.isEmpty())
        return std::nullopt;
    FetchRequest request = fetchRequestOfItemsInProject(project, filter);
    request.propertiesToFetch = properties;
    return contextOr(context)->fetchObjects<TODOItem>(request);
}

// Tells whether the current event comes from the keyboard, a modifier key included, which holds
// autosaves back through canBeSaved. Without the hook or an event, nobody counts as typing.
bool MyDocument::isUserTyping() const
{
    const std::optional<InputEvent> event = services().currentEvent ? services().currentEvent() : std::nullopt;
    if (!event)
        return false;
    if (event->type == InputEvent::KeyDown || event->type == InputEvent::KeyUp) {
        // A key without characters cannot be the quit shortcut tested below, and at(0) needs at
        // least one character.
        if (event->characters.isEmpty())
            return true;
        const QChar first = event->characters.at(0);
        // Command with Q, in either case, is the exception: quitting must not hold the save back
        // as typing does. A plain "q" still counts as typing.
        return !((first == QLatin1Char('q') || first == QLatin1Char('Q')) && event->commandModifier);
    }
    return event->type == InputEvent::FlagsChanged;
}

namespace {

// What holds every save back, the explicit ones too: an edit under way, a full sync, a migration.
bool savesAreHeld(const MyDocument::Services& s)
{
    return (s.hasObjectsBeingEdited && s.hasObjectsBeingEdited()) || (s.isFullSyncRunning && s.isFullSyncRunning())
        || (s.isMigrating && s.isMigrating());
}

} // namespace

bool MyDocument::canBeSaved() const
{
    return !isUserTyping() && !savesAreHeld(services());
}

void MyDocument::scheduleAutosave()
{
    // Starting a running QTimer restarts it with the new interval, so after a failure the longer
    // wait replaces one already pending.
    m_autosaveTimer.start(m_failedSaves > 0 ? retryDelay() : m_autosaveDelay);
}

// The delay doubles with each failure in a row: from 1000 ms, three failures give 8000 ms unless
// the longest delay is reached first.
int MyDocument::retryDelay() const
{
    qint64 delay = m_autosaveDelay;
    // Stopping at the limit keeps a long run of failures from overflowing the number. The last
    // doubling may overshoot it, which the minimum below cuts off.
    for (int failure = 0; failure < m_failedSaves && delay < kLongestRetryDelayMs; ++failure)
        delay *= 2;
    return int(std::min<qint64>(delay, kLongestRetryDelayMs));
}

// The one place that saves the context, shared by saveToURL and saveContext; it keeps the failure
// count, the retry and the fault shown to listeners in step. `error` must not be null, as a
// failure reads its text.
bool MyDocument::writeContext(QString* error)
{
    if (m_context->save(error)) {
        // Nothing is left to save; a retry still pending would hold the next change back.
        m_failedSaves = 0;
        m_autosaveTimer.stop();
        if (m_saveFault != StoreFault::None) {
            qInfo().noquote() << "The store is saved again";
            m_saveFault = StoreFault::None;
            Q_EMIT saveFaultChanged();
        }
        return true;
    }
    // None in m_saveFault means that saving works, so a failure for which the store names no fault
    // is kept as Other; otherwise the next success would not announce the recovery.
    StoreFault fault = store() ? store()->lastSaveFault() : StoreFault::Other;
    if (fault == StoreFault::None)
        fault = StoreFault::Other;
    qWarning().noquote() << "The store could not be saved:" << *error;
    CrashReporter::recordError(kErrorDomain, 0, *error);
    // The changes stay in memory; the next try comes after a longer wait than the last.
    ++m_failedSaves;
    // The count is raised before this call, so the first retry already waits twice the normal
    // delay.
    scheduleAutosave();
    // Compared before m_saveFault is overwritten. saveFailed goes out on every failure,
    // saveFaultChanged only when the kind of fault differs, and both after the field is set, so
    // that listeners read the new value.
    const bool changed = fault != m_saveFault;
    m_saveFault = fault;
    Q_EMIT saveFailed(fault, *error);
    if (changed)
        Q_EMIT saveFaultChanged();
    return false;
}

int MyDocument::unsavedChangeCount() const
{
    if (!m_context)
        return 0;
    const ObjectChanges changes = m_context->unsavedChanges();
    QSet<ManagedObject*> objects = changes.inserted;
    // A set counts an object once even if it is listed under two kinds of change: two inserted
    // objects, one of them also updated, and one deleted make 3.
    objects.unite(changes.updated).unite(changes.deleted);
    return int(objects.size());
}

// The completion runs before this method returns, with no error on success, kUserCancelledError
// for a refused autosave and code 0 for a missing context or a failed write. The refusal concerns
// AutosaveInPlace alone, and the constructor's timer relies on that code to try again.
void MyDocument::saveToURL(SaveOperation operation, const std::function<void(std::optional<DocumentError>)>& completion)
{
    if (!m_context) {
        if (completion)
            completion(DocumentError{kErrorDomain, 0});
        return;
    }
    if (operation == SaveOperation::AutosaveInPlace
        && (!canBeSaved() || !m_context->undoManager()->isUndoRegistrationEnabled())) {
        if (completion)
            completion(DocumentError{kErrorDomain, kUserCancelledError});
        return;
    }
    QString error;
    const bool saved = writeContext(&error);
    if (completion)
        completion(saved ? std::nullopt : std::optional<DocumentError>(DocumentError{kErrorDomain, 0}));
}

// True means that nothing is left unsaved. While saves are held nothing is written, so the answer
// is true only for a context without changes, and no retry is scheduled here.
bool MyDocument::saveContext()
{
    if (!m_context)
        return false;
    // The pause after a key press holds back autosaves only: an explicit save (a full sync's
    // merge, asked for with a key) must not fail because that key was pressed a moment ago.
    if (savesAreHeld(services()))
        return !m_context->hasChanges();
    if (!m_context->hasChanges())
        return true;
    QString error;
    return writeContext(&error);
}

void MyDocument::makeWindowControllers()
{
    for (const auto& step : services().windowControllerSteps)
        step(*this);
}

// Closing is allowed when no hook decides. The callback gets the answer first; askTerminate then
// runs whatever the answer was.
void MyDocument::canCloseDocument(const std::function<void(MyDocument*, bool, void*)>& callback, void* contextInfo)
{
    const bool shouldClose = services().shouldTerminate ? services().shouldTerminate() : true;
    if (callback)
        callback(this, shouldClose, contextInfo);
    if (services().askTerminate)
        services().askTerminate(*this);
}

void MyDocument::presentError(const QString& operation, const QString& error)
{
    qWarning().noquote() << QStringLiteral("Mydocument %1: %2").arg(operation, error);
    CrashReporter::recordError(kErrorDomain, 0, error);
}

// Returns the text unchanged after logging and recording it.
QString MyDocument::willPresentError(const QString& error)
{
    qWarning().noquote() << QStringLiteral("Mydocument willPresentError: %1").arg(error);
    CrashReporter::recordError(kErrorDomain, 0, error);
    return error;
}

QDateTime MyDocument::fileModificationDate() const
{
    // Read from the disk on each call; the date is invalid when there is no file at the path.
    return QFileInfo(m_path).lastModified();
}

DocumentPrintSettings MyDocument::printInfo() const
{
    DocumentPrintSettings settings;
    // 72 points are one inch, so A4 at 595 by 842 points leaves 451 by 698 for the content.
    settings.layout = QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(72, 72, 72, 72),
                                  QPageLayout::Point);
    return settings;
}
