#include "ui/lists/QuadrantTables.h"

#include "collaboration/AvatarManager.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectContext.h"
#include "platform/Scheduler.h"
#include "platform/widgets/ArrayController.h"
#include "sync/QXRestManager.h"
#include "ui/lists/MyMovableButton.h"
#include "ui/lists/ProjectItemIndex.h"
#include "ui/lists/QuadrantDragAndDrop.h"
#include "ui/lists/QuadrantView.h"
#include "ui/lists/UndeleteViewController.h"
#include "ui/lists/ViewWithCenteredMovableView.h"
#include "ui/main/MainWindowController.h"
#include "ui/main/MainWindowItemCommands.h"
#include "ui/main/ProjectListView.h"

#include <QApplication>
#include <QDebug>
#include <QDrag>
#include <QHeaderView>

#include <algorithm>
#include <optional>

QuadrantTables::QuadrantTables(Services services, QObject* parent) : QuadrantsView(parent), m_services(std::move(services))
{
    Q_ASSERT(m_services.window);
    MainWindowController& window = *m_services.window;
    m_container = new ViewWithCenteredMovableView(&window, *window.services().scheduler);
    for (int quadrant = 0; quadrant < int(m_tables.size()); ++quadrant)
        m_tables[size_t(quadrant)] = new QuadrantView(*this, quadrant);
    m_container->setQuadrantViews(m_tables[0]->area(), m_tables[1]->area(), m_tables[2]->area(), m_tables[3]->area());
    if (ObjectContext* context = window.managedObjectContext())
        connect(context, &ObjectContext::objectsDidChange, this, &QuadrantTables::followChanges);
    NotificationCenter::defaultCenter().addObserver(this, AvatarManager::kAvatarsUpdatedNotification,
                                                    [this](const Notification&) { avatarsUpdated(); });
    m_itemIndex = new ProjectItemIndex(this);
    m_container->installEventFilter(this);
    m_undeleteSheet = new UndeleteViewController(
        {[&window] { return window.getSelectedProject(); }, window.services().rest, window.services().alerts}, &window);
    showProjectLooks();
}

QuadrantTables::~QuadrantTables()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    // Unless the window has taken the view into its centre.
    if (m_container && !m_container->parent())
        delete m_container;
}

bool QuadrantTables::eventFilter(QObject* watched, QEvent* event)
{
    // Nothing of it runs before the first picture: a project shown later for the first time is
    // then arranged from its records, as one shown again.
    if (watched == m_container && event->type() == QEvent::Paint) {
        m_container->removeEventFilter(this);
        if (ObjectContext* context = window().managedObjectContext())
            m_itemIndex->keepEveryProjectsRecordsWhenIdle(*context);
    }
    return QuadrantsView::eventFilter(watched, event);
}

QWidget* QuadrantTables::widget()
{
    return m_container;
}

QuadrantView* QuadrantTables::table(int quadrant) const
{
    return quadrant >= 0 && quadrant < int(m_tables.size()) ? m_tables[size_t(quadrant)] : nullptr;
}

MyMovableButton* QuadrantTables::centreHandle() const
{
    return m_container->centerButton();
}

ArrayController* QuadrantTables::controllerForQuadrant(int quadrant)
{
    QuadrantView* quadrantTable = table(quadrant);
    return quadrantTable ? &quadrantTable->itemsArrayController() : nullptr;
}

int QuadrantTables::rowCount(int quadrant) const
{
    const QuadrantView* quadrantTable = table(quadrant);
    return quadrantTable ? quadrantTable->itemsArrayController().count() : 0;
}

void QuadrantTables::setProject(TODOList* project)
{
    if (project == m_project.get() && project) {
        showProjectLooks();
        return;
    }
    m_project = project;
    ObjectContext* context = window().managedObjectContext();
    if (!project || !context) {
        for (QuadrantView* quadrantTable : m_tables)
            quadrantTable->itemsArrayController().setContent({});
    } else {
        // A project shown before comes back from its kept arrangements without reading its items.
        std::array<bool, 4> resumed{};
        for (QuadrantView* quadrantTable : m_tables)
            resumed[size_t(quadrantTable->quadrant())] = quadrantTable->itemsArrayController().resumeFetch(context, project);
        if (std::find(resumed.cbegin(), resumed.cend(), false) != resumed.cend())
            fetchQuadrants(*context, *project, resumed);
    }
    showProjectLooks();
    if (project) {
        // The project's own meeting point; one never stored is the middle.
        const auto fraction = [project](int attribute, qint32 percent) {
            return project->hasValueAt(attribute) ? float(percent) / 100 : 0.5f;
        };
        centreHandle()->moveToPosition(fraction(TODOList::centerXAttribute, project->centerX()),
                                       fraction(TODOList::centerYAttribute, project->centerY()), false);
    }
}

void QuadrantTables::fetchQuadrants(ObjectContext& context, TODOList& project, const std::array<bool, 4>& skipped)
{
    // One pass fills the four lists: each item's quadrant, its list's order and (unless it reads
    // more than numbers) its list's filter come from the numbers it holds, read once. Their later
    // rearrangements fetch each quadrant anew. Trashed and deleted items are in no list, whatever
    // the filter.
    const EntityDescription& entity = *context.model().entity(TODOItem::entityName());
    const ProjectItemIndex::Records* records = m_itemIndex->keptRecordsOf(context, project);
    const qsizetype expected = records ? qsizetype(records->items.size()) : project.objectsAt(TODOList::containsRelationship).size();
    std::array<std::optional<ArrayController::Collector>, 4> quadrants;
    for (QuadrantView* quadrantTable : m_tables) {
        const auto quadrant = size_t(quadrantTable->quadrant());
        if (!skipped[quadrant])
            quadrants[quadrant] = quadrantTable->itemsArrayController().collector(&context, expected / 2);
    }
    const auto collect = [&quadrants, &entity](ManagedObject* object, qint64 quadrant, qint64 state, const NumberRecord& numbers) {
        if (state != 2 && state != 3 && quadrant >= 0 && quadrant < 4 && quadrants[size_t(quadrant)])
            quadrants[size_t(quadrant)]->add(object, entity, numbers);
    };
    // The lists' signals may change the store: the records are not read after them.
    const bool readItems = !records;
    if (readItems) {
        // A project whose records are not made yet (shown before idle time came) reads its items once.
        // Both are whole numbers, whose bits are their values: read here, not through a call per
        // number (0 when absent, as integerAt reads them).
        const int quadrantSlot = entity.attribute(TODOItem::quadrantAttribute).slot;
        const int stateSlot = entity.attribute(TODOItem::stateAttribute).slot;
        for (const int attribute : {int(TODOItem::quadrantAttribute), int(TODOItem::stateAttribute)})
            Q_ASSERT(entity.attribute(attribute).type != AttributeType::Double && entity.attribute(attribute).type != AttributeType::Date);
        const auto whole = [](const NumberRecord& numbers, int slot) { return numbers.has(slot) ? numbers.bitsIn(slot) : qint64(0); };
        ProjectItemIndex::forEachLiveItem(project, [&](ManagedObject* object, const NumberRecord& numbers) {
            collect(object, whole(numbers, quadrantSlot), whole(numbers, stateSlot), numbers);
        });
    } else {
        // A project arranged anew reads the copies of its items' numbers, in order.
        for (const ProjectItemIndex::Records::Item& item : records->items)
            collect(records->objectOf(item), item.quadrant, item.state, records->numbersOf(item));
    }
    for (QuadrantView* quadrantTable : m_tables) {
        const int quadrant = quadrantTable->quadrant();
        if (skipped[size_t(quadrant)])
            continue;
        // The project's equality leads the conditions, so each fetch starts from the project's items.
        // The request outlives this show (every rearrangement fetches again, kept arrangements keep
        // it): it names the project by its ID, which no longer resolves once the project is deleted.
        const FetchRequest request(TODOItem::entityName(),
                                   Predicate::all({Predicate::key(QStringLiteral("list")) == project.objectID(),
                                                   Predicate::key(QStringLiteral("quadrant")) == quadrant,
                                                   Predicate::key(QStringLiteral("state")) != 2,
                                                   Predicate::key(QStringLiteral("state")) != 3}));
        quadrantTable->itemsArrayController().setFetchRequest(&context, request, std::move(*quadrants[size_t(quadrant)]),
                                                              &project);
    }
    // Copying the items' numbers for the next arrangement waits until the window has painted them.
    if (readItems)
        m_itemIndex->keepRecordsSoon(context, project);
}

void QuadrantTables::focusQuadrant(int quadrant)
{
    QuadrantView* target = table(quadrant);
    if (!target)
        return;
    // The quadrant's own title field or colour well keeps the focus it has.
    const QWidget* focused = QApplication::focusWidget();
    if (!focused || !target->area()->isAncestorOf(focused))
        target->setFocus(Qt::OtherFocusReason);
    for (QuadrantView* quadrantTable : m_tables)
        quadrantTable->showVisualHint(quadrantTable == target);
}

void QuadrantTables::scrollRowToVisible(int quadrant, int row)
{
    if (QuadrantView* target = table(quadrant); target && row >= 0 && row < target->model()->rowCount())
        target->scrollTo(target->model()->index(row, 0));
}

void QuadrantTables::moveCentreHandleTo(double x, double y)
{
    centreHandle()->moveToPosition(float(x), float(y), true, true, true);
}

void QuadrantTables::layoutQuadrants()
{
    centreHandle()->relayout();
}

void QuadrantTables::setRowHeight(double height)
{
    for (QuadrantView* quadrantTable : m_tables)
        quadrantTable->verticalHeader()->setDefaultSectionSize(qRound(height));
}

void QuadrantTables::editTitle(int quadrant, int row)
{
    QuadrantView* target = table(quadrant);
    if (!target || row < 0 || row >= target->itemsArrayController().count())
        return;
    enableQuadrant(quadrant, {row}, false);
    target->edit(target->model()->index(row, QuadrantView::kNameAndDescriptionColumn));
}

void QuadrantTables::editSelectedRow(int quadrant)
{
    QuadrantView* target = table(quadrant);
    if (!target)
        return;
    const int row = target->itemsArrayController().selectionIndex();
    if (row < 0 || row >= target->model()->rowCount())
        return;
    target->scrollTo(target->model()->index(row, 0));
    target->editTitleForSelectedItem();
}

void QuadrantTables::showUndeleteWindow()
{
    qInfo() << "Opening item undelete window";
    m_undeleteSheet->loadUndeleteCandidates();
    m_undeleteSheet->open();
}

void QuadrantTables::captureSelectionFromScreen(int quadrant)
{
    if (QuadrantView* target = table(quadrant))
        target->captureSelectionFromScreen();
}

void QuadrantTables::uploadFiles(int quadrant)
{
    if (QuadrantView* target = table(quadrant))
        target->uploadFiles();
}

void QuadrantTables::enableQuadrant(int quadrant, const QList<int>& rows, bool extendingSelection)
{
    QuadrantView* target = table(quadrant);
    if (!target)
        return;
    const ArrayController& items = target->itemsArrayController();
    QList<int> shown = rows;
    shown.removeIf([&items](int row) { return row < 0 || row >= items.count(); });
    window().enableQuadrant(quadrant, shown, extendingSelection);
    // The keys go on from the row chosen.
    if (!shown.isEmpty())
        target->selectionModel()->setCurrentIndex(target->model()->index(shown.first(), QuadrantView::kNameAndDescriptionColumn),
                                                  QItemSelectionModel::NoUpdate);
}

void QuadrantTables::activate(QuadrantView& active)
{
    for (QuadrantView* quadrantTable : m_tables) {
        if (quadrantTable == &active)
            continue;
        quadrantTable->itemsArrayController().clearSelection();
        quadrantTable->showVisualHint(false);
    }
    active.showVisualHint(true);
    window().setActiveQuadrant(active.quadrant());
}

void QuadrantTables::focusProjectList()
{
    window().projectList().widget()->setFocus(Qt::OtherFocusReason);
}

QuadrantDragAndDrop& QuadrantTables::dragAndDrop()
{
    // Made at the first drag: the window's item commands come after its parts.
    if (!m_dragAndDrop) {
        MainWindowItemCommands& commands = window().itemCommands();
        m_dragAndDrop = new QuadrantDragAndDrop(commands.services(), commands.adder(), commands.suggestion(),
                                                m_services.droppedContent, this);
    }
    return *m_dragAndDrop;
}

void QuadrantTables::dragRows(QuadrantView& source, const QList<int>& rows)
{
    QuadrantDragAndDrop& drops = dragAndDrop();
    const int quadrant = source.quadrant();
    auto* drag = new QDrag(&source);
    drag->setMimeData(drops.dragData(quadrant, rows));
    if (!rows.isEmpty()) {
        const QRect first = source.visualRect(source.model()->index(rows.first(), QuadrantView::kNameAndDescriptionColumn));
        drag->setPixmap(source.viewport()->grab(first));
    }
    m_dragSource = quadrant;
    drops.dragBegan(quadrant);
    if (m_dragPerformer) {
        m_dragPerformer(*drag);
        drag->deleteLater();
    } else {
        // The drag deletes itself when it ends.
        drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    }
    drops.dragEnded();
    m_dragSource.reset();
}

void QuadrantTables::showProjectLooks()
{
    for (QuadrantView* quadrantTable : m_tables)
        quadrantTable->showProjectLook();
}

void QuadrantTables::followChanges(const ObjectChanges& changes)
{
    // Titles and colours changed by another device, by undo or in the inspector.
    if (m_project && changes.updated.contains(m_project))
        showProjectLooks();
    // The summary lines count fields that do not move a row (an item's estimated effort, its
    // completion); other changes (a title) leave them as they are and cost no count.
    const bool itemChanged = std::any_of(changes.updated.cbegin(), changes.updated.cend(), [this](ManagedObject* object) {
        const auto* item = dynamic_cast<const TODOItem*>(object);
        return item && m_project && item->list() == m_project.get()
            && (item->attributeChangedForCurrentEvent(TODOItem::estimatedEffortAttribute)
                || item->attributeChangedForCurrentEvent(TODOItem::completionPercentageAttribute)
                || item->attributeChangedForCurrentEvent(TODOItem::stateAttribute));
    });
    if (itemChanged)
        for (QuadrantView* quadrantTable : m_tables)
            quadrantTable->summaryNeeded();
}

void QuadrantTables::avatarsUpdated()
{
    if (m_avatarReloadPending)
        return;
    m_avatarReloadPending = true;
    window().services().scheduler->callAfter(kAvatarReloadDelay, this, [this] {
        // A repaint never disturbs a title being typed.
        if (!window().services().rest->hasObjectsBeingEditing())
            for (QuadrantView* quadrantTable : m_tables)
                quadrantTable->viewport()->update();
        m_avatarReloadPending = false;
    });
}
